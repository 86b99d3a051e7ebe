/*
 * Reads the engine's settings text line by line into an EngineConfig and builds the wubi table's
 * path from it. Each line is trimmed of spaces, tabs and CR, blank and '#' lines are skipped, and
 * unknown keys or lines without '=' leave the defaults untouched.
 */
#include "engine_config.h"

#include <sys/stat.h>

#include <sstream>

namespace orrery {
namespace {

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A table name is a plain file name: it must not lead out of the folder.
bool plainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

EngineConfig EngineConfig::parse(const std::string& text) {
    EngineConfig cfg;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '/') {
            // A folder line replaces an earlier one only if stat finds a directory there, so the
            // last existing folder wins.
            if (isFolder(line)) cfg.tableFolder = line;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        // An empty, ".", ".." or slash-containing value is ignored and the earlier table name
        // kept.
        if (key == "wubi_table" && plainFileName(value)) cfg.wubiTable = value;
    }
    return cfg;
}

std::string EngineConfig::wubiPath(const std::string& resourceDir) const {
    return (tableFolder.empty() ? resourceDir : tableFolder) + "/" + wubiTable;
}

}  // namespace orrery
