// "orr.cfg" in the engine's resource folder. Lines are "key=value" settings,
// absolute folder paths (the folder the shape-code tables are read from; the
// last one that exists wins) or comments starting with '#'.
//   wubi_table=<file>   the wubi 86 table inside that folder (default "wubi86.lit")
#pragma once

#include <string>

namespace orrery {

struct EngineConfig {
    std::string tableFolder;  // empty: the resource folder itself
    std::string wubiTable = "wubi86.lit";

    static EngineConfig parse(const std::string& text);
    // The wubi table's path for the engine created on `resourceDir`.
    std::string wubiPath(const std::string& resourceDir) const;
};

}  // namespace orrery
