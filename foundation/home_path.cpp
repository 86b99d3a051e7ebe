#include "home_path.h"

#include <cstdlib>

#include "dongle_log.h"
#include "sp_home.h"
#include "sp_path.h"

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string homeRelativePath(const char* relative) {
    const std::optional<std::string> home = sp::find_home(sp::kHomeEmptyIsUnset);
    if (!home) return std::string("~/") + relative;
    std::string joined = sp::cat_path(home->c_str(), relative, '/');
    // The joiner adds a trailing "/" when the relative part names a folder that
    // exists from the working directory (fcitx usually runs in HOME): still joined.
    if (endsWith(joined, relative) || endsWith(joined, std::string(relative) + "/")) return joined;
    // The joining helper refuses paths past its fixed buffer and then returns HOME
    // alone, which would put the file in the wrong folder.
    DONGLELOG_WARN("homeRelativePath | joining %s onto a long HOME by hand", relative);
    std::string dir = *home;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + relative;
}
