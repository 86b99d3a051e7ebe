/*
 * Opens the library's log at the paths imeLogPaths gives for "nimbo". The config and log paths are
 * printed to standard output before the log opens, then logged together with the home value once
 * it is open.
 */
#include "nimbo_log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dongle_log.h"
#include "dongle_log_open.h"
#include "sp_home.h"

int NimbosrlogInit() {
    const std::string home = sp::home_env("NULL");
    const ImeLogPaths paths = imeLogPaths("nimbo");
    const std::string& cfgFile = paths.cfgFile;
    const std::string& logFile = paths.logFile;
    printf("nimbo | cfg_file:%s, log_file:%s\n", cfgFile.c_str(), logFile.c_str());
    openImeLog(paths, "nimbo log");
    DONGLELOG_WARN("nimbo | pHOME:%s, cfg_file:%s, log_file:%s", home.c_str(), cfgFile.c_str(),
                   logFile.c_str());
    return 0;
}
