// One entry of an instance's candidate list.
#pragma once

#include <cstdint>
#include <string>

namespace orrery {

struct Candidate {
    std::u16string text;
    std::string keys;          // the covered keys in key space ("NiHao"), one per key
    std::u16string intercode;  // the word with its syllables, for learning
    int span = 0;              // keys covered from the start of the open input
    uint16_t source = 0;       // OrrWordSource
    float cost = 0;
};

}  // namespace orrery
