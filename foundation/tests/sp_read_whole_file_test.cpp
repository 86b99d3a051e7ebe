// The one whole-file read: bytes as they are, or the errno and nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
