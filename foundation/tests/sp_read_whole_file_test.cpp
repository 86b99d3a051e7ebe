// The one whole-file read: bytes as they are, or the errno and nothing; and
// its bounded form for files others may have put in place; both piece by piece.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "sp_file.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;

struct ReadCase {
    const char* what;
    const char* name;     // below the temporary folder
    std::string content;  // written first unless the name is a folder or missing
    int expected;
};

TEST(SpReadWholeFile, Cases) {
    const ReadCase cases[] = {
        {"text", "t", "line one\nline two", 0},
        {"binary with zero bytes", "b", std::string("a\0b\r\n\xff", 6), 0},
        {"empty", "e", "", 0},
        {"larger than one read", "l", std::string(20000, 'q'), 0},
        {"missing", "none", "", ENOENT},
        {"a folder", "dir", "", EISDIR},
    };
    for (const ReadCase& c : cases) {
        TempDir tmp;
        const std::string path = tmp.file(c.name);
        if (c.expected == 0) testsupport::writeFile(path, c.content);
        if (c.expected == EISDIR) ::mkdir(path.c_str(), 0755);
        std::string data = "stale";
        EXPECT_EQ(c.expected, sp::read_whole_file(path.c_str(), data)) << c.what;
        EXPECT_EQ(c.expected == 0 ? c.content : std::string(), data) << c.what;
    }
    std::string data = "stale";
    EXPECT_EQ(EINVAL, sp::read_whole_file(nullptr, data));
    EXPECT_TRUE(data.empty());
}

TEST(SpReadWholeFile, ReadsFilesWithoutASize) {
    std::string data;
    ASSERT_EQ(0, sp::read_whole_file("/proc/self/status", data));
    EXPECT_NE(std::string::npos, data.find("Pid:"));
}

// A long read tells the caller of each piece it takes in (what waits for it
// sees it go on), and ends, with nothing read, when the caller says so.
TEST(SpReadWholeFile, TellsEachPieceAndEndsWhenAsked) {
    TempDir tmp;
    const std::string path = tmp.file("three pieces");
    const std::string content(2 * 8192 + 100, 'p');
    testsupport::writeFile(path, content);
    const struct {
        const char* what;
        bool regular;
        int endAt;  // the piece after which the caller says no more; 0: never
        int expected;
        int told;
    } cases[] = {
        {"whole file, read to the end", false, 0, 0, 3},
        {"whole file, ended after the second piece", false, 2, ECANCELED, 2},
        {"regular file, read to the end", true, 0, 0, 3},
        {"regular file, ended after the first piece", true, 1, ECANCELED, 1},
    };
    for (const auto& c : cases) {
        int told = 0;
        const sp::read_goes_on goesOn = [&] { return ++told != c.endAt; };
        std::string data = "stale";
        const int rc = c.regular ? sp::read_regular_file(path.c_str(), content.size(), true, data, goesOn)
                                 : sp::read_whole_file(path.c_str(), data, goesOn);
        EXPECT_EQ(c.expected, rc) << c.what;
        EXPECT_EQ(c.told, told) << c.what;
        EXPECT_EQ(c.expected == 0 ? content : std::string(), data) << c.what;
    }
}

struct RegularCase {
    const char* what;
    const char* make;  // "file", "sparse" (a hole past the bound), "fifo", "dir", "link", "missing"
    size_t bytes;      // the file's size
    bool noFollow;
    int expected;
};

void PrintTo(const RegularCase& c, std::ostream* os) { *os << c.what; }

class SpReadRegularFile : public ::testing::TestWithParam<RegularCase> {};

constexpr size_t kBound = 4096;

// None of these waits: a FIFO without a writer is refused before it is opened.
TEST_P(SpReadRegularFile, ReadsOnlyRegularFilesWithinTheBound) {
    const RegularCase& c = GetParam();
    TempDir tmp;
    const std::string path = tmp.file("f");
    const std::string make = c.make;
    const std::string content(make == "sparse" ? 0 : c.bytes, 'r');
    if (make == "file") testsupport::writeFile(path, content);
    if (make == "sparse") {
        testsupport::writeFile(path, "");
        ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(c.bytes)));
    }
    if (make == "fifo") ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    if (make == "dir") ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    if (make == "link") {
        testsupport::writeFile(tmp.file("target"), content);
        ASSERT_EQ(0, symlink(tmp.file("target").c_str(), path.c_str()));
    }
    std::string data = "stale";
    EXPECT_EQ(c.expected, sp::read_regular_file(path.c_str(), kBound, c.noFollow, data));
    EXPECT_EQ(c.expected == 0 ? content : std::string(), data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpReadRegularFile,
    ::testing::Values(RegularCase{"empty", "file", 0, true, 0},
                      RegularCase{"atTheBound", "file", kBound, true, 0},
                      RegularCase{"aboveTheBound", "file", kBound + 1, true, EFBIG},
                      RegularCase{"sparseFarAboveTheBound", "sparse", size_t(1) << 31, true, EFBIG},
                      RegularCase{"fifoWithoutWriter", "fifo", 0, true, EINVAL},
                      RegularCase{"folder", "dir", 0, true, EINVAL},
                      RegularCase{"linkRefused", "link", 10, true, ELOOP},
                      RegularCase{"linkFollowed", "link", 10, false, 0},
                      RegularCase{"missing", "missing", 0, true, ENOENT}),
    [](const ::testing::TestParamInfo<RegularCase>& info) { return std::string(info.param.what); });

TEST(SpReadRegularFileDevices, AreRefused) {
    std::string data;
    EXPECT_EQ(EINVAL, sp::read_regular_file("/dev/zero", kBound, false, data));
    EXPECT_EQ(EINVAL, sp::read_regular_file("/dev/null", kBound, false, data));
    EXPECT_EQ(EINVAL, sp::read_regular_file(nullptr, kBound, false, data));
    EXPECT_TRUE(data.empty());
}

}  // namespace
