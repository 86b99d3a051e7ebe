/*
 * Sets up the program's log: prints the config and log paths to stdout, opens the log from them,
 * then records the home value and both paths in it.
 */
#include "log_init.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dongle_log.h"
#include "dongle_log_open.h"
#include "sp_home.h"

void logInit() {
    const std::string home = sp::home_env("NULL");
    const ImeLogPaths paths = imeLogPaths("kestime-nimbo");
    const std::string& cfgFile = paths.cfgFile;
    const std::string& logFile = paths.logFile;
    printf("kestime-nimbo | cfg_file:%s, log_file:%s\n", cfgFile.c_str(), logFile.c_str());
    // Flushed so the printed paths leave stdout before the log is opened.
    fflush(stdout);
    openImeLog(paths, "kestime-nimbo log");
    DONGLELOG_WARN("kestime-nimbo | pHOME:%s, cfg_file:%s, log_file:%s", home.c_str(), cfgFile.c_str(),
                   logFile.c_str());
}
