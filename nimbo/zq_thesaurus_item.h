// Copies one dictionary of a catalogue reply into the exported record. The three
// reply messages carry the same item fields under different message types.
#pragma once

#include "zq_thesaurus_types.h"

namespace nimbo {

// `withVersion`: only the lookup by id hands the file's version on.
template <typename Item>
ZqThesaurusResInfo thesaurusInfoOf(const Item& item, bool withVersion) {
    ZqThesaurusResInfo info;
    info.id = item.resid();
    info.name = item.name();
    if (withVersion) info.version = item.version();
    info.wordCount = item.wordcount();
    info.linkUrl = item.linkurl();
    info.backupLinkUrl = item.backuplinkurl();
    return info;
}

}  // namespace nimbo
