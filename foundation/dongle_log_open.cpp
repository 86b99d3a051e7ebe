/*
 * Joins both file names onto one folder under the home, adding a separator when the folder lacks
 * one. It then opens the singleton with fixed values, over which the settings file's section is
 * read.
 */
#include "dongle_log_open.h"

#include "dongle_log.h"
#include "home_path.h"

ImeLogPaths imeLogPaths(const char* name) {
    // Joined as the settings path is.
    std::string folder = homeRelativePath(".cache/tavrin/ime");
    if (folder.back() != '/') folder += '/';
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
