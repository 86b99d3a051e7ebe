/*
 * These tests cover the helpers that read a handwriting request and write its reply. intParam
 * reads one named parameter as a strict decimal int and throws an error naming that parameter;
 * readBand fills a Glyr_RECT only when "left" is present; parseJson and readPoints turn a request
 * body into points; resultsJson writes the recognised words with their pinyin. commitKey and
 * fakeKey map editing-key names to key codes, and each test runs a table of inputs through one
 * helper.
 */
#include "hwr_protocol.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a row expects: a value, or which of the two exceptions is thrown.
enum class Outcome { kValue, kInvalid, kRange };

TEST(HwrProtocolTest, ReadsDecimalIntegers) {
    const struct {
        const char* text;
        Outcome outcome;
        int value;
    } cases[] = {
        {"12", Outcome::kValue, 12},
        {"-3", Outcome::kValue, -3},
        {"0", Outcome::kValue, 0},
        {"4096", Outcome::kValue, 4096},
        {"", Outcome::kInvalid, 0},
        {"12a", Outcome::kInvalid, 0},
        {" 1", Outcome::kInvalid, 0},
        {"+1", Outcome::kInvalid, 0},
        {"0x10", Outcome::kInvalid, 0},
        {"2147483648", Outcome::kRange, 0},
        {"-2147483649", Outcome::kRange, 0},
        {"99999999999999999999", Outcome::kRange, 0},
        {"2147483647", Outcome::kValue, 2147483647},
    };
    for (const auto& c : cases) {
        const ImeGrpcParam params{{"n", c.text}};
        switch (c.outcome) {
            case Outcome::kValue:
                EXPECT_EQ(c.value, hwrprotocol::intParam(params, "n")) << c.text;
                break;
            case Outcome::kInvalid:
                EXPECT_THROW(hwrprotocol::intParam(params, "n"), std::invalid_argument) << c.text;
                break;
            case Outcome::kRange:
                EXPECT_THROW(hwrprotocol::intParam(params, "n"), std::out_of_range) << c.text;
                break;
        }
    }
}

// Missing, non-numeric and overflowing values each throw, and what() always names the parameter.
// ADD_FAILURE catches a call that returns instead of throwing.
TEST(HwrProtocolTest, ErrorTextsNameTheParameter) {
    const struct {
        ImeGrpcParam params;
        const char* text;
    } cases[] = {
        {{}, "missing parameter recogManner"},
        {{{"recogManner", "x"}}, "parameter recogManner is not a decimal integer"},
        {{{"recogManner", "9999999999"}}, "parameter recogManner is out of range"},
    };
    for (const auto& c : cases) {
        try {
            hwrprotocol::intParam(c.params, "recogManner");
            ADD_FAILURE() << c.text;
        } catch (const std::exception& e) {
            EXPECT_STREQ(c.text, e.what());
        }
    }
}

// With no "left", readBand returns false and leaves the band untouched, even when "top" is given.
TEST(HwrProtocolTest, ReadsTheWritingBand) {
    Glyr_RECT band{1, 2, 3, 4};
    EXPECT_FALSE(hwrprotocol::readBand({{"top", "5"}}, band)) << "no band without left";
    EXPECT_EQ(1, band.left);
    EXPECT_EQ(4, band.bottom);

    ASSERT_TRUE(
        hwrprotocol::readBand({{"left", "10"}, {"right", "300"}, {"top", "-5"}, {"bottom", "90"}}, band));
    EXPECT_EQ(10, band.left);
    EXPECT_EQ(300, band.right);
    EXPECT_EQ(-5, band.top);
    EXPECT_EQ(90, band.bottom);

    // Once "left" is present, every other side is required, and a missing one throws out_of_range,
    // the same type as an overflow.
    EXPECT_THROW(hwrprotocol::readBand({{"left", "10"}, {"right", "300"}, {"top", "0"}}, band),
                 std::out_of_range);
    EXPECT_THROW(hwrprotocol::readBand({{"left", "a"}}, band), std::invalid_argument);
}

// `json` is whether parseJson accepts `data`, `throws` is whether readPoints then throws, and
// `points` is the expected x,y pairs.
struct PointsCase {
    const char* data;
    bool json;
    bool throws;
    std::vector<std::pair<int, int>> points;
};

class HwrPointsTest : public ::testing::TestWithParam<PointsCase> {};

TEST_P(HwrPointsTest, ReadsPoints) {
    const PointsCase& c = GetParam();
    Json::Value root;
    ASSERT_EQ(c.json, hwrprotocol::parseJson(c.data, root)) << c.data;
    if (!c.json) return;
    if (c.throws) {
        EXPECT_ANY_THROW(hwrprotocol::readPoints(root)) << c.data;
        return;
    }
    const std::vector<Glyr_POINT_T> points = hwrprotocol::readPoints(root);
    ASSERT_EQ(c.points.size(), points.size()) << c.data;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(c.points[i].first, points[i].x) << c.data << " #" << i;
        EXPECT_EQ(c.points[i].second, points[i].y) << c.data << " #" << i;
    }
}

// A root that is not an object, a "points" value that is not an array, or a missing "points" each
// give no points without an error. A string x, a number beyond int, or an object in place of the
// array throws.
INSTANTIATE_TEST_SUITE_P(
    Requests, HwrPointsTest,
    ::testing::Values(
        PointsCase{"{\"points\":[{\"x\":1,\"y\":2},{\"x\":-3,\"y\":300}]}", true, false, {{1, 2}, {-3, 300}}},
        PointsCase{"{\"points\":[{\"x\":5}]}", true, false, {{5, 0}}},  // a missing value is 0
        PointsCase{"{\"points\":[]}", true, false, {}}, PointsCase{"{}", true, false, {}},
        PointsCase{"[1,2]", true, false, {}},  // not an object
        PointsCase{"{\"points\":5}", true, false, {}},
        PointsCase{"{\"points\":[{\"x\":\"a\"}]}", true, true, {}},
        PointsCase{"{\"points\":[{\"x\":1.5e10}]}", true, true, {}},
        PointsCase{"{\"points\":{\"a\":{\"x\":1}}}", true, true, {}}, PointsCase{"points", false, false, {}},
        PointsCase{"{\"points\":[", false, false, {}}));

// An empty word list is written as "null\n", not as an empty results array. Object keys come out
// with "pinyin" before "word", quotes in a word are escaped, and a word the source does not know
// gets "".
TEST(HwrProtocolTest, WritesResultsJson) {
    const auto pinyinOf = [](const std::string& word) {
        return word == "你好" ? std::string("ni hao") : std::string();
    };
    const struct {
        std::vector<std::string> words;
        const char* json;
    } cases[] = {
        {{}, "null\n"},
        {{"你好"}, "{\"results\":[{\"pinyin\":\"ni hao\",\"word\":\"你好\"}]}\n"},
        {{"你好", "a\"b"},
         "{\"results\":[{\"pinyin\":\"ni hao\",\"word\":\"你好\"},{\"pinyin\":\"\",\"word\":\"a\\\"b\"}]}\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.json, hwrprotocol::resultsJson(c.words, pinyinOf));
    EXPECT_EQ("{\"results\":[{\"pinyin\":\"\",\"word\":\"你\"}]}\n",
              hwrprotocol::resultsJson({"你"}, nullptr))
        << "no pinyin without a source";
}

// commitKey answers only for "fake_"-prefixed names and fakeKey only for plain names, so no name
// gets a code from both. Unknown and empty names give 0, and plain "enter" has no fake key even
// though "fake_enter" commits one.
TEST(HwrProtocolTest, NamesEditingKeys) {
    const struct {
        const char* name;
        int commit;
        int fake;
    } cases[] = {
        {"fake_left", 0xFF51, 0},
        {"fake_right", 0xFF53, 0},
        {"fake_up", 0xFF52, 0},
        {"fake_down", 0xFF54, 0},
        {"fake_backspace", 0xFF08, 0},
        {"fake_space", 0x20, 0},
        {"fake_enter", 0xFF0D, 0},
        {"left", 0, 0xFF51},
        {"right", 0, 0xFF53},
        {"up", 0, 0xFF52},
        {"down", 0, 0xFF54},
        {"backspace", 0, 0xFF08},
        {"space", 0, 0x20},
        {"enter", 0, 0},
        {"你", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.commit, hwrprotocol::commitKey(c.name)) << c.name;
        EXPECT_EQ(c.fake, hwrprotocol::fakeKey(c.name)) << c.name;
    }
}

}  // namespace
