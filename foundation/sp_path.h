// Path normalising and joining, directory creation, existence tests and the parts
// of a path name. On input "/" and "\" both separate; on output the caller's
// path_split does. Buffer forms come as a template over a char array (its size is
// the bound) and as an explicit (buffer, size) form; they never write past the size.
// String forms take the path read-only and return a new string.
#pragma once

#include <cstddef>
#include <string>

#include "sp_types.h"

namespace sp {

// In place: separators become path_split, doubled ones collapse (a leading pair stays,
// a leading "\\" network prefix is left alone) and an existing directory gains a
// trailing separator when the buffer has room. Returns the normalised length
// (without the "\\" prefix); null gives 0.
int normalize_path(char* path, size_t path_size, char path_split);
template <size_t N>
int normalize_path(char (&path)[N], char path_split = '/') {
    return normalize_path(path, N, path_split);
}
// The string form normalises the first 259 bytes of path.
std::string normalize_path(const char* path, char path_split = '/');

// Joins more onto path with exactly one separator (an empty path gives more), both
// normalised first. Returns path, or null with path unchanged when path is null, the
// two inputs together exceed 260 bytes, or the result does not fit path_size.
char* cat_path(char* path, size_t path_size, const char* more, char path_split);
template <size_t N>
char* cat_path(char (&path)[N], const char* more, char path_split = '/') {
    return cat_path(path, N, more, path_split);
}
// The string form joins onto the first 259 bytes of path (null counts as empty); a
// refused join returns that path unchanged.
std::string cat_path(const char* path, const char* more, char path_split = '/');

// Appends each prefix of path that ends before a separator, and the whole path unless
// it ends in a separator ("/a/b" gives "", "/a", "/a/b"). -1 for a null or empty path.
int path_to_dir_tree(const char* path, str_arr& dir_tree);

// The one "mkdir -p". 0 when created (or already there without fail_if_exist); -1
// when it exists with fail_if_exist, for an empty path, or for a nested path without
// recursive; else the errno of the first mkdir that failed. Missing levels get mode
// (before the umask); a level that another process makes meanwhile is taken as made.
int create_directory(const char* dir, bool fail_if_exist, bool recursive, unsigned mode = 0755);

bool is_file_exist(const char* path);
bool is_file_exist(const wchar_t* path);
bool is_dir_exist(const char* path);
bool is_dir_exist(const wchar_t* path);
// Begins with "/" or "\\", or holds a ":".
bool is_abs_path(const char* path);

// The folder part with its trailing separator (an existing directory keeps itself whole).
char* pathname_to_path(char* path, size_t path_size, const char* path_name, char path_split);
template <size_t N>
char* pathname_to_path(char (&path)[N], const char* path_name, char path_split = '/') {
    return pathname_to_path(path, N, path_name, path_split);
}
std::string pathname_to_path(const char* path_name, char path_split = '/');

// The text after the last "/" of the normalised path name.
char* pathname_to_name(char* name, size_t name_size, const char* path_name);
template <size_t N>
char* pathname_to_name(char (&name)[N], const char* path_name) {
    return pathname_to_name(name, N, path_name);
}
std::string pathname_to_name(const char* path_name);

// pathname_to_name cut at its last ".".
char* pathname_to_noextname(char* name, size_t name_size, const char* path_name);
template <size_t N>
char* pathname_to_noextname(char (&name)[N], const char* path_name) {
    return pathname_to_noextname(name, N, path_name);
}
std::string pathname_to_noextname(const char* path_name);

// The text from the last "." of path_name (with the dot unless no_dot); empty without one.
char* pathname_to_extname(char* ext, size_t ext_size, const char* path_name, bool no_dot);
template <size_t N>
char* pathname_to_extname(char (&ext)[N], const char* path_name, bool no_dot) {
    return pathname_to_extname(ext, N, path_name, no_dot);
}
// With no buffer: a pointer into path_name, null when it has no ".".
const char* pathname_to_extname(std::nullptr_t, const char* path_name, bool no_dot);
std::string pathname_to_extname(const char* path_name, bool no_dot = false);

}  // namespace sp
