/*
 * Opens the panel's log at the paths imeLogPaths gives for "symbolpad": the paths go to standard
 * output first, then three times as warnings into the opened log; it always returns 0.
 */
#include "loginit.h"

#include <cstdio>
#include <cstdlib>

#include "dongle_log.h"
#include "dongle_log_open.h"
#include "sp_home.h"

int logInit() {
    const std::string home = sp::home_env("NULL");
    const ImeLogPaths paths = imeLogPaths("symbolpad");
    printf("symbolpad | cfg_file:%s, log_file:%s\n", paths.cfgFile.c_str(), paths.logFile.c_str());
    fflush(stdout);
    openImeLog(paths, "symbolpad log");
    for (int i = 0; i < 3; ++i) {
        DONGLELOG_WARN("symbolpad | pHOME:%s, cfg_file:%s, log_file:%s", home.c_str(), paths.cfgFile.c_str(),
                       paths.logFile.c_str());
    }
    return 0;
}
