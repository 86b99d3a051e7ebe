// Paths under the user's home folder as the module finds them: HOME joined with
// a relative path, or the literal "~/" prefix when HOME is unset.
#pragma once

#include <string>

std::string homeRelativePath(const char* relative);
