/*
 * Parses and prints dotted version numbers and compares them field by field. Both parsers go
 * through read_fields, which splits the text and converts the first four pieces with a
 * caller-supplied reader, so str2ver reads unsigned fields and version_compare signed ones.
 */
#include "sp_version.h"

#include <cstdio>
#include <cstdlib>

#include "sp_split.h"

namespace sp {

namespace {

// The first four fields of a version text; missing fields are 0.
template <typename T, typename Read>
void read_fields(const char* str, const char* separators, T fields[4], Read read) {
    str_arr pieces;
    split_str(str, pieces, separators, true, false, false, true, false);
    for (size_t i = 0; i < 4; ++i) fields[i] = i < pieces.size() ? read(pieces[i].c_str()) : 0;
}

}  // namespace

int str2ver(const char* str, unsigned int& ver, unsigned int& build) {
    ver = 0;
    build = 0;
    unsigned long f[4];
    read_fields(str, ".", f, [](const char* s) { return ::strtoul(s, nullptr, 0); });
    ver = static_cast<unsigned int>(((f[0] & 0xFF) << 24) | ((f[1] & 0xFF) << 16) | (f[2] & 0xFFFF));
    build = static_cast<unsigned int>(f[3]);
    return 0;
}

std::string ver2str(unsigned int ver, unsigned int build) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%d.%d.%d.%d", static_cast<int>(ver >> 24),
                  static_cast<int>((ver >> 16) & 0xFF), static_cast<int>(ver & 0xFFFF),
                  static_cast<int>(build));
    return buf;
}

int version_compare(const char* ver1, const char* ver2) {
    if (ver1 == ver2) return 0;
    if (!ver1) return -1;
    if (!ver2) return 1;
    long a[4], b[4];
    auto read = [](const char* s) { return ::strtol(s, nullptr, 0); };
    read_fields(ver1, ".,", a, read);
    read_fields(ver2, ".,", b, read);
    for (size_t i = 0; i < 4; ++i) {
        // Example: "1.2,3" against "1.2.4" returns -1 at the revision field.
        if (a[i] != b[i]) return static_cast<int>(a[i] - b[i]);
    }
    return 0;
}

}  // namespace sp
