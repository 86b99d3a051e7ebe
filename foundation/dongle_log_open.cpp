#include "dongle_log_open.h"

#include <cstdlib>

#include "dongle_log.h"
#include "sp_home.h"

ImeLogPaths imeLogPaths(const char* name) {
    const std::string folder = sp::home_dir("~") + "/.cache/tavrin/ime/";
    return ImeLogPaths{folder + name + ".ini", folder + name + ".log"};
}

int openImeLog(const ImeLogPaths& paths, const char* title) {
    sr_donglelog_Cfg cfg(paths.logFile.c_str(), title, lgm_text);
    cfg.flush_always(true);
    cfg.max_count(10);
    cfg.max_size(10485760);
    cfg.level(lgl_all);
    cfg.output(lgo_file | lgo_console);
    return sr_donglelog::open(paths.cfgFile.c_str(), "logger", &cfg, nullptr, nullptr, nullptr);
}
