/*
 * Reads an alias or correction table into a map from spelling to syllable id, and looks spellings
 * up in it.
 */
#include "spelling_table.h"

#include <sstream>

#include "orrery/orr_sdk.h"
#include "syllable_inventory.h"

namespace orrery {

int SpellingTable::parse(const void* data, size_t size, SpellingTable& out) {
    std::istringstream in(std::string(static_cast<const char*>(data), size));
    std::string line;
    // Lines are parsed into a local table that replaces out only once every line passes, so a bad
    // line leaves out unchanged.
    SpellingTable table;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        // The tab's index is the spelling's length: 0 (no spelling) is rejected, and at most
        // kMaxSpelling + 1 letters are allowed.
        if (tab == std::string::npos || tab == 0 || tab > SyllableInventory::kMaxSpelling + 1) {
            return ORR_E_RES_FORMAT;
        }
        const int id = SyllableInventory::idOf(line.substr(tab + 1));
        if (id < 0) return ORR_E_RES_FORMAT;
        // A spelling listed twice keeps its last syllable.
        table.map_[line.substr(0, tab)] = id;
    }
    out = std::move(table);
    return ORR_OK;
}

int SpellingTable::lookup(std::string_view spelling) const {
    auto it = map_.find(std::string(spelling));
    return it == map_.end() ? -1 : it->second;
}

}  // namespace orrery
