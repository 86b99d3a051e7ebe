// libglyphkit.so through its C entry points, on the installed zinnia model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "glyphkit_api.h"

namespace {

using glyrtest::Api;
using glyrtest::StrokeSpec;

// An unreadable file leaves the string empty, and SetUp turns that into a failure.
std::string readModel() {
    std::ifstream in(GLYPHKIT_TEST_MODEL, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The model must outlive the recognizer, which reads it in place.
const std::string& model() {
    // A function-local static reads the file once; every test and every init call then share the
    // same bytes.
    static const std::string bytes = readModel();
    return bytes;
}

const char DICT[] = "dictionary bytes";

// Strokes in a 1000 x 1000 box, in the usual stroke order.
const std::vector<StrokeSpec> YI = {{{100, 500, 900, 500}}};
// REN's first stroke has three joined segments and KOU's second stroke turns a corner, so strokes
// of several segments are exercised.
const std::vector<StrokeSpec> SHI = {{{100, 450, 900, 450}}, {{500, 100, 500, 900}}};
const std::vector<StrokeSpec> REN = {{{500, 50, 450, 450}, {450, 450, 300, 700}, {300, 700, 100, 900}},
                                     {{460, 350, 650, 650}, {650, 650, 900, 900}}};
const std::vector<StrokeSpec> KOU = {
    {{250, 300, 250, 700}}, {{250, 300, 750, 300}, {750, 300, 750, 700}}, {{250, 700, 750, 700}}};
const std::vector<StrokeSpec> MU = {
    {{100, 350, 900, 350}}, {{500, 100, 500, 900}}, {{480, 350, 150, 750}}, {{520, 350, 850, 750}}};
const std::vector<StrokeSpec> ER = {{{250, 350, 750, 350}}, {{100, 700, 900, 700}}};

class GlyphkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // ASSERT in SetUp stops the test before its body when the library or the model is missing.
        ASSERT_TRUE(glyrtest::bind(GLYPHKIT_TEST_LIBRARY, api, error)) << error;
        ASSERT_FALSE(model().empty()) << "no model at " << GLYPHKIT_TEST_MODEL;
    }
    void TearDown() override {
        // When dlopen failed there is nothing to release.
        if (!api.handle) return;
        api.unloadFst();  // codes ignored: the test may have released already
        api.exit();
    }

    // Init, dictionaries and the module's fixed settings.
    void ready() {
        ASSERT_EQ(GLYR_OK, api.init(model().data(), model().size()));
        // Five pointer and length pairs, all pointing at DICT; sizeof DICT counts its closing
        // zero.
        GLYR_FST_PARAM fst{DICT,        sizeof DICT, DICT,        sizeof DICT, DICT,
                           sizeof DICT, DICT,        sizeof DICT, DICT,        sizeof DICT};
        ASSERT_EQ(GLYR_OK, api.loadFst(&fst));
        // Each pair is a parameter id and a value, applied in order. A failing ASSERT here returns
        // only from ready(), not from the test that called it.
        const int settings[][2] = {{0, static_cast<int>(0x8000010F)}, {5, 10}, {1, 1}, {4, 2}};
        for (const auto& s : settings) ASSERT_EQ(GLYR_OK, api.setParam(s[0], s[1]));
    }

    // One session: manner, optional area, the points; the candidates.
    std::vector<std::string> recognise(int manner, const Glyr_RECT* area,
                                       const std::vector<Glyr_POINT_T>& points) {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. A failing step is recorded and the session still runs through to stop.
        EXPECT_EQ(GLYR_OK, api.setParam(GLYR_PARAM_MANNER, manner));
        EXPECT_EQ(GLYR_OK, api.start());
        if (area) {
            EXPECT_EQ(GLYR_OK, api.setArea(area));
        }
        EXPECT_EQ(GLYR_OK, api.process(points.data(), static_cast<int>(points.size())));
        unsigned char out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(GLYR_OK, api.update(4, out));
        uint16_t buffer[1024] = {};
        // n is the number of units written, counting the zero after each candidate.
        const int n = api.results(buffer, 1024, out, 0);
        EXPECT_GE(n, 0);
        EXPECT_EQ(GLYR_OK, api.stop(0));
        // A negative return, already reported by EXPECT_GE, yields no candidates.
        return glyrtest::candidates(buffer, n < 0 ? 0 : n);
    }

    Api api;
};

struct CharCase {
    const char* name;
    const std::vector<StrokeSpec>* strokes;
    const char* expected;
    double scale;  // the panel's pixels are not the model's units
    int dx, dy;
};

// Lets gtest name a case by its name in messages instead of dumping its bytes.
void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

class CharRecognitionTest : public GlyphkitTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(CharRecognitionTest, FirstCandidateWithWritingArea) {
    ready();
    const CharCase& c = GetParam();
    // The area is the 1000-unit square, scaled and moved like the ink. For shi_small that is (40,
    // 70) to (340, 370).
    const Glyr_RECT area{c.dx, c.dy, c.dx + static_cast<int>(1000 * c.scale),
                         c.dy + static_cast<int>(1000 * c.scale)};
    const std::vector<std::string> got =
        recognise(GLYR_MANNER_CHAR, &area, glyrtest::ink(*c.strokes, c.scale, c.dx, c.dy));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(c.expected, got.front());
    EXPECT_LE(got.size(), 10u);
}

// The same cases with no area, so the library takes the box from the ink alone.
TEST_P(CharRecognitionTest, FirstCandidateWithAreaFromInk) {
    ready();
    const CharCase& c = GetParam();
    const std::vector<std::string> got =
        recognise(GLYR_MANNER_CHAR, nullptr, glyrtest::ink(*c.strokes, c.scale, c.dx, c.dy));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(c.expected, got.front());
}

const CharCase CHAR_CASES[] = {
    {"yi", &YI, "一", 1.0, 0, 0},
    {"shi", &SHI, "十", 1.0, 0, 0},
    {"ren", &REN, "人", 1.0, 0, 0},
    {"kou", &KOU, "口", 1.0, 0, 0},
    {"er", &ER, "二", 1.0, 0, 0},
    {"shi_small", &SHI, "十", 0.3, 40, 70},
    {"kou_small", &KOU, "口", 0.25, 300, 10},
    {"mu", &MU, "木", 1.0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Chars, CharRecognitionTest, ::testing::ValuesIn(CHAR_CASES),
                         [](const ::testing::TestParamInfo<CharCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(GlyphkitTest, LineMannerSplitsCharactersAtGaps) {
    ready();
    // 十 then 口 then 木, 200 units high, side by side in a band.
    std::vector<Glyr_POINT_T> points = glyrtest::ink(SHI, 0.2, 0, 0, 10);
    for (auto& more : {glyrtest::ink(KOU, 0.2, 220, 0, 10), glyrtest::ink(MU, 0.2, 440, 0, 10)})
        points.insert(points.end(), more.begin(), more.end());
    const Glyr_RECT band{0, 0, 1000, 200};
    const std::vector<std::string> got = recognise(GLYR_MANNER_LINE, &band, points);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("十口木", got.front());
    // rfind with position 0 returns 0 only when the string begins with 十口.
    for (const std::string& c : got)
        EXPECT_EQ(0u, c.rfind("十口", 0)) << c;  // alternatives of the last character
}

TEST_F(GlyphkitTest, SessionKeepsPointsFedInSeveralCalls) {
    ready();
    ASSERT_EQ(GLYR_OK, api.start());
    const Glyr_RECT area{0, 0, 1000, 1000};
    ASSERT_EQ(GLYR_OK, api.setArea(&area));
    // Each single-stroke list ends with its own (-1, -1), so the two process calls together feed
    // one complete character.
    const std::vector<Glyr_POINT_T> first = glyrtest::ink({SHI[0]});
    const std::vector<Glyr_POINT_T> second = glyrtest::ink({SHI[1]});
    ASSERT_EQ(GLYR_OK, api.process(first.data(), static_cast<int>(first.size())));
    ASSERT_EQ(GLYR_OK, api.process(second.data(), static_cast<int>(second.size())));
    ASSERT_EQ(GLYR_OK, api.update(4, nullptr));
    uint16_t buffer[64] = {};
    const int n = api.results(buffer, 64, nullptr, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ("十", glyrtest::candidates(buffer, n).front());
    // A new session starts without the old strokes.
    ASSERT_EQ(GLYR_OK, api.start());
    ASSERT_EQ(GLYR_OK, api.update(4, nullptr));
    // Zero units written means no candidate at all.
    EXPECT_EQ(0, api.results(buffer, 64, nullptr, 0));
    EXPECT_EQ(GLYR_OK, api.stop(0));
}

TEST_F(GlyphkitTest, BufferHoldsOnlyWholeZeroEndedCandidates) {
    ready();
    ASSERT_EQ(GLYR_OK, api.start());
    const std::vector<Glyr_POINT_T> points = glyrtest::ink(KOU);
    ASSERT_EQ(GLYR_OK, api.process(points.data(), static_cast<int>(points.size())));
    ASSERT_EQ(GLYR_OK, api.update(4, nullptr));
    uint16_t big[1024] = {};
    const int all = api.results(big, 1024, nullptr, 0);
    ASSERT_EQ(20, all);  // ten one-unit candidates, each ended by a zero
    // The odd positions hold the zero that ends each one-unit candidate.
    for (int i = 1; i < all; i += 2) EXPECT_EQ(0, big[i]);
    uint16_t small[5] = {7, 7, 7, 7, 7};
    // Five units fit two candidates of two units each, so four are written and reported.
    EXPECT_EQ(4, api.results(small, 5, nullptr, 0));
    EXPECT_EQ(big[0], small[0]);
    EXPECT_EQ(0, small[3]);
    EXPECT_EQ(7, small[4]);  // untouched: a third candidate would not fit whole
    EXPECT_EQ(GLYR_OK, api.stop(0));
}

TEST_F(GlyphkitTest, CandidateCountFollowsParameter) {
    ready();
    // The candidates parameter is set between init and the session and decides how many come back:
    // three here.
    ASSERT_EQ(GLYR_OK, api.setParam(GLYR_PARAM_CANDIDATES, 3));
    EXPECT_EQ(3u, recognise(GLYR_MANNER_CHAR, nullptr, glyrtest::ink(SHI)).size());
}

TEST_F(GlyphkitTest, CallsBeforeInitAreRefused) {
    // Glyr_Init is never called in this test; the library is only bound.
    const Glyr_POINT_T p{1, 1};
    const Glyr_RECT r{0, 0, 10, 10};
    uint16_t buffer[4] = {9, 9, 9, 9};
    GLYR_FST_PARAM fst{};
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.loadFst(&fst));
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.setParam(2, 4096));
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.setArea(&r));
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.start());
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.process(&p, 1));
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.update(4, nullptr));
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.results(buffer, 4, nullptr, 0));
    // Even when refused, results clears the first unit, so the buffer reads as holding no
    // candidate.
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.stop(0));
    // unloadFst reports that nothing is loaded, not that the library is uninitialised.
    EXPECT_EQ(GLYR_ERROR_NOT_LOADED, api.unloadFst());
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.exit());
}

struct ModelCase {
    const char* name;
    const void* bytes;
    uint64_t length;
    int expected;
};

TEST_F(GlyphkitTest, InitRejectsWhatIsNoModel) {
    // The 64-byte array is zero-padded after its text, so sizeof junk passes all 64 bytes.
    static const char junk[64] = "this is not a recognition model";
    const ModelCase cases[] = {
        {"null", nullptr, 100, GLYR_ERROR_INVALID_ARG},
        {"empty", junk, 0, GLYR_ERROR_INVALID_ARG},
        {"short", junk, 3, GLYR_ERROR_BAD_MODEL},
        {"junk", junk, sizeof junk, GLYR_ERROR_BAD_MODEL},
        {"truncated model", model().data(), model().size() / 2, GLYR_ERROR_BAD_MODEL},
    };
    // A null pointer and a zero length are refused as bad arguments, while 3 bytes pass those
    // checks and fail as a model. After all the cases, the start check confirms that none of them
    // left the library initialised.
    for (const ModelCase& c : cases) EXPECT_EQ(c.expected, api.init(c.bytes, c.length)) << c.name;
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.start());
    // A good model after bad ones is taken.
    EXPECT_EQ(GLYR_OK, api.init(model().data(), model().size()));
    EXPECT_EQ(GLYR_OK, api.exit());
}

TEST_F(GlyphkitTest, BadArgumentsAreRefused) {
    ready();
    const Glyr_POINT_T p{1, 1};
    // flat has zero height yet is accepted below, while inverted, whose left lies beyond its
    // right, is refused.
    const Glyr_RECT flat{0, 10, 100, 10};
    const Glyr_RECT inverted{100, 0, 0, 100};
    const Glyr_RECT huge{0, 0, 65535, 100};  // beyond what 16-bit points can reach
    const Glyr_RECT good{0, 0, 100, 100};
    uint16_t buffer[4];
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.loadFst(nullptr));
    GLYR_FST_PARAM missing{};
    missing.n_main_dict = 5;  // a length without its bytes
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.loadFst(&missing));
    // Ids -1 and 6, and candidate counts of 0 and GLYR_MAX_CANDIDATES + 1, are each expected to be
    // refused.
    const int params[][2] = {
        {-1, 0}, {6, 0}, {GLYR_PARAM_CANDIDATES, 0}, {GLYR_PARAM_CANDIDATES, GLYR_MAX_CANDIDATES + 1}};
    for (const auto& q : params)
        EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.setParam(q[0], q[1])) << q[0] << "=" << q[1];
    // Without a session.
    EXPECT_EQ(GLYR_ERROR_NO_SESSION, api.setArea(&good));
    EXPECT_EQ(GLYR_ERROR_NO_SESSION, api.process(&p, 1));
    EXPECT_EQ(GLYR_ERROR_NO_SESSION, api.update(4, nullptr));
    EXPECT_EQ(GLYR_ERROR_NO_SESSION, api.results(buffer, 4, nullptr, 0));
    EXPECT_EQ(GLYR_ERROR_NO_SESSION, api.stop(0));
    // Within one.
    ASSERT_EQ(GLYR_OK, api.start());
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.setArea(nullptr));
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.setArea(&inverted));
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.setArea(&huge));
    EXPECT_EQ(GLYR_OK, api.setArea(&flat));
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.process(nullptr, 1));
    // A count of zero or less is refused, as is a null point array.
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.process(&p, 0));
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.process(&p, -3));
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.results(nullptr, 4, nullptr, 0));
    EXPECT_EQ(GLYR_ERROR_INVALID_ARG, api.results(buffer, 0, nullptr, 0));
    // Only stroke ends: nothing to recognise, no candidate.
    const Glyr_POINT_T ends[] = {{-1, -1}, {-1, -1}};
    // Two stroke ends with no points between them make no stroke, so update finds nothing and
    // results writes zero units.
    EXPECT_EQ(GLYR_OK, api.process(ends, 2));
    EXPECT_EQ(GLYR_OK, api.update(4, nullptr));
    EXPECT_EQ(0, api.results(buffer, 4, nullptr, 0));
    EXPECT_EQ(GLYR_OK, api.stop(0));
}

// unloadFst and exit each succeed once. A second call reports that the step was already undone,
// and after exit a session cannot start.
TEST_F(GlyphkitTest, ReleaseOrder) {
    ready();
    EXPECT_EQ(GLYR_OK, api.unloadFst());
    EXPECT_EQ(GLYR_ERROR_NOT_LOADED, api.unloadFst());
    EXPECT_EQ(GLYR_OK, api.exit());
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.exit());
    EXPECT_EQ(GLYR_ERROR_NOT_INITIALIZED, api.start());
}

}  // namespace
