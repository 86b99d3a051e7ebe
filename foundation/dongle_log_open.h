// Opening a program's own log in "~/.cache/tavrin/ime": "<name>.log" with the
// optional "<name>.ini" whose `logger` section overrides the defaults below.
#pragma once

#include <string>

struct ImeLogPaths {
    std::string cfgFile;
    std::string logFile;
};

// The two files of `name` in the log folder under the home homeRelativePath
// finds (HOME, else the password database's home).
ImeLogPaths imeLogPaths(const char* name);

// Opens the calling deliverable's logging singleton on `paths`: every level,
// file and console output, flush after each line, 10 files of 10 MiB.
// Returns the opener's result (-1 when a log is already open).
int openImeLog(const ImeLogPaths& paths, const char* title);
