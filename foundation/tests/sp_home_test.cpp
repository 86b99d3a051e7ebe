// The one home look-up: where it looks and what stands in for no home.
#include "sp_home.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace {

using testsupport::ScopedEnv;

std::string passwordHome() {
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

struct HomeCase {
    const char* home;  // null: HOME unset
    unsigned flags;
    const char* expected;  // null: no home (the fallback); "PW": the password entry's
};

TEST(SpHome, WhereItLooksAndWhatCounts) {
    const HomeCase cases[] = {
        {"/home/set", sp::kHomeEnv, "/home/set"},
        {"", sp::kHomeEnv, ""},
        {nullptr, sp::kHomeEnv, nullptr},
        {"/home/set", sp::kHomeEmptyIsUnset, "/home/set"},
        {"", sp::kHomeEmptyIsUnset, nullptr},
        {nullptr, sp::kHomeEmptyIsUnset, nullptr},
        {"/home/set", sp::kHomePasswordFirst, "PW"},
        {nullptr, sp::kHomePasswordFirst | sp::kHomeEmptyIsUnset, "PW"},
        {"relative", sp::kHomeEnv, "relative"},  // taken as it is
    };
    const std::string pw = passwordHome();
    ASSERT_FALSE(pw.empty()) << "the test user has a password entry";
    for (const HomeCase& c : cases) {
        ScopedEnv env("HOME", c.home);
        const std::string shown =
            std::string(c.home ? c.home : "(unset)") + " flags " + std::to_string(c.flags);
        const std::optional<std::string> found = sp::find_home(c.flags);
        if (!c.expected) {
            EXPECT_FALSE(found.has_value()) << shown;
            EXPECT_EQ("~", sp::home_dir("~", c.flags)) << shown;
            EXPECT_EQ("/tmp", sp::home_dir("/tmp", c.flags)) << shown;
            continue;
        }
        const std::string expected = std::string(c.expected) == "PW" ? pw : c.expected;
        ASSERT_TRUE(found.has_value()) << shown;
        EXPECT_EQ(expected, *found) << shown;
        EXPECT_EQ(expected, sp::home_dir("~", c.flags)) << shown;
    }
}

TEST(SpHome, DefaultIsHomeOnly) {
    ScopedEnv env("HOME", "/elsewhere");
    EXPECT_EQ("/elsewhere", sp::home_dir("~"));
}

}  // namespace
