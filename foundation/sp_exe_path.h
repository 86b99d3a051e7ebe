// Where the running program lives and paths derived from it: the executable's path,
// folder and name (from "/proc/self/exe"), the process-wide install path, and lookup
// of a data file beside the executable or under the install path.
#pragma once

#include <cstddef>
#include <string>

#include "sp_types.h"

namespace sp {

// A null handle; the executable-location helpers ignore the handle they are given.
IU_HANDLE mod_handle();

// The executable's full path; empty (with a line on stderr) when the link cannot be
// read or its target does not fit the buffer.
char* get_bin_pathname(char* pathname, size_t size, IU_HANDLE hmod);
template <size_t N>
char* get_bin_pathname(char (&pathname)[N], IU_HANDLE hmod = nullptr) {
    return get_bin_pathname(pathname, N, hmod);
}
std::string get_bin_pathname(IU_HANDLE hmod = nullptr);

// The executable's folder with its trailing "/".
char* get_bin_path(char* path, size_t size, IU_HANDLE hmod);
template <size_t N>
char* get_bin_path(char (&path)[N], IU_HANDLE hmod = nullptr) {
    return get_bin_path(path, N, hmod);
}
std::string get_bin_path(IU_HANDLE hmod = nullptr);

// The executable's file name.
char* get_bin_name(char* name, size_t size, IU_HANDLE hmod);
template <size_t N>
char* get_bin_name(char (&name)[N], IU_HANDLE hmod = nullptr) {
    return get_bin_name(name, N, hmod);
}
std::string get_bin_name(IU_HANDLE hmod = nullptr);

// Stores path (its first 259 bytes) as the process-wide install path when it is not
// null; returns the install path either way. Set it before other threads read it.
const char* install_path(const char* path = nullptr);

// file_name itself when absolute or existing; else the executable's folder joined with
// it when that file exists; else the install path joined with rel_path and file_name.
char* get_file_full_path(char* path_name, size_t size, const char* file_name, const char* rel_path);
template <size_t N>
char* get_file_full_path(char (&path_name)[N], const char* file_name, const char* rel_path) {
    return get_file_full_path(path_name, N, file_name, rel_path);
}
std::string get_file_full_path(const char* file_name, const char* rel_path);

// The parent folder (with a trailing "/") of path's folder; the executable's folder's
// parent for null or ".".
std::string parent_path(const char* path);

}  // namespace sp
