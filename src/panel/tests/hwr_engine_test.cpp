// HwrEngine's own logic: reading files, splitting the candidate buffer and the
// writing area of a request's points.
#include "hwr_engine.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// One table row: `units` is the candidate buffer, `count` is how many units SplitCandidates may
// look at, and `expected` is the list of words it should return.
struct SplitCase {
    const char* name;
    std::vector<uint16_t> units;
    int count;
    std::vector<std::string> expected;
};

// Each of these is one code unit outside ASCII, so the expected strings also check that each unit
// comes out in its UTF-8 form.
const uint16_t A = 0x4E00, B = 0x5341, C = 0x4EBA, D = 0x53E3;  // 一 十 人 口

// gtest finds this overload by argument lookup and prints a failing row by its name instead of
// dumping the unit vector.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCandidatesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCandidatesTest, Splits) {
    std::vector<std::string> got;
    HwrEngine::SplitCandidates(GetParam().units.data(), GetParam().count, got);
    EXPECT_EQ(GetParam().expected, got);
}

// Trace of the first row, {A,B,0,C,0,0,D} with count 7: A,B up to the zero give "一十", C up to the
// next zero gives "人", and the empty word between the two zeros ends the list, so D is never read.
// A word is kept only if its closing zero lies within `count`, and a leading zero yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCandidatesTest,
    ::testing::Values(SplitCase{"two_then_double_zero", {A, B, 0, C, 0, 0, D}, 7, {"一十", "人"}},
                      SplitCase{"count_zero", {A, 0}, 0, {}}, SplitCase{"one", {A, 0}, 2, {"一"}},
                      SplitCase{"no_zero_within_count", {A, B, 0}, 2, {}},
                      SplitCase{"tail_after_last_zero_ignored", {A, 0, B}, 3, {"一"}},
                      SplitCase{"leading_zero_ends", {0, A, 0}, 3, {}},
                      SplitCase{"ascii", {'a', 'b', 0}, 3, {"ab"}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

// `points` may hold {-1,-1} pairs between strokes, and `expected` is the box as left, top, right,
// bottom.
struct RectCase {
    const char* name;
    std::vector<Glyr_POINT_T> points;
    Glyr_RECT expected;
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class BoundingRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(BoundingRectTest, Box) {
    const Glyr_RECT r =
        HwrEngine::BoundingRect(GetParam().points.data(), static_cast<int>(GetParam().points.size()));
    EXPECT_EQ(GetParam().expected.left, r.left);
    EXPECT_EQ(GetParam().expected.top, r.top);
    EXPECT_EQ(GetParam().expected.right, r.right);
    EXPECT_EQ(GetParam().expected.bottom, r.bottom);
}

// Only the exact pair {-1,-1} is skipped, so {-1,8} counts as a point. Coordinates compare as
// signed values, so -5 can become `left`. With no real point, the box keeps its start values
// 65535,65535,0,0, where left exceeds right, and callers get that inverted box.
INSTANTIATE_TEST_SUITE_P(
    Table, BoundingRectTest,
    ::testing::Values(RectCase{"vertical_line", {{10, 5}, {10, 50}, {-1, -1}}, {10, 5, 10, 50}},
                      RectCase{
                          "markers_left_out", {{-1, -1}, {20, 30}, {40, 10}, {-1, -1}}, {20, 10, 40, 30}},
                      RectCase{"only_markers", {{-1, -1}}, {65535, 65535, 0, 0}},
                      RectCase{"negative_compares_signed", {{-5, -7}, {3, 4}}, {-5, -7, 3, 4}},
                      RectCase{"marker_x_only_is_a_point", {{-1, 8}, {2, 9}}, {-1, 8, 2, 9}}),
    [](const ::testing::TestParamInfo<RectCase>& i) { return std::string(i.param.name); });

// ReadFile returns -2 when the file cannot be opened and 0 otherwise. It replaces the buffer
// rather than appending, so "old" is gone, and NUL and 0xFF bytes come back unchanged, which makes
// it a binary read.
TEST(HwrEngineFiles, ReadFile) {
    testsupport::TempDir dir;
    std::string buffer = "old";
    EXPECT_EQ(-2, HwrEngine::ReadFile(dir.file("missing"), buffer));
    testsupport::writeFile(dir.file("empty"), "");
    EXPECT_EQ(0, HwrEngine::ReadFile(dir.file("empty"), buffer));
    EXPECT_EQ("", buffer);
    const std::string bytes("a\0b\xff", 4);
    testsupport::writeFile(dir.file("bytes"), bytes);
    EXPECT_EQ(0, HwrEngine::ReadFile(dir.file("bytes"), buffer));
    EXPECT_EQ(bytes, buffer);
}

// Init reports -1 for a missing model file before any library call is made.
TEST(HwrEngineFiles, MissingFilesFailBeforeTheLibrary) {
    testsupport::TempDir dir;
    HwrEngine engine;
    EXPECT_EQ(-1, engine.Init(dir.file("ihwr.dat")));
    // The first missing dictionary ends the loading with the read's code.
    EXPECT_EQ(-2, engine.LoadResource(HwrEngine::ResourcePaths(dir.path())));
}

// Each path is the folder, a slash and a fixed file name; the folder is given without a trailing
// slash.
TEST(HwrEngineFiles, PathsBelowTheImeFolder) {
    EXPECT_EQ("/r/ime/ihwr.dat", HwrEngine::ModelPath("/r/ime"));
    const HwrEngine::ResourcePathSet p = HwrEngine::ResourcePaths("/r/ime");
    EXPECT_EQ("/r/ime/pinyin.map", p.syllableTable);
    EXPECT_EQ("/r/ime/pinyin.sym", p.symbolMap);
    EXPECT_EQ("/r/ime/ime.lit", p.mainDict);
    EXPECT_EQ("/r/ime/ime.non-common.lit", p.nocommonDict);
    EXPECT_EQ("/r/ime/simple_trad.lit", p.tradSimple);
}

}  // namespace
