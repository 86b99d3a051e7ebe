// The programs' names for the private folders and files of the foundation.
#pragma once

#include <string>

#include "sp_private_file.h"

inline bool makePrivateFolder(const std::string& path) { return sp::make_private_folder(path); }
inline bool makePrivateFile(const std::string& path) { return sp::make_private_file(path); }
