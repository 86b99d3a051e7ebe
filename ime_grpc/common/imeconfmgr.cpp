#include "imeconfmgr.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "dongle_log.h"
#include "inifile.h"
#include "sp_home.h"
#include "sp_path.h"

namespace {

const char kSection[] = "ServerPort";
const char kKey[] = "port";

// mkdir -p, private levels.
bool makeDirs(const std::string& dir) {
    const int rc = sp::create_directory(dir.c_str(), false, true, 0700);
    if (rc == 0) return true;
    DONGLELOG_ERROR("getImeCfgPath | mkdir %s failed, errno:%d", dir.c_str(), rc);
    return false;
}

}  // namespace

std::string getImeCfgPath() {
    const std::optional<std::string> home = sp::find_home(sp::kHomeEmptyIsUnset);
    std::string dir;
    if (home) {
        dir = *home + "/.config/tavrin";
        // A relative HOME would make folders wherever the process happens to run.
        if (!dir.empty() && dir[0] == '/') makeDirs(dir);
    } else {
        // Kept literal; nothing expands "~", so no folder is made for it.
        dir = "~/.config/tavrin";
    }
    return dir + "/server.ini";
}

ImeConfMgr& ImeConfMgr::instance() {
    static ImeConfMgr mgr;
    return mgr;
}

int ImeConfMgr::loadLocalPort() {
    inifile::IniFile ini;
    ini.Load(getImeCfgPath());  // a missing file leaves the document empty
    std::string value;
    if (ini.GetStringValue(kSection, kKey, &value) != 0) return 0;
    // The value's leading digits, as a C integer conversion reads them.
    const long port = std::strtol(value.c_str(), nullptr, 10);
    return (port > 0 && port <= 65535) ? static_cast<int>(port) : 0;
}

int ImeConfMgr::saveLocalPort(const int& port) {
    if (port <= 0 || port > 65535) {
        DONGLELOG_ERROR("ImeConfMgr::saveLocalPort | refused port:%d", port);
        return -1;
    }
    const std::string path = getImeCfgPath();
    inifile::IniFile ini;
    const int loaded = ini.Load(path);
    if (loaded != 0 && loaded != inifile::ERR_OPEN_FILE_FAILED) {
        // An unparsable file would be replaced by the port alone; say so once.
        DONGLELOG_WARN("ImeConfMgr::saveLocalPort | %s unreadable, code:%d", path.c_str(), loaded);
    }
    ini.SetIntValue(kSection, kKey, port);
    const int saved = ini.SaveAsUserFile(path);
    if (saved != 0) {
        DONGLELOG_ERROR("ImeConfMgr::saveLocalPort | save %s failed, code:%d", path.c_str(), saved);
        return -1;
    }
    return 0;
}
