// Dotted version numbers "major.minor.revision.build".
#pragma once

#include <string>

namespace sp {

// ver = major << 24 | minor << 16 | revision (8, 8 and 16 bits); build the fourth field.
// Fields are read in base 0 (decimal, 0x hex, leading-0 octal); missing ones are 0.
int str2ver(const char* str, unsigned int& ver, unsigned int& build);
std::string ver2str(unsigned int ver, unsigned int build);

// Compares two versions split at "." and ","; returns ver1's field minus ver2's for the
// first of major, minor, revision and build that differs, else 0 (null sorts first).
int version_compare(const char* ver1, const char* ver2);

}  // namespace sp
