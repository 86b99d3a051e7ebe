/*
 * Exercises IniFile through real files in a scratch folder: each test writes text, loads it, then
 * checks return codes, exact error messages, looked-up values and the bytes that Save or SaveAs
 * write. Most groups are parameterised gtest suites, and a shared helper turns each case's name
 * into its test name. Their case structs carry the input text and the expected code or output. The
 * tests pin the parser's rules for headers, keys, comments and blank lines, the typed getters and
 * setters, and the refusal of text that would not read back. They also check that failed saves
 * leave the old file whole. A last test round-trips a file written by a separate QSettings helper
 * program and compares that program's reading of both files.
 */
#include "inifile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

using inifile::IniFile;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Gives the case's own name to gtest's name generator, so results show names such as EmptyBrackets
// instead of an index.
std::string caseName(const char* name) { return name; }

// Loads text through a real file, as every caller does.
int loadText(IniFile& ini, const TempDir& dir, const std::string& text) {
    // Every load goes to the same file name, so a second loadText in one TempDir overwrites the
    // earlier text; SectionLookupFollowsEveryChange relies on this when it reloads.
    const std::string path = dir.file("in.ini");
    writeFile(path, text);
    return ini.Load(path);
}

// Lists a folder's names without . and ..; an unopenable folder gives an empty list. Failed-save
// tests use it to show that no temporary or partial file is left.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// ---- load errors -----------------------------------------------------------

struct LoadErrorCase {
    const char* name;
    const char* text;
    // Return code of Load: the cases show 2 for an unclosed header, 3 for an empty name, 4 for a
    // repeated name and 5 for a line that cannot be parsed.
    int code;
    const char* message;
    const char* keptSection;  // a section read before the rejected line, or null
};

class IniLoadErrorTest : public ::testing::TestWithParam<LoadErrorCase> {};

TEST_P(IniLoadErrorTest, GivesCodeAndExactMessage) {
    const LoadErrorCase& c = GetParam();
    TempDir dir;
    IniFile ini;
    EXPECT_EQ(loadText(ini, dir, c.text), c.code);
    EXPECT_EQ(ini.GetErrMsg(), c.message);
    // A kept section shows that lines read before the rejected one stay in the document; the empty
    // name in LineWithoutEquals checks the anonymous section, where keys before any header go.
    if (c.keptSection) {
        EXPECT_TRUE(ini.HasKey(c.keptSection, "k"));
    }
}

// Each message is the reason followed directly by the offending text. "section " + name + "already
// exist" gives "section aalready exist" for [ a ], and "section already exist" for [   ], whose
// trimmed empty name meets the anonymous section that loading already made. Text from # on is cut
// first, so "just text # right" is reported as "just text" and "[ab#c]" loses its ]. A semicolon
// is not a comment sign, and a byte order mark is not skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLoadErrorTest,
    ::testing::Values(
        LoadErrorCase{"EmptyBrackets", "[]\n", 3, "section name is empty", nullptr},
        LoadErrorCase{"BlankName", "[   ]\n", 4, "section already exist", nullptr},
        LoadErrorCase{"NoClosingBracket", "[abc\n", 2, "no matched ] found", nullptr},
        LoadErrorCase{"CommentBeforeBracket", "[ab#c]\n", 2, "no matched ] found", nullptr},
        LoadErrorCase{"RepeatedHeader", "[a]\nk=1\n[b]\n[ a ] tail\n", 4, "section aalready exist", "a"},
        LoadErrorCase{"SemicolonIsNoComment", "[a]\nk=1\n; note\n", 5, "parse line failed:; note", "a"},
        LoadErrorCase{"LineWithoutEquals", "k=1\njust text # right\n", 5, "parse line failed:just text", ""},
        LoadErrorCase{"ByteOrderMark", "\xEF\xBB\xBF[a]\n", 5, "parse line failed:\xEF\xBB\xBF[a]", nullptr}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& i) { return caseName(i.param.name); });

// A missing file and a folder both fail with 6. The message is "open" joined to the path with no
// space, and the document has no sections, not even the anonymous one.
TEST(IniLoad, UnopenablePathsGiveCode6AndEmptyDocument) {
    TempDir dir;
    const std::string paths[] = {dir.file("missing.ini"), dir.path()};
    for (const std::string& path : paths) {
        IniFile ini;
        EXPECT_EQ(ini.Load(path), 6) << path;
        EXPECT_EQ(ini.GetErrMsg(), "open" + path + " file failed");
        EXPECT_EQ(ini.GetSectionNum(), 0);
    }
}

TEST(IniLoad, FailedOpenThenSaveCreatesTheFile) {
    TempDir dir;
    IniFile ini;
    const std::string path = dir.file("new.ini");
    // Load keeps the path even when opening fails, so the later Save writes there and creates the
    // file.
    ASSERT_EQ(ini.Load(path), 6);
    ASSERT_EQ(ini.SetIntValue("common", "enzh", 1), 0);
    ASSERT_EQ(ini.Save(), 0);
    EXPECT_EQ(readFile(path), "[common]\nenzh=1\n");
}

// ---- lookup and change errors ---------------------------------------------------

struct LookupErrorCase {
    const char* name;
    // Runs one call on a document loaded from "[a]\nk=v\n" and returns that call's code.
    std::function<int(IniFile&)> call;
    int code;
    const char* message;
};

class IniLookupErrorTest : public ::testing::TestWithParam<LookupErrorCase> {};

TEST_P(IniLookupErrorTest, GivesCodeAndExactMessage) {
    const LookupErrorCase& c = GetParam();
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, "[a]\nk=v\n"), 0);
    EXPECT_EQ(c.call(ini), c.code);
    EXPECT_EQ(ini.GetErrMsg(), c.message);
}

// The lambdas capture nothing, so their output arguments live here at namespace scope; their
// contents are never checked.
std::string scratch;
std::vector<std::string> scratchList;

// A missing section gives 9 and a missing key gives 8. The getters write "not find ...", while the
// comment setters write "Not find ..." with a capital N, so messages are compared exactly. Section
// names match case-sensitively, so "A" does not find "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookupErrorTest,
    ::testing::Values(
        LookupErrorCase{"GetMissingSection", [](IniFile& f) { return f.GetStringValue("x", "k", &scratch); },
                        9, "not find the section x"},
        LookupErrorCase{"GetMissingKey", [](IniFile& f) { return f.GetStringValue("a", "y", &scratch); }, 8,
                        "not find the key y"},
        LookupErrorCase{"SectionNamesAreCaseSensitive",
                        [](IniFile& f) { return f.GetStringValue("A", "k", &scratch); }, 9,
                        "not find the section A"},
        LookupErrorCase{"CommentMissingKey", [](IniFile& f) { return f.GetComment("a", "y", &scratch); }, 8,
                        "not find the key y"},
        LookupErrorCase{"RightCommentMissingSection",
                        [](IniFile& f) { return f.GetRightComment("x", "k", &scratch); }, 9,
                        "not find the section x"},
        LookupErrorCase{"ValuesMissingKey", [](IniFile& f) { return f.GetValues("a", "y", &scratchList); }, 8,
                        "not find the key y"},
        LookupErrorCase{"SetCommentMissingSection", [](IniFile& f) { return f.SetComment("x", "k", "#c\n"); },
                        9, "Not find the section x"},
        LookupErrorCase{"SetRightCommentMissingSection",
                        [](IniFile& f) { return f.SetRightComment("x", "k", "c"); }, 9,
                        "Not find the section x"},
        LookupErrorCase{"SetCommentMissingKey", [](IniFile& f) { return f.SetComment("a", "y", "#c\n"); }, 8,
                        "not find the key y"}),
    [](const ::testing::TestParamInfo<LookupErrorCase>& i) { return caseName(i.param.name); });

// A failed lookup leaves the output string untouched. A later successful lookup does not clear the
// message, so GetErrMsg reports the last failure, not the result of the last call.
TEST(IniLookup, SuccessLeavesErrorMessageUnchanged) {
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, "[a]\nk=v\n"), 0);
    std::string v = "untouched";
    EXPECT_EQ(ini.GetStringValue("a", "missing", &v), 8);
    EXPECT_EQ(v, "untouched");
    EXPECT_EQ(ini.GetStringValue("a", "k", &v), 0);
    EXPECT_EQ(v, "v");
    EXPECT_EQ(ini.GetErrMsg(), "not find the key missing");
}

// ---- how lines are read -----------------------------------------------------------

struct ParseCase {
    // Names the entry to look up after loading. Its expected right comment is the text after #,
    // trimmed of blanks, or empty.
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* value;
    const char* rightComment;
};

class IniParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IniParseTest, ReadsValueAndRightComment) {
    const ParseCase& c = GetParam();
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, c.text), 0) << ini.GetErrMsg();
    std::string value, right;
    ASSERT_EQ(ini.GetStringValue(c.section, c.key, &value), 0) << ini.GetErrMsg();
    EXPECT_EQ(value, c.value);
    ASSERT_EQ(ini.GetRightComment(c.section, c.key, &right), 0);
    EXPECT_EQ(right, c.rightComment);
}

// Lines split at the first =, so "k = a=b" keeps "a=b", and a leading = gives the empty key.
// Quotes, semicolons and backslash escapes stay in the value as raw text. Only ASCII blanks and \r
// are trimmed, so the multi-byte blank characters survive. Keys above any header fall into section
// "", text after ] on a header is ignored, and GetStringValue returns the first of repeated keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniParseTest,
    ::testing::Values(ParseCase{"TwoEquals", "[s]\nk = a=b\n", "s", "k", "a=b", ""},
                      ParseCase{"LeadingEquals", "[s]\n=v\n", "s", "", "v", ""},
                      ParseCase{"TrailingEquals", "[s]\nk=\n", "s", "k", "", ""},
                      ParseCase{"RightComment", "[s]\nk = v  #  note here \n", "s", "k", "v", "note here"},
                      ParseCase{"HashAtLineEnd", "[s]\nk=v#\n", "s", "k", "v", ""},
                      ParseCase{"QuotesAndEscapesKept", "[s]\nk=\"a;b\" \\x4e2d\n", "s", "k",
                                "\"a;b\" \\x4e2d", ""},
                      ParseCase{"CrLf", "[s]\r\nk=v\r\n", "s", "k", "v", ""},
                      ParseCase{"NoFinalLineFeed", "[s]\nk=last", "s", "k", "last", ""},
                      ParseCase{"KeysBeforeHeader", "top=1\n[s]\nk=v\n", "", "top", "1", ""},
                      ParseCase{"TextAfterBracketIgnored", "[s] junk\nk=v\n", "s", "k", "v", ""},
                      ParseCase{"UnicodeBlankNotTrimmed", "[s]\nk=\xE3\x80\x80v\xC2\xA0\n", "s", "k",
                                "\xE3\x80\x80v\xC2\xA0", ""},
                      ParseCase{"FirstOfRepeatedKeys", "[s]\nk=1\nk=2\n", "s", "k", "1", ""}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return caseName(i.param.name); });

TEST(IniParse, CommentsAttachToTheEntryBelow) {
    TempDir dir;
    IniFile ini;
    // Comment lines and blank lines gather until the next header or key and become its comment.
    // Each comment line is trimmed and ends in \n, and a blank line adds "\n". So "# top" plus the
    // blank gives a "# top\n\n", the indented line gives k "# about k\n", and the blank after k=1
    // gives b "\n".
    ASSERT_EQ(loadText(ini, dir, "# top\n\n[a] # on header\n  # about k  \nk=1\n\n[b]\n"), 0);
    std::string c;
    ASSERT_EQ(ini.GetComment("a", "", &c), 0);
    EXPECT_EQ(c, "# top\n\n");
    ASSERT_EQ(ini.GetRightComment("a", "", &c), 0);
    EXPECT_EQ(c, "on header");
    ASSERT_EQ(ini.GetComment("a", "k", &c), 0);
    EXPECT_EQ(c, "# about k\n");
    ASSERT_EQ(ini.GetComment("b", "", &c), 0);
    EXPECT_EQ(c, "\n");

    // GetSections appends to what the vector holds and returns its new size: one kept name plus
    // three sections gives 4. GetSectionNum counts only the 3 sections, the anonymous one
    // included.
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(ini.GetSections(&names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "", "a", "b"}));
    EXPECT_EQ(ini.GetSectionNum(), 3);
}

TEST(IniParse, GetValuesReturnsEveryRepeatInOrder) {
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, "[s]\nk=1\nx=0\nk=2\n"), 0);
    // GetValues clears the list first, then adds each value of k in file order, skipping other
    // keys in between.
    std::vector<std::string> values{"stale"};
    ASSERT_EQ(ini.GetValues("s", "k", &values), 0);
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2"}));
}

// ---- typed getters ------------------------------------------------------------------

struct BoolCase {
    const char* value;
    // False when the word is not recognised, so the variable keeps whatever it held.
    bool changes;
    bool expected;
};

class IniBoolTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IniBoolTest, ReadsOnlyTheKnownWords) {
    const BoolCase& c = GetParam();
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, std::string("[s]\nk=") + c.value + "\n"), 0);
    // Starting from both values tells "set to false" apart from "left alone". For "yes", "" and
    // "10" the getter still returns 0 but b keeps its old value. true and false match in any
    // letter case, and 1 and 0 are read too.
    for (bool before : {false, true}) {
        bool b = before;
        EXPECT_EQ(ini.GetBoolValue("s", "k", &b), 0);
        EXPECT_EQ(b, c.changes ? c.expected : before) << "value " << c.value;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniBoolTest,
                         ::testing::Values(BoolCase{"true", true, true}, BoolCase{"tRuE", true, true},
                                           BoolCase{"1", true, true}, BoolCase{"FALSE", true, false},
                                           BoolCase{"0", true, false}, BoolCase{"yes", false, false},
                                           BoolCase{"", false, false}, BoolCase{"10", false, false}));

TEST(IniTyped, NumbersAndDefaults) {
    TempDir dir;
    IniFile ini;
    // The integer and double getters read a leading number and stop at the first other character:
    // "12abc" gives 12, "abc" gives 0 and "2.5x" gives 2.5.
    ASSERT_EQ(loadText(ini, dir, "[s]\nlead=12abc\nletters=abc\nd=2.5x\n"), 0);
    struct {
        const char* key;
        int rc;
        int value;
    } ints[] = {{"lead", 0, 12}, {"letters", 0, 0}, {"missing", 8, 0}};
    // A missing key returns 8 and still sets the output to 0, so the 77 placed before each call
    // never survives.
    for (const auto& c : ints) {
        int v = 77;
        EXPECT_EQ(ini.GetIntValue("s", c.key, &v), c.rc) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    double d = 9;
    EXPECT_EQ(ini.GetDoubleValue("s", "d", &d), 0);
    EXPECT_DOUBLE_EQ(d, 2.5);
    // A missing section returns 9 and likewise zeroes d, replacing the 9 set above.
    EXPECT_EQ(ini.GetDoubleValue("x", "d", &d), 9);
    EXPECT_DOUBLE_EQ(d, 0.0);

    int i = 0;
    // The OrDefault getters store the given default when the section or key is missing; they are
    // called here without checking a result.
    ini.GetIntValueOrDefault("s", "missing", &i, 5);
    EXPECT_EQ(i, 5);
    std::string s;
    ini.GetStringValueOrDefault("x", "k", &s, "dflt");
    EXPECT_EQ(s, "dflt");
    bool b = false;
    ini.GetBoolValueOrDefault("s", "missing", &b, true);
    EXPECT_TRUE(b);
    ini.GetDoubleValueOrDefault("s", "missing", &d, 1.5);
    EXPECT_DOUBLE_EQ(d, 1.5);
}

// ---- changes ------------------------------------------------------------------------

TEST(IniSet, SettersFormatAndPlaceEntries) {
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, "[a]\n# above\nk=old # right\nz=1\n"), 0);
    ini.DeleteSection("");  // so an empty-name set must recreate it at the front
    // Setting an existing key replaces its value in place. Its right comment is written back as "
    // #right" after the trimmed text.
    EXPECT_EQ(ini.SetStringValue("a", "k", "new"), 0);
    // Keys for a section not yet present go to a new section after the others, in the order they
    // are set. Doubles are written with six decimals and bools as true.
    EXPECT_EQ(ini.SetIntValue("b", "i", -3), 0);
    EXPECT_EQ(ini.SetDoubleValue("b", "d", 0.5), 0);
    EXPECT_EQ(ini.SetBoolValue("b", "t", true), 0);
    EXPECT_EQ(ini.SetStringValue("", "top", "1"), 0);
    ASSERT_EQ(ini.SaveAs(dir.file("out.ini")), 0);
    EXPECT_EQ(readFile(dir.file("out.ini")),
              "top=1\n[a]\nk=new #right\nz=1\n[b]\ni=-3\nd=0.500000\nt=true\n");
}

TEST(IniSet, DeleteKeyAndSectionActOnFirstMatch) {
    TempDir dir;
    IniFile ini;
    // The document has k twice in a. DeleteKey removes only the first, leaving "2". Deleting from
    // a missing section, or deleting a missing section, does nothing.
    ASSERT_EQ(loadText(ini, dir, "[a]\nk=1\nk=2\n[b]\nx=1\n"), 0);
    ini.DeleteKey("a", "k");
    ini.DeleteKey("missing", "k");
    ini.DeleteSection("b");
    ini.DeleteSection("missing");
    std::string v;
    EXPECT_EQ(ini.GetStringValue("a", "k", &v), 0);
    EXPECT_EQ(v, "2");
    EXPECT_FALSE(ini.HasSection("b"));
    EXPECT_TRUE(ini.HasSection(""));
    EXPECT_FALSE(ini.HasKey("a", "x"));
    // getSection gives a pointer whose IniItem entries can be walked; counting k there shows one
    // copy remains.
    ASSERT_NE(ini.getSection("a"), nullptr);
    int n = 0;
    for (const inifile::IniItem& item : *ini.getSection("a")) n += item.key == "k";
    EXPECT_EQ(n, 1);
}

// Section look-ups go through an index beside the ordered list: it follows loading
// (a repeated header, however far apart, is still refused), deleting, adding and
// reloading, and the list keeps the file's order.
TEST(IniSet, SectionLookupFollowsEveryChange) {
    TempDir dir;
    IniFile ini;
    std::string text = "top=1\n";
    // 2000 numbered sections plus the anonymous one holding top=1 make 2001, listed in file order
    // with "" first.
    for (int i = 0; i < 2000; ++i) text += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    ASSERT_EQ(loadText(ini, dir, text), 0);
    EXPECT_EQ(ini.GetSectionNum(), 2001);
    std::vector<std::string> names;
    ASSERT_EQ(ini.GetSections(&names), 2001);
    EXPECT_EQ(names.front(), "");
    EXPECT_EQ(names[1], "s0");
    EXPECT_EQ(names.back(), "s1999");
    int v = 0;
    EXPECT_EQ(ini.GetIntValue("s1234", "k", &v), 0);
    EXPECT_EQ(v, 1234);

    // A deleted section is gone from lookups while its neighbour stays. Setting a key in it adds a
    // new section at the end, bringing the count back to 2001.
    ini.DeleteSection("s5");
    EXPECT_FALSE(ini.HasSection("s5"));
    EXPECT_TRUE(ini.HasSection("s6"));
    ASSERT_EQ(ini.SetIntValue("s5", "k", 55), 0);
    ASSERT_EQ(ini.SetIntValue("s6", "k", 66), 0);
    names.clear();
    ASSERT_EQ(ini.GetSections(&names), 2001);
    EXPECT_EQ(names.back(), "s5");  // added again at the end
    EXPECT_EQ(ini.GetSectionNum(), 2001);
    EXPECT_EQ(ini.GetIntValue("s6", "k", &v), 0);
    EXPECT_EQ(v, 66);
    // Recreating the anonymous section puts it first rather than last.
    ini.DeleteSection("");
    ASSERT_EQ(ini.SetIntValue("", "top", 2), 0);
    names.clear();
    ASSERT_EQ(ini.GetSections(&names), 2001);
    EXPECT_EQ(names.front(), "");  // the anonymous section goes first

    // The appended header " s1999 " trims to a name loaded 2000 sections earlier, so the whole
    // load is refused with 4 and the name in the message.
    EXPECT_EQ(loadText(ini, dir, text + "[ s1999 ]\n"), 4);
    EXPECT_EQ(ini.GetErrMsg(), "section s1999already exist");
    // A successful reload replaces the whole document: only "" and other remain, so the count is
    // 2.
    ASSERT_EQ(loadText(ini, dir, "[other]\nk=1\n"), 0);
    EXPECT_FALSE(ini.HasSection("s1"));
    EXPECT_TRUE(ini.HasSection("other"));
    EXPECT_EQ(ini.GetSectionNum(), 2);
}

// Texts that would make the saved file read back differently (or not at all) are
// refused, and the document stays as it was.
struct RefusedSetCase {
    const char* name;
    // Each case passes one section, key and value to SetStringValue on a fresh document.
    const char* section;
    const char* key;
    const char* value;
};

class IniRefusedSetTest : public ::testing::TestWithParam<RefusedSetCase> {};

TEST_P(IniRefusedSetTest, RefusesAndKeepsDocument) {
    const RefusedSetCase& c = GetParam();
    IniFile ini;
    // The refusal returns -1 with some message and happens before anything is added, so the fresh
    // document still has no section at all.
    EXPECT_EQ(ini.SetStringValue(c.section, c.key, c.value), -1);
    EXPECT_FALSE(ini.GetErrMsg().empty());
    EXPECT_EQ(ini.GetSectionNum(), 0);
}

// Refused are line breaks in values or section names, = or # in keys and a key starting with [. In
// section names ], # or only blanks are refused too.
INSTANTIATE_TEST_SUITE_P(Cases, IniRefusedSetTest,
                         ::testing::Values(RefusedSetCase{"LineFeedInValue", "s", "k", "a\nb"},
                                           RefusedSetCase{"CarriageReturnInValue", "s", "k", "a\rb"},
                                           RefusedSetCase{"EqualsInKey", "s", "a=b", "v"},
                                           RefusedSetCase{"HashInKey", "s", "a#b", "v"},
                                           RefusedSetCase{"BracketKey", "s", "[k", "v"},
                                           RefusedSetCase{"BracketInSection", "a]b", "k", "v"},
                                           RefusedSetCase{"HashInSection", "a#b", "k", "v"},
                                           RefusedSetCase{"BlankSection", "  ", "k", "v"},
                                           RefusedSetCase{"LineFeedInSection", "a\nb", "k", "v"}),
                         [](const ::testing::TestParamInfo<RefusedSetCase>& i) {
                             return caseName(i.param.name);
                         });

TEST(IniSet, CommentsThatWouldBreakTheFileAreRefused) {
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, "[a]\nk=1\n"), 0);
    // A comment block may hold only comment lines and blank lines; one plain text line makes
    // SetComment return -1.
    EXPECT_EQ(ini.SetComment("a", "k", "# fine\n\nnot a comment\n"), -1);
    // A right comment must fit on one line, so an embedded line feed makes SetRightComment return
    // -1.
    EXPECT_EQ(ini.SetRightComment("a", "k", "two\nlines"), -1);
    // A section comment without its final line feed must not swallow the header.
    EXPECT_EQ(ini.SetComment("a", "", "# about a"), 0);
    EXPECT_EQ(ini.SetComment("a", "k", "# about k"), 0);
    // On save the missing line feed is added, so "# about a" stands on its own line above [a], and
    // likewise for k.
    ASSERT_EQ(ini.SaveAs(dir.file("out.ini")), 0);
    EXPECT_EQ(readFile(dir.file("out.ini")), "# about a\n[a]\n# about k\nk=1\n");
}

// ---- writing --------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    // Input loaded from a file; saved is the exact text SaveAs must then write.
    const char* text;
    const char* saved;
};

class IniSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(IniSaveTest, WritesNormalisedText) {
    const SaveCase& c = GetParam();
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, c.text), 0) << ini.GetErrMsg();
    ASSERT_EQ(ini.SaveAs(dir.file("out.ini")), 0);
    EXPECT_EQ(readFile(dir.file("out.ini")), c.saved);
}

// Saving writes each entry as key=value without blanks. A right comment becomes " #" plus its
// trimmed text, and an empty one writes nothing. \r\n becomes \n. Comments above a header or key
// are kept, but comments after the last entry belong to no entry and are dropped. An empty file
// saves as an empty file.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniSaveTest,
    ::testing::Values(SaveCase{"SpacingNormalised", "[s]\n  k  =  v  \n", "[s]\nk=v\n"},
                      SaveCase{"HeaderRightComment", "[s]   #  about s\nk=v\n", "[s] #about s\nk=v\n"},
                      SaveCase{"KeyRightComment", "[s]\nk=v#c\nh=x#\n", "[s]\nk=v #c\nh=x\n"},
                      SaveCase{"CommentsBetweenSectionsKept", "[a]\nk=1\n\n  # b follows\n\n[b]\nk=2\n",
                               "[a]\nk=1\n\n# b follows\n\n[b]\nk=2\n"},
                      SaveCase{"TrailingCommentsDropped", "[a]\nk=1\n# bye\n\n", "[a]\nk=1\n"},
                      SaveCase{"CrLfBecomesLf", "# c\r\n[a]\r\nk=1\r\n", "# c\n[a]\nk=1\n"},
                      SaveCase{"AnonymousSection", "# head\ntop=1 # r\n[a]\n", "# head\ntop=1 #r\n[a]\n"},
                      SaveCase{"EmptyFile", "", ""}),
    [](const ::testing::TestParamInfo<SaveCase>& i) { return caseName(i.param.name); });

TEST(IniSave, AnonymousSectionRightCommentOnItsOwnLine) {
    TempDir dir;
    IniFile ini;
    ASSERT_EQ(loadText(ini, dir, "top=1\n"), 0);
    // The anonymous section has no header line, so its right comment is written on a line of its
    // own, " #anon", before its keys.
    ASSERT_EQ(ini.SetRightComment("", "", "anon"), 0);
    ASSERT_EQ(ini.SaveAs(dir.file("out.ini")), 0);
    EXPECT_EQ(readFile(dir.file("out.ini")), " #anon\ntop=1\n");
}

TEST(IniSave, SavedDocumentLoadsBackTheSame) {
    TempDir dir;
    // Covers a comment before any header, and right comments on a plain key, a header and a
    // repeated key. It also covers an empty key and an empty value. Loading the saved file must
    // give the same sections, comments and items in the same order.
    const std::string text = "# lead\n\nfree=1 # r0\n[a] # ra\n# c1\nk=1\nk=2 # r2\n\n[b]\n=empty key\nv=\n";
    IniFile first;
    ASSERT_EQ(loadText(first, dir, text), 0);
    ASSERT_EQ(first.SaveAs(dir.file("out.ini")), 0);
    IniFile second;
    ASSERT_EQ(second.Load(dir.file("out.ini")), 0);
    ASSERT_EQ(second.GetSectionNum(), first.GetSectionNum());
    std::vector<std::string> names;
    first.GetSections(&names);
    for (const std::string& name : names) {
        inifile::IniSection* a = first.getSection(name);
        inifile::IniSection* b = second.getSection(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(a->comment, b->comment) << name;
        EXPECT_EQ(a->rightComment, b->rightComment) << name;
        ASSERT_EQ(a->items.size(), b->items.size()) << name;
        for (size_t i = 0; i < a->items.size(); ++i) {
            EXPECT_EQ(a->items[i].key, b->items[i].key);
            EXPECT_EQ(a->items[i].value, b->items[i].value);
            EXPECT_EQ(a->items[i].comment, b->items[i].comment);
            EXPECT_EQ(a->items[i].rightComment, b->items[i].rightComment);
        }
    }
}

TEST(IniSave, PrintDumpsTheDocument) {
    TempDir dir;
    IniFile ini;
    // The same path loadText writes to; print reports it as filePath.
    const std::string path = dir.file("in.ini");
    ASSERT_EQ(loadText(ini, dir, "#c\n[s] #rs\nk=v #rk\n"), 0);
    ::testing::internal::CaptureStdout();
    // print writes a fixed dump to standard output: the path, the comment sign, then each
    // section's comment, name and right comment, and each key=value with its comments. The
    // expected text is matched byte for byte, so any layout change must change it too.
    ini.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "############ print start ############\n"
              "filePath:[" +
                  path +
                  "]\n"
                  "commentDelimiter:[#]\n"
                  "comment :[\n]\nsection :\n[]\n"
                  "comment :[\n#c\n]\nsection :\n[s]\nrightComment:\nrs"
                  "    comment :[\n]\n    parm    :k=v\n    rcomment:[\nrk]\n"
                  "############ print end ############\n");
}

// ---- failed saves ------------------------------------------------------------------------

struct SaveFailureCase {
    const char* name;
    const char* target;  // relative to a fresh folder
};

class IniSaveFailureTest : public ::testing::TestWithParam<SaveFailureCase> {};

TEST_P(IniSaveFailureTest, ReportsFailureAndLeavesNothingBehind) {
    const SaveFailureCase& c = GetParam();
    TempDir dir;
    // The subfolder gives TargetIsFolder a folder to hit. Afterwards the temp folder must hold
    // only it, and it must stay empty.
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    IniFile ini;
    ASSERT_EQ(ini.SetStringValue("s", "k", "v"), 0);
    const std::string target = dir.file(c.target);
    // Each target must fail with -1 and a message containing the target path.
    EXPECT_EQ(ini.SaveAs(target), -1);
    EXPECT_NE(ini.GetErrMsg().find(target), std::string::npos) << ini.GetErrMsg();
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(folderEntries(dir.file("folder")).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, IniSaveFailureTest,
                         ::testing::Values(SaveFailureCase{"MissingFolder", "nowhere/out.ini"},
                                           SaveFailureCase{"TargetIsFolder", "folder"},
                                           SaveFailureCase{"EmptyPath", ""}),
                         [](const ::testing::TestParamInfo<SaveFailureCase>& i) {
                             return caseName(i.param.name);
                         });

TEST(IniSaveFailure, FailedWriteKeepsOldFileWhole) {
    TempDir dir;
    const std::string path = dir.file("keep.ini");
    writeFile(path, "[old]\nk=1\n");
    IniFile ini;
    ASSERT_EQ(ini.Load(path), 0);
    ASSERT_EQ(ini.SetStringValue("old", "big", std::string(4096, 'x')), 0);
    // A file-size limit makes the write fail part-way, as a full disk would; a
    // save that truncated the target first would lose the old content here.
    signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, writing past the limit returns an error instead of ending the process.
    // The 64-byte limit is far below the more than 4096 bytes to write. The hard limit keeps its
    // old value, so the old limit can be put back.
    struct rlimit old, limit = {64, 64};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    limit.rlim_max = old.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Save must give -1 with "write" in its message, leave the old bytes in place and leave no
    // other file in the folder.
    const int rc = ini.Save();
    setrlimit(RLIMIT_FSIZE, &old);  // the whole binary may also run in one process
    EXPECT_EQ(rc, -1);
    EXPECT_NE(ini.GetErrMsg().find("write"), std::string::npos) << ini.GetErrMsg();
    EXPECT_EQ(readFile(path), "[old]\nk=1\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"keep.ini"});
}

TEST(IniSave, KeepsModeAndFollowsSymlink) {
    TempDir dir;
    const std::string real = dir.file("real.ini");
    const std::string link = dir.file("link.ini");
    writeFile(real, "[s]\nk=1\n");
    // The file is loaded through a link to a 0640 file. Save must write through to the real file,
    // keep the link a link and keep mode 0640.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    IniFile ini;
    ASSERT_EQ(ini.Load(link), 0);
    ASSERT_EQ(ini.SetIntValue("s", "k", 2), 0);
    ASSERT_EQ(ini.Save(), 0);

    struct stat st;
    // lstat looks at the link itself, stat at the file it points to.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(real), "[s]\nk=2\n");
}

// ---- round trip of a file written by Qt -------------------------------------------------

// Runs the QSettings helper and returns what it printed; *status gets its exit status.
std::string runQtHelper(const char* mode, const std::string& file, int* status) {
    // Forks a child whose standard output goes into the pipe and runs the program QSETTINGS_WRITER
    // names, with mode and file as arguments. The child exits with 127 if exec fails. The parent
    // reads until the pipe closes, then waits, so *status holds the child's exit. If pipe fails,
    // nothing runs and *status keeps the caller's value.
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // The offscreen platform lets the Qt helper run without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // Qt keeps some memory until exit
        execl(QSETTINGS_WRITER, QSETTINGS_WRITER, mode, file.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, status, 0);
    return out;
}

// Puts comment lines, blank lines and right comments into Qt's text the way a user
// editing the file by hand would.
std::string addComments(const std::string& qtText) {
    // Walks the text line by line, and a last piece without a line feed still gets one. Comment
    // lines go above [phonetic]. The input_mode line gets " #2 is wubi" and [shortcut] gets "
    // #keys", the same form a save writes right comments in, so saving the loaded result must give
    // these bytes back.
    std::string out = "# settings of the input method\n\n";
    size_t start = 0;
    while (start < qtText.size()) {
        size_t end = qtText.find('\n', start);
        std::string line = qtText.substr(start, end - start);
        start = end == std::string::npos ? qtText.size() : end + 1;
        if (line == "[phonetic]") out += "# pinyin options\n#   more detail\n";
        if (line.rfind("input_mode=", 0) == 0) line += " #2 is wubi";
        if (line == "[shortcut]") line += " #keys";
        out += line + "\n";
    }
    return out;
}

TEST(IniQtRoundTrip, CommentedQSettingsFileSurvivesLoadAndSave) {
    TempDir dir;
    const std::string qtFile = dir.file("qt.ini");
    int status = -1;
    runQtHelper("write", qtFile, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string qtText = readFile(qtFile);
    // The fixture must hold what makes Qt's files special, or the test proves little.
    ASSERT_NE(qtText.find("\"zh=z;ch=c;sh=s\""), std::string::npos) << qtText;
    ASSERT_NE(qtText.find("\\x"), std::string::npos) << qtText;
    ASSERT_NE(qtText.find("\n\n["), std::string::npos) << qtText;

    const std::string commented = addComments(qtText);
    const std::string inPath = dir.file("commented.ini");
    writeFile(inPath, commented);
    IniFile ini;
    ASSERT_EQ(ini.Load(inPath), 0) << ini.GetErrMsg();

    struct {
        const char* section;
        const char* key;
        const char* raw;
    } values[] = {
        {"phonetic", "fuzzy_syllables", "\"zh=z;ch=c;sh=s\""},
        {"phonetic", "double_phonetic_plan", "\"  padded  \""},
        {"shortcut", "page_turning_shortcut", "a\\\\b\\\"c"},
        {"shortcut", "input_engine_value", "Ctrl, Shift"},
        {"common", "input_mode", "2"},
        {"General", "version", "3"},
    };
    // Values come back exactly as Qt wrote them, quotes and backslashes included; IniFile does not
    // decode them.
    for (const auto& v : values) {
        std::string got;
        EXPECT_EQ(ini.GetStringValue(v.section, v.key, &got), 0) << v.key;
        EXPECT_EQ(got, v.raw) << v.key;
    }
    std::string speech;
    ASSERT_EQ(ini.GetStringValue("shortcut", "speech_shortcut_value", &speech), 0);
    // Only checks that this value starts with Ctrl+ followed by a \x escape.
    EXPECT_EQ(speech.rfind("Ctrl+\\x", 0), 0u) << speech;

    const std::string outPath = dir.file("saved.ini");
    ASSERT_EQ(ini.SaveAs(outPath), 0);
    // The commented file must save back byte for byte, comments and blank lines included.
    EXPECT_EQ(readFile(outPath), commented);

    // Qt takes "#" for part of a value, so its own reading is compared on the
    // uncommented file: load, save, and Qt must read ours exactly as its own.
    IniFile plain;
    ASSERT_EQ(plain.Load(qtFile), 0) << plain.GetErrMsg();
    const std::string plainOut = dir.file("plain.ini");
    ASSERT_EQ(plain.SaveAs(plainOut), 0);
    // Loading and saving Qt's own file must reproduce it exactly. Qt's dump of both files must
    // then match.
    EXPECT_EQ(readFile(plainOut), qtText);
    int s1 = -1, s2 = -1;
    const std::string before = runQtHelper("dump", qtFile, &s1);
    const std::string after = runQtHelper("dump", plainOut, &s2);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
    // The dump prints the key path, a tab and Qt's decoded value, so the quoted value shows here
    // without its quotes.
    EXPECT_NE(before.find("phonetic/fuzzy_syllables\tzh=z;ch=c;sh=s\n"), std::string::npos);
    EXPECT_EQ(after, before);
}

}  // namespace
