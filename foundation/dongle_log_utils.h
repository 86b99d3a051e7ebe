// The logging library's own helpers: time text, process and thread numbers,
// path work, wildcard file search, folder creation, splitting and trimming,
// text conversion. The logging library must not depend on anything that
// itself may log; the sp:: helpers it shares never log.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "dongle_log_defs.h"

// One row of a name table: the value and its names separated by ",".
// A table ends with a row whose names are null.
struct DongleLog_Token_Map {
    int value;
    const char* names;
};

namespace KEST_DONGLELOG {

// The clock the library reads for time stamps, backup names and the
// configuration re-check. Tests may install their own; null restores the
// system clock (seconds from time(), milliseconds from gettimeofday()).
typedef void (*clock_fn)(time_t* seconds, int* millis);
void set_clock(clock_fn clock);
time_t now();

// Local time into `times` (at least 128 bytes): "%Y-%m-%d_%H-%M-%S" with
// `no_path` (a file-name part, to the second), else "%H:%M:%S" with `sht_fmt`,
// else "%y/%m/%d-%H:%M:%S"; the last two followed by " %03d" milliseconds. The
// start values are not used.
char* cur_time(char* times, bool no_path, bool sht_fmt, time_t start_time = 0, unsigned start_tick = 0);
int getpid();
unsigned thr_self();

// Module paths and versions are not known on this platform: always empty.
std::string mod_path_name(void* module);
std::string mod_version(const char* file);
std::string get_bin_path(void* module);

int ln2(unsigned long n);

// In place; returns the new length (0 for null).
int normalize_path(char* path, char path_split);
// `path` must hold DONGLELOG_MAX_PATH + 1 bytes. Null when `path` is null or
// the two lengths together exceed DONGLELOG_MAX_PATH (then `path` is unchanged).
char* cat_path(char* path, const char* more, char path_split);
bool is_abs_path(const char* path);
// Folder part with its trailing separator (empty without one).
std::string pathname_to_path(const char* path_name, char path_split);
// Text after the last separator.
std::string pathname_to_name(const char* path_name, char path_split);
// pathname_to_name cut at its last ".".
std::string pathname_to_noextname(const char* path_name, char path_split);

time_t file_mtime(const char* file);
std::string file_mtime_str(const char* file, const char* fmt);

int split_str(const char* str, std::vector<std::string>& subs_array, const char* spliter, bool trim,
              bool ignore_blank, bool supp_quote);
int trim_str(char* pstr, char trim_char);
void trim_str(std::string& str, char trim_char);

bool is_dir_exist(const char* dir);
// sp::match_string where a final "*" also matches nothing.
bool match_string(const char* pattern, const char* str);
int find_files(const char* dir, const char* filter, std::vector<std::string>& flist, bool recursive);
int path_to_dir_tree(const char* path, std::vector<std::string>& dir_tree);
// Missing levels are created with DONGLELOG_DIR_MODE.
int create_directory(const char* dir, bool fail_if_exist, bool recursive);

int strcasecmp(const char* str1, const char* str2);
std::string& strlwr(std::string& str);

size_t mbstowcs(wchar_t* wcstr, const char* mbstr, size_t count);
size_t wcstombs(char* mbstr, const wchar_t* wcstr, size_t count);
std::wstring char2wchar(const char* str, int* cvt_chrs);
std::string wchar2char(const wchar_t* str, int* cvt_chrs);

// 0 and `tok` set when `fd` is one of the names of a row (the first row wins);
// -1 otherwise.
template <typename T>
int get_maped_token(T& tok, const char* fd, const DongleLog_Token_Map* tokms) {
    if (!fd || !tokms) return -1;
    for (; tokms->names; ++tokms) {
        std::vector<std::string> names;
        split_str(tokms->names, names, ",", true, true, false);
        for (const std::string& name : names) {
            if (name == fd) {
                tok = static_cast<T>(tokms->value);
                return 0;
            }
        }
    }
    return -1;
}

}  // namespace KEST_DONGLELOG
