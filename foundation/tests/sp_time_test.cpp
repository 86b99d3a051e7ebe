// Local date-time parsing and formatting (run in UTC so the seconds are known).
#include "sp_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "test_support.h"

namespace {

// True when text has the shape given, "d" standing for one decimal digit.
bool has_shape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

class SpTime : public ::testing::Test {
protected:
    void SetUp() override { ::tzset(); }
    testsupport::ScopedEnv tz_{"TZ", "UTC"};
};

struct ParseCase {
    const char* text;
    time_t seconds;
};

const ParseCase kParseCases[] = {
    {"2024-01-02 03:04:05", 1704164645},
    {"2024/1/2 3:4:5", 1704164645},        // slashes and no leading zeros read alike
    {"2024-01-02", 1704153600},            // a date alone is midnight
    {"2024-01-02  03:04:05", 1704153784},  // an empty piece shifts the later fields
    {"2024-02-30 00:00:00", 1709251200},   // mktime carries into March
    {"2024-13-40 25:61:61", 1735693260},   // clamped to Dec 31 24:60:60, then carried
    {"1970-01-01 00:00:00", 0},
};

TEST_F(SpTime, StrToTime) {
    for (const auto& c : kParseCases) {
        time_t t = 7;
        EXPECT_EQ(0, sp::str_to_time(c.text, t));
        EXPECT_EQ(c.seconds, t) << c.text;
    }
    long seconds = 0;  // callers pass a long
    sp::str_to_time("2024-01-02", seconds);
    EXPECT_EQ(1704153600L, seconds);
}

TEST_F(SpTime, TimeToStr) {
    std::string y, mo, d, h, mi, s;
    EXPECT_EQ(0, sp::time_to_str(1704164645, y, mo, d, h, mi, s));
    EXPECT_EQ("2024", y);
    EXPECT_EQ("1", mo);
    EXPECT_EQ("2", d);
    EXPECT_EQ("3", h);
    EXPECT_EQ("4", mi);
    EXPECT_EQ("5", s);
}

TEST(SpMonth, Names) {
    struct Case {
        int mon;
        const char* name;
    } cases[] = {{1, "Jan"},  {2, "Feb"},  {3, "Mar"},   {4, "April"},  {5, "May"},
                 {6, "June"}, {7, "July"}, {8, "Aug"},   {9, "Sept"},   {10, "Oct"},
                 {11, "Nov"}, {12, "Dec"}, {0, nullptr}, {13, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        if (c.name) {
            EXPECT_STREQ(c.name, sp::month_str(c.mon)) << c.mon;
        } else {
            EXPECT_EQ(nullptr, sp::month_str(c.mon)) << c.mon;
        }
    }
}

TEST(SpCurTime, Formats) {
    struct Case {
        bool no_path, sht_fmt, has_msec;
        const char* shape;
    } cases[] = {
        {true, false, true, "dddd-dd-dd_dd-dd-dd"},  // never milliseconds in file names
        {false, true, false, "dd:dd:dd"},           {false, true, true, "dd:dd:dd ddd"},
        {false, false, false, "dd/dd/dd-dd:dd:dd"}, {false, false, true, "dd/dd/dd-dd:dd:dd ddd"},
    };
    for (const auto& c : cases) {
        std::string text = sp::cur_time(c.no_path, c.sht_fmt, c.has_msec);
        EXPECT_TRUE(has_shape(text, c.shape)) << text;
        char buf[sp::cur_time_size];
        EXPECT_TRUE(has_shape(sp::cur_time(buf, c.no_path, c.sht_fmt, c.has_msec), c.shape));
        EXPECT_EQ(text.size(), sp::wcur_time(c.no_path, c.sht_fmt, c.has_msec).size());
    }
    char small[10];
    EXPECT_STREQ("", sp::cur_time(small, false, false, true));  // does not fit: empty, not cut
}

TEST(SpTimecmp, FromTheDayDown) {
    struct Case {
        int h1, m1, s1, h2, m2, s2, d1, d2, result;
    } cases[] = {
        {10, 0, 0, 9, 0, 0, -1, -1, 1}, {1, 0, 0, 2, 0, 0, 3, 1, 2},    {5, 0, 0, 3, 0, 0, -1, 7, 2},
        {-1, 5, 0, 3, 2, 0, -1, -1, 3}, {1, 2, 10, 1, 2, 3, -1, -1, 7}, {1, 2, 3, 1, 2, 3, 4, 4, 0},
        {1, -1, 9, 1, 5, 4, -1, -1, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, sp::timecmp(c.h1, c.m1, c.s1, c.h2, c.m2, c.s2, c.d1, c.d2));
    }
}

}  // namespace
