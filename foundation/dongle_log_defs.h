// Enumerations and constants shared by the logging configuration, the output
// object and the engine.
#pragma once

#include <cstddef>

// Level bits; a configuration holds a mask of them.
enum DONGLELOG_LEVEL {
    lgl_none = 0,
    lgl_crit = 1,
    lgl_error = 2,
    lgl_warning = 4,
    lgl_low = 7,
    lgl_info = 8,
    lgl_normal = 15,
    lgl_verbose = 16,
    lgl_debug = 32,
    lgl_detail = 63,
    lgl_perf = 64,
    lgl_trace = 128,
    lgl_spec = 256,
    lgl_all = -1
};

// Output bits; only the file and the console act on this platform.
enum DONGLELOG_OUTPUT { lgo_none = 0, lgo_file = 1, lgo_console = 2, lgo_debugger = 4, lgo_msgbox = 8 };

// What the prefix of a line holds.
enum DONGLELOG_STYLE {
    lgs_default = 0,
    lgs_time_hms = 1,
    lgs_time = 2,
    lgs_level = 4,
    lgs_threadid = 8,
    lgs_crlf = 16,
    lgs_subject = 32,
    lgs_precessid = 64,
    lgs_none = 256,
    lgs_all = 255,
    lgs_short = 61,
    lgs_long = 126
};

// How the output object opens the file.
enum DONGLELOG_MODE { lgm_text = 0, lgm_binary = 1, lgm_text_ow = 2, lgm_binary_ow = 3 };

enum DONGLELOG_CHARSET { lgc_auto = 0, lgc_mbcs = 1, lgc_wchar = 2 };

// Bytes of the message buffer and of the line buffer, terminator included.
constexpr int DONGLELOG_MAXMSGLEN = 20480;
// Seconds between two looks at the configuration file.
constexpr int DONGLELOG_CFGCHECK_TIME = 10;
// Default number of backups at which pruning starts.
constexpr int DONGLELOG_MAXCOUNT = 20;
// Default size at which a log file is rotated.
constexpr std::size_t DONGLELOG_MAXSIZE = 10485760;
// Work buffer of a path.
constexpr int DONGLELOG_MAX_PATH = 260;
// Work buffer of one split piece.
constexpr int DONGLELOG_MAX_PIECE = 400;
// Permissions of what the library creates: logs can hold what the user typed.
constexpr unsigned DONGLELOG_FILE_MODE = 0600;
constexpr unsigned DONGLELOG_DIR_MODE = 0700;
