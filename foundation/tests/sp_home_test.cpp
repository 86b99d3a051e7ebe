// The one home look-up: where it looks, what counts, and that a missing HOME
// falls back to the password database, never to a folder relative to the
// working one.
#include "sp_home.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using testsupport::ScopedEnv;

struct HomeCase {
    const char* home;  // null: HOME unset
    unsigned flags;
    const char* expected;  // "PW": the password entry's
};

TEST(SpHome, WhereItLooksAndWhatCounts) {
    const HomeCase cases[] = {
        {"/home/set", sp::kHomeEnv, "/home/set"},
        {"", sp::kHomeEnv, ""},
        {nullptr, sp::kHomeEnv, "PW"},
        {"/home/set", sp::kHomeEmptyIsUnset, "/home/set"},
        {"", sp::kHomeEmptyIsUnset, "PW"},
        {nullptr, sp::kHomeEmptyIsUnset, "PW"},
        {"/home/set", sp::kHomePasswordFirst, "PW"},
        {nullptr, sp::kHomePasswordFirst | sp::kHomeEmptyIsUnset, "PW"},
        {"relative", sp::kHomeEnv, "relative"},  // taken as it is
    };
    const std::string pw = testsupport::passwordHome();
    ASSERT_FALSE(pw.empty()) << "the test user has a password entry";
    for (const HomeCase& c : cases) {
        ScopedEnv env("HOME", c.home);
        const std::string shown =
            std::string(c.home ? c.home : "(unset)") + " flags " + std::to_string(c.flags);
        const std::string expected = std::string(c.expected) == "PW" ? pw : c.expected;
        const std::optional<std::string> found = sp::find_home(c.flags);
        ASSERT_TRUE(found.has_value()) << shown;
        EXPECT_EQ(expected, *found) << shown;
        EXPECT_EQ(expected, sp::home_dir("~", c.flags)) << shown;
    }
}

TEST(SpHome, DefaultIsHomeFirst) {
    ScopedEnv env("HOME", "/elsewhere");
    EXPECT_EQ("/elsewhere", sp::home_dir("~"));
}

// Log lines show HOME as it is, not the home found in its place.
TEST(SpHome, HomeEnvShowsTheVariable) {
    {
        ScopedEnv env("HOME", "/elsewhere");
        EXPECT_EQ("/elsewhere", sp::home_env("NULL"));
    }
    ScopedEnv env("HOME", nullptr);
    EXPECT_EQ("NULL", sp::home_env("NULL"));
}

}  // namespace
