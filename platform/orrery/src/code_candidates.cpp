/*
 * Turns each CodeTable lookup hit into a candidate that covers the whole typed input. Its keys and
 * span come from the input, its intercode repeats its text, and its source is marked as the code
 * table.
 */
#include "code_candidates.h"

#include "code_table.h"
#include "orrery/orr_sdk.h"

namespace orrery {

std::vector<Candidate> buildCodeCandidates(const std::string& input, const CodeTable& table,
                                           size_t prefixLimit, char wildcard) {
    std::vector<Candidate> out;
    for (const CodeEntry* e : table.lookup(input, prefixLimit, wildcard)) {
        Candidate c;
        c.text = std::u16string(std::u16string_view(e->text));
        c.keys = input;
        c.intercode = c.text;
        c.span = static_cast<int>(input.size());
        c.source = ORR_SRC_CODE_TABLE;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace orrery
