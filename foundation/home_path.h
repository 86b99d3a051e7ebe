// Paths under the user's home folder as the module finds them: HOME joined with
// a relative path; the password database's home when HOME is unset or empty
// (never a path relative to the working folder); the literal "~/" prefix only
// when neither names one.
#pragma once

#include <string>

std::string homeRelativePath(const char* relative);
