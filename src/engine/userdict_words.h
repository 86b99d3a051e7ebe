// The words of a user dictionary as the engine saves it, so that the module
// can tell whether one dictionary holds every word of another. The saved
// form (little-endian): "ORUD", u32 version 1, u32 clock, u32 word count,
// then for each word u32 uses, u32 last use, u8 unit count and the UTF-16
// text, u8 byte count and the pinyin; last a u32 FNV-1a sum of all before it.
#pragma once

#include <set>
#include <string>

// Each word as its text and reading are saved (how often and when it was
// used left out).
typedef std::set<std::string> UserdictWords;

// The words of a whole dictionary in that form; false (and no words) for
// anything else: another format or version, a copy cut short or grown, bytes
// that do not match their sum.
bool readUserdictWords(const std::string& bytes, UserdictWords* words);
