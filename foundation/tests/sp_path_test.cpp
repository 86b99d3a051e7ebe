// Path normalising and joining, directory trees and creation, path name parts and
// the location of the running executable.
#include "sp_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sp_exe_path.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;

// Runs each test inside a fresh folder holding "dir/" and "file".
class SpPath : public ::testing::Test {
protected:
    // SetUp moves the whole process into the fresh folder, so the relative names used later
    // ("dir", "file", "missing", "single") resolve there. The umask of 022 is what the 0755 mode
    // check in CreateDirectory relies on.
    void SetUp() override {
        ASSERT_FALSE(tmp_.path().empty());
        ASSERT_EQ(0, ::chdir(tmp_.path().c_str()));
        ASSERT_EQ(0, ::mkdir("dir", 0755));
        testsupport::writeFile("file", "x");
        ::umask(022);
    }
    // Owns the temporary folder; tests build absolute paths from its path().
    TempDir tmp_;
};

// One normalising case: the input, the separator to write, and the expected text.
struct NormCase {
    const char* in;
    char split;
    const char* out;
};

// Both slash kinds collapse to the chosen separator. A leading pair is kept and a leading triple
// becomes a pair. A "\\\\" prefix is left alone. "dir", "file" and "missing" differ only in what
// is on disk, so only the existing directory gains a separator.
const NormCase kNormCases[] = {
    {"a//b\\\\c", '/', "a/b/c"},
    {"a/b", '\\', "a\\b"},
    {"//server/x", '/', "//server/x"},  // a path may begin with two separators
    {"///x", '/', "//x"},
    {"\\\\host\\a//b", '/', "\\\\host/a/b"},  // the network prefix is left alone
    {"dir", '/', "dir/"},                     // an existing directory gains its separator
    {"dir\\", '/', "dir/"},
    {"file", '/', "file"},
    {"missing", '/', "missing"},
    {"", '/', ""},
};

TEST_F(SpPath, Normalize) {
    for (const auto& c : kNormCases) {
        char buf[64];
        std::strcpy(buf, c.in);
        // The returned length leaves out a leading "\\\\" prefix. For "\\\\host/a/b" (10 bytes) it
        // is 8.
        int len = sp::normalize_path(buf, c.split);
        EXPECT_STREQ(c.out, buf) << c.in;
        size_t prefix = std::strncmp(c.out, "\\\\", 2) == 0 ? 2 : 0;
        EXPECT_EQ(static_cast<int>(std::strlen(c.out) - prefix), len);
        // The form taking const text must return the same result as the in-place form.
        EXPECT_EQ(c.out, sp::normalize_path(c.in, c.split));
    }
}

// buf is filled with 'Z' after its terminator. With size 5, "dir/" plus its terminator fits
// exactly, so the result is 4 and no 'Z' byte is touched.
TEST_F(SpPath, NormalizeNeverWritesPastTheBuffer) {
    char buf[8] = "dir";  // room for "dir/" only with the terminator
    std::memset(buf + 4, 'Z', 4);
    EXPECT_EQ(4, sp::normalize_path(buf, 5, '/'));
    EXPECT_STREQ("dir/", buf);
    char tight[4] = "dir";
    // tight is exactly 4 bytes, so the form without a size has no room for the separator and
    // returns the text unchanged.
    EXPECT_EQ(3, sp::normalize_path(tight, '/'));  // no room for the separator
    EXPECT_STREQ("dir", tight);
    EXPECT_EQ(0, sp::normalize_path(static_cast<char*>(nullptr), 10, '/'));
}

// One join case: base path, text to append, separator, and expected result.
struct JoinCase {
    const char* path;
    const char* more;
    char split;
    const char* out;
};

// A trailing separator on the path and a leading one on the appended text merge into one. An empty
// path gives the appended text alone, normalised. "file/x" shows that joining, unlike normalising,
// does not look at the disk.
const JoinCase kJoinCases[] = {
    {"/home/u", ".config/tavrin", '/', "/home/u/.config/tavrin"},
    {"/home/u/", "/name", '/', "/home/u/name"},
    {"", "x//y", '/', "x/y"},
    {"/", "etc", '/', "/etc"},
    {"a\\b", "c/d", '\\', "a\\b\\c\\d"},
    {"dir", "sub", '/', "dir/sub"},
    {"file", "x", '/', "file/x"},
};

TEST_F(SpPath, CatPath) {
    for (const auto& c : kJoinCases) {
        char buf[sp::max_path];
        std::strcpy(buf, c.path);
        // On success the in-place form returns the buffer it was given.
        EXPECT_EQ(buf, sp::cat_path(buf, c.more, c.split)) << c.path << " + " << c.more;
        EXPECT_STREQ(c.out, buf);
        EXPECT_EQ(c.out, sp::cat_path(c.path, c.more, c.split));
    }
    // A null text to append leaves the buffer as it was and still returns it.
    char buf[sp::max_path] = "keep";
    EXPECT_EQ(buf, sp::cat_path(buf, nullptr, '/'));
    EXPECT_STREQ("keep", buf);
    // A null buffer with size 0 returns null. The string form with a null path returns the
    // appended text alone.
    EXPECT_EQ(nullptr, sp::cat_path(static_cast<char*>(nullptr), 0, "x", '/'));
    EXPECT_EQ("x", sp::cat_path(nullptr, "x", '/'));
}

// Inputs of 260 bytes together are joined; 261 are refused and leave the path as it was.
TEST_F(SpPath, CatPathLengthLimit) {
    // The limit counts the two inputs, not the joined text. 130+130 joins into 261 characters with
    // the separator. 0+260 joins with no separator. 0+261 is refused.
    struct Case {
        size_t path_len;
        size_t more_len;
        bool joined;
    } cases[] = {{130, 130, true}, {130, 131, false}, {1, 259, true}, {0, 260, true}, {0, 261, false}};
    for (const auto& c : cases) {
        std::string path(c.path_len, 'p'), more(c.more_len, 'm');
        // With an empty path no separator is added.
        std::string expect = path.empty() ? more : path + "/" + more;
        // 600 bytes is far above any case, so only the length rule can refuse a join here.
        char buf[600];
        std::strcpy(buf, path.c_str());
        char* got = sp::cat_path(buf, more.c_str(), '/');
        if (c.joined) {
            EXPECT_EQ(buf, got) << c.path_len << "+" << c.more_len;
            EXPECT_EQ(expect, buf);
        } else {
            // A refused join returns null and leaves the buffer unchanged.
            EXPECT_EQ(nullptr, got) << c.path_len << "+" << c.more_len;
            EXPECT_EQ(path, buf);
        }
        // On refusal the string form hands back the path unchanged.
        EXPECT_EQ(c.joined ? expect : path, sp::cat_path(path.c_str(), more.c_str(), '/'));
    }
}

TEST_F(SpPath, CatPathRefusesWhatTheBufferCannotHold) {
    char buf[sp::max_path + 8];
    std::string path(130, 'p');
    std::strcpy(buf, path.c_str());
    // The bytes after the terminator are filled with 'Z' so that any write made before refusing
    // would show at buf[131].
    std::memset(buf + 131, 'Z', sizeof(buf) - 131);
    // 261 bytes would be needed for the joined text and its terminator.
    EXPECT_EQ(nullptr, sp::cat_path(buf, 260, std::string(129, 'm').c_str(), '/'));
    EXPECT_EQ(path, buf);
    EXPECT_EQ('Z', buf[131]);
    EXPECT_EQ(buf, sp::cat_path(buf, 261, std::string(129, 'm').c_str(), '/'));
}

// A path and the list path_to_dir_tree should append for it.
struct TreeCase {
    const char* path;
    sp::str_arr tree;
};

// Each ancestor comes first and the path itself last. A rooted path starts with "" for the root
// and a trailing separator is dropped. A network path starts at "\\\\srv", and a drive path starts
// at "c:\\x", never "c:".
const TreeCase kTreeCases[] = {
    {"/a/b/c", {"", "/a", "/a/b", "/a/b/c"}},
    {"a/b/", {"a", "a/b"}},
    {"a", {"a"}},
    {"\\\\srv\\share\\x", {"\\\\srv", "\\\\srv\\share", "\\\\srv\\share\\x"}},
    {"c:\\x\\y", {"c:\\x", "c:\\x\\y"}},
};

TEST(SpDirTree, Cases) {
    for (const auto& c : kTreeCases) {
        // Prefilled with "old" to prove results are appended, not replacing what is there.
        sp::str_arr tree = {"old"};
        EXPECT_EQ(0, sp::path_to_dir_tree(c.path, tree)) << c.path;
        sp::str_arr expected = {"old"};
        expected.insert(expected.end(), c.tree.begin(), c.tree.end());
        EXPECT_EQ(expected, tree) << c.path;
    }
    sp::str_arr tree;
    // Empty or null input returns -1 and appends nothing.
    EXPECT_EQ(-1, sp::path_to_dir_tree("", tree));
    EXPECT_EQ(-1, sp::path_to_dir_tree(nullptr, tree));
    EXPECT_TRUE(tree.empty());
}

TEST_F(SpPath, CreateDirectory) {
    std::string deep = tmp_.path() + "/x/y/z";
    // With the third argument false a missing parent is not made: -1, and no "/x" is left behind.
    EXPECT_EQ(-1, sp::create_directory(deep.c_str(), false, false));
    EXPECT_FALSE(sp::is_dir_exist((tmp_.path() + "/x").c_str()));

    // With the third argument true each missing level is created, all with mode 0755 under the
    // fixture's umask.
    EXPECT_EQ(0, sp::create_directory(deep.c_str(), false, true));
    for (const char* d : {"/x", "/x/y", "/x/y/z"}) {
        struct stat st;
        ASSERT_EQ(0, ::stat((tmp_.path() + d).c_str(), &st)) << d;
        EXPECT_EQ(0755u, st.st_mode & 0777u) << d;
    }
    // Repeating the call on an existing tree returns 0 when the second argument is false and -1
    // when it is true.
    EXPECT_EQ(0, sp::create_directory(deep.c_str(), false, true));
    EXPECT_EQ(-1, sp::create_directory(deep.c_str(), true, true));

    EXPECT_EQ(0, sp::create_directory("single", false, false));  // one component, relative
    EXPECT_TRUE(sp::is_dir_exist("single"));
    // A file in the way yields the errno value EEXIST rather than -1.
    EXPECT_EQ(EEXIST, sp::create_directory("file/sub", false, true));
    EXPECT_EQ(-1, sp::create_directory("", false, true));
}

// Both the narrow and wide forms are checked. Only "/", a "\\\\" prefix or a drive colon ("c:x")
// count as absolute; a single backslash does not.
TEST_F(SpPath, ExistenceAndAbsolute) {
    EXPECT_TRUE(sp::is_file_exist("file"));
    EXPECT_FALSE(sp::is_file_exist("dir"));
    EXPECT_FALSE(sp::is_file_exist("missing"));
    EXPECT_TRUE(sp::is_dir_exist("dir"));
    EXPECT_FALSE(sp::is_dir_exist("file"));
    EXPECT_TRUE(sp::is_dir_exist(L"dir"));
    EXPECT_TRUE(sp::is_file_exist(L"file"));
    EXPECT_FALSE(sp::is_file_exist(static_cast<const char*>(nullptr)));

    struct Case {
        const char* path;
        bool abs;
    } cases[] = {{"/a", true},   {"\\\\srv\\x", true}, {"c:x", true},
                 {"a/b", false}, {"\\a", false},       {"", false}};
    for (const auto& c : cases) EXPECT_EQ(c.abs, sp::is_abs_path(c.path)) << c.path;
}

// One path and its expected directory part, name, name without extension, and extension.
struct NameCase {
    const char* path_name;
    const char* path;
    const char* name;
    const char* noext;
    const char* ext;
};

// The directory part keeps its trailing separator and is rewritten with the given separator. The
// extension starts at the last '.' anywhere, so "a.b/c" gives ".b/c".
const NameCase kNameCases[] = {
    {"/x/y/file.txt", "/x/y/", "file.txt", "file", ".txt"},
    {"file", "", "file", "file", ""},
    {"C:\\d\\f.tar.gz", "C:/d/", "f.tar.gz", "f.tar", ".gz"},
    {"a.b/c", "a.b/", "c", "c", ".b/c"},  // the extension search spans folders
    {"dir", "dir/", "", "", ""},          // an existing directory has no name part
};

TEST_F(SpPath, NameParts) {
    for (const auto& c : kNameCases) {
        char buf[sp::max_path];
        EXPECT_STREQ(c.path, sp::pathname_to_path(buf, c.path_name, '/')) << c.path_name;
        EXPECT_STREQ(c.name, sp::pathname_to_name(buf, c.path_name)) << c.path_name;
        EXPECT_STREQ(c.noext, sp::pathname_to_noextname(buf, c.path_name)) << c.path_name;
        EXPECT_STREQ(c.ext, sp::pathname_to_extname(buf, c.path_name, false)) << c.path_name;
        EXPECT_EQ(c.path, sp::pathname_to_path(c.path_name, '/'));
        EXPECT_EQ(c.name, sp::pathname_to_name(c.path_name));
        EXPECT_EQ(c.noext, sp::pathname_to_noextname(c.path_name));
        EXPECT_EQ(c.ext, sp::pathname_to_extname(c.path_name, false));
    }
    const char* name = "arch.tar.gz";
    // With a null buffer the result points into the input. In "arch.tar.gz" index 8 is the last
    // '.', giving ".gz". Passing true skips the dot, giving index 9, "gz". With no dot, the true
    // form gives null.
    EXPECT_EQ(name + 8, sp::pathname_to_extname(nullptr, name, false));
    EXPECT_EQ(name + 9, sp::pathname_to_extname(nullptr, name, true));
    EXPECT_EQ(nullptr, sp::pathname_to_extname(nullptr, "noext", true));
    EXPECT_EQ("gz", sp::pathname_to_extname(name, true));

    char same[sp::max_path] = "/p/q/r.txt";
    // The input and output may be the same buffer.
    EXPECT_STREQ("/p/q/", sp::pathname_to_path(same, same, '/'));
    char tiny[4];
    // The output is cut to the 4-byte buffer: three characters and the terminator.
    EXPECT_STREQ("fil", sp::pathname_to_name(tiny, "/a/file"));  // cut to the buffer
}

TEST(SpExePath, RunningExecutable) {
    std::string full = sp::get_bin_pathname();
    ASSERT_FALSE(full.empty());
    EXPECT_EQ('/', full[0]);
    // The name must equal the test binary's own name, so renaming the test target breaks this
    // check.
    EXPECT_EQ("test_sp_path", sp::get_bin_name());
    EXPECT_EQ(full.substr(0, full.rfind('/') + 1), sp::get_bin_path());

    char buf[sp::max_path];
    EXPECT_EQ(full, sp::get_bin_pathname(buf, sp::mod_handle()));
    char small[8];
    ::testing::internal::CaptureStderr();
    // Too small a buffer yields an empty string, not a cut path, and a "readlink failed" message
    // on stderr.
    EXPECT_STREQ("", sp::get_bin_pathname(small));  // too small: empty, never cut
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("readlink failed"));
}

TEST_F(SpPath, FullPathAndInstallPath) {
    // The install path is global state. This expects no earlier test in the process to have set
    // it.
    EXPECT_STREQ("", sp::install_path());
    std::string install = tmp_.path() + "/inst";
    // Setting stores and returns the path; a null argument reads it back unchanged.
    EXPECT_EQ(install, sp::install_path(install.c_str()));
    EXPECT_EQ(install, sp::install_path(nullptr));

    EXPECT_EQ("/abs/x.dat", sp::get_file_full_path("/abs/x.dat", "res"));
    // An absolute path and a relative one that exists in the working folder come back as given.
    // Anything else is looked for under install/res/.
    EXPECT_EQ("file", sp::get_file_full_path("file", "res"));  // exists in the working folder
    EXPECT_EQ(install + "/res/none.dat", sp::get_file_full_path("none.dat", "res"));
    char buf[sp::max_path];
    EXPECT_STREQ((install + "/res/none.dat").c_str(), sp::get_file_full_path(buf, "none.dat", "res"));

    std::string long_install(300, 'i');
    sp::install_path(long_install.c_str());
    // A 300-byte install path is stored cut to 259 bytes. Joining it with "res" then breaks the
    // length rule, so the bare name comes back.
    EXPECT_EQ(std::string(259, 'i'), sp::install_path());
    EXPECT_EQ("none.dat", sp::get_file_full_path("none.dat", "res"));  // join refused: bare name
}

TEST_F(SpPath, ParentPath) {
    struct Case {
        const char* path;
        const char* parent;
    } cases[] = {{"/a/b/c.txt", "/a/"}, {"/a/b/", "/a/"}, {"/a", "/a"}, {"file", "file"}, {"dir", "dir/"}};
    for (const auto& c : cases) EXPECT_EQ(c.parent, sp::parent_path(c.path)) << c.path;
    std::string bin = sp::get_bin_path();
    // bin ends with '/', so searching from size-2 finds the separator before the last folder. For
    // example "/opt/t/bin/" searched from index 9 finds 6, giving "/opt/t/".
    std::string up = bin.substr(0, bin.rfind('/', bin.size() - 2) + 1);
    EXPECT_EQ(up, sp::parent_path(nullptr));
    EXPECT_EQ(up, sp::parent_path("."));
}

}  // namespace
