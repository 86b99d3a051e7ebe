// The one non-backtracking wildcard match, with both rules for a final "*".
#include <gtest/gtest.h>

#include "sp_wildcard.h"

namespace {

struct TailCase {
    const char* pattern;
    const char* text;
    bool needsByte;   // result with TailStar::needs_byte
    bool mayBeEmpty;  // result with TailStar::may_be_empty
};

const TailCase kTailCases[] = {
    {"a*", "a", false, true},  // the only place the two rules differ
    {"*", "", false, true},
    {"a**", "a", false, true},
    {"a*", "ab", true, true},
    {"*", "x", true, true},
    {"log_*", "log_", false, true},
    {"log_*.log", "log_.log", true, true},  // a "*" inside may always be empty
    {"a*c", "abcbc", false, false},         // first "c" only, no retry
    {"a?c", "abc", true, true},
    {"a*?", "a", false, false},
    {"", "", true, true},
    {"", "x", false, false},
    {"A*", "abc", false, false},
};

TEST(SpMatchString, FinalStarFollowsTheTailRule) {
    for (const TailCase& c : kTailCases) {
        EXPECT_EQ(c.needsByte, sp::match_string(c.pattern, c.text, sp::TailStar::needs_byte))
            << c.pattern << " ~ " << c.text;
        EXPECT_EQ(c.mayBeEmpty, sp::match_string(c.pattern, c.text, sp::TailStar::may_be_empty))
            << c.pattern << " ~ " << c.text;
    }
}

TEST(SpMatchString, DefaultRuleNeedsAByteAndNullNeverMatches) {
    EXPECT_FALSE(sp::match_string("a*", "a"));
    for (sp::TailStar tail : {sp::TailStar::needs_byte, sp::TailStar::may_be_empty}) {
        EXPECT_FALSE(sp::match_string(nullptr, "a", tail));
        EXPECT_FALSE(sp::match_string("*", nullptr, tail));
    }
}

}  // namespace
