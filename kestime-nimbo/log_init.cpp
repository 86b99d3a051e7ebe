#include "log_init.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dongle_log.h"

void logInit() {
    const char* home = getenv("HOME");
    std::string dir = home ? std::string(home) + "/.cache/tavrin/ime" : std::string("~/.cache/tavrin/ime");
    std::string cfgFile = dir + "/kestime-nimbo.ini";
    std::string logFile = dir + "/kestime-nimbo.log";
    printf("kestime-nimbo | cfg_file:%s, log_file:%s\n", cfgFile.c_str(), logFile.c_str());
    fflush(stdout);

    sr_donglelog_Cfg cfg(logFile.c_str(), "kestime-nimbo log", lgm_text);
    cfg.flush_always(true);
    cfg.max_count(10);
    cfg.max_size(10485760);
    cfg.level(-1);
    cfg.output(3);
    sr_donglelog::open(cfgFile.c_str(), "logger", cfg, nullptr, nullptr, nullptr);
    DONGLELOG_WARN("kestime-nimbo | pHOME:%s, cfg_file:%s, log_file:%s", home ? home : "NULL", cfgFile.c_str(),
                   logFile.c_str());
}
