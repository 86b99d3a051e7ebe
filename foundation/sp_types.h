// Types shared by the sp string, path, file and time helpers.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sp {

typedef std::vector<std::string> str_arr;
typedef std::vector<std::wstring> wstr_arr;
typedef std::vector<std::pair<std::string, std::string>> str_pair_arr;
typedef std::map<std::string, std::string> str_map;

// Opaque module handle taken by the executable-location helpers; they ignore it.
typedef void* IU_HANDLE;

// Size of a path buffer, terminator included. Path helpers never write more than
// this into their own work buffers, nor more than the caller's size into theirs.
constexpr size_t max_path = 260;

}  // namespace sp
