// Reading dictionaries in the engine's formats.
//
// Binary ("OLIT"): magic "OLIT", u32 version 1, u32 entry count, then per
// entry: u32 weight, u8 unit count, the UTF-16LE units, u8 byte count, the
// pinyin in ASCII with syllables separated by apostrophes ("ni'hao").
// Text: UTF-8 lines "word TAB pinyin [TAB weight]", syllables separated by
// spaces or apostrophes; '#' starts a comment line.
// Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orrery {

class Lexicon;

// Syllable ids of "ni'hao" / "ni hao"; false when a syllable is unknown.
bool parsePinyin(const std::string& pinyin, std::vector<uint16_t>& ids);

// 0 or ORR_E_RES_FORMAT. Entries naming an unknown syllable are skipped and
// counted in `skipped`. `out` is finished (searchable) on success.
int parseLexicon(const void* data, size_t size, Lexicon& out, size_t* skipped);

}  // namespace orrery
