// Unpacking downloaded cloud dictionaries: archives are made with libzip in a
// temporary folder and handed over as bytes, as a download delivers them.
#include "zip_unpack.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Entry {
    std::string name;
    std::string bytes;
};

// The bytes of a ZIP archive holding `entries` (deflated).
std::string makeArchive(const std::vector<Entry>& entries) {
    testsupport::TempDir dir;
    const std::string path = dir.file("dict.zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (!archive) return std::string();
    for (const Entry& e : entries) {
        zip_source_t* src = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        EXPECT_GE(zip_file_add(archive, e.name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // An archive without entries is not written at all by libzip.
    if (entries.empty()) {
        zip_discard(archive);
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    EXPECT_EQ(zip_close(archive), 0);
    return testsupport::readFile(path);
}

// Binary content with zero bytes and a pattern that does not compress away.
std::string content(size_t size) {
    std::string out(size, '\0');
    unsigned state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<char>(state >> 16);
    }
    return out;
}

struct ZipCase {
    const char* what;
    std::vector<Entry> entries;
    int expected;
};

void PrintTo(const ZipCase& c, std::ostream* os) { *os << c.what; }

class ThesaurusZip : public ::testing::TestWithParam<ZipCase> {};

TEST_P(ThesaurusZip, UnpacksOnlyOneWholeEntry) {
    const ZipCase& c = GetParam();
    std::string input = makeArchive(c.entries);
    std::string output = "kept:";
    EXPECT_EQ(zipDecompress(input, output), c.expected);
    if (c.expected == 1)
        EXPECT_TRUE(output == "kept:" + c.entries[0].bytes) << "the entry is appended whole";
    else
        EXPECT_EQ(output, "kept:") << "nothing is appended on failure";
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ThesaurusZip,
    ::testing::Values(ZipCase{"small", {{"567.bin", content(300)}}, 1},
                      ZipCase{"emptyEntry", {{"0.bin", std::string()}}, 1},
                      ZipCase{"manyPieces", {{"a.bin", content(4096 * 3 + 17)}}, 1},
                      ZipCase{"exactlyTheLimit", {{"big.bin", content(kThesaurusZipMaxEntry)}}, 1},
                      ZipCase{"oneByteOver", {{"big.bin", content(kThesaurusZipMaxEntry + 1)}}, 0},
                      ZipCase{"twoEntries", {{"a.bin", "a\tda\n"}, {"b.bin", "b\tdb\n"}}, 0},
                      ZipCase{"noEntry", {}, 0}),
    [](const ::testing::TestParamInfo<ZipCase>& info) { return std::string(info.param.what); });

struct BytesCase {
    const char* what;
    std::string input;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.what; }

class ThesaurusZipBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ThesaurusZipBytes, RefusesWhatIsNoArchive) {
    std::string input = GetParam().input;
    std::string output;
    EXPECT_EQ(zipDecompress(input, output), 0);
    EXPECT_TRUE(output.empty());
}

INSTANTIATE_TEST_SUITE_P(Garbage, ThesaurusZipBytes,
                         ::testing::Values(BytesCase{"empty", ""}, BytesCase{"text", "no such dictionary"},
                                           BytesCase{"zipMagicOnly", "PK\x03\x04"}),
                         [](const ::testing::TestParamInfo<BytesCase>& info) {
                             return std::string(info.param.what);
                         });

// A damaged entry must not be taken for a dictionary: the stored checksum no
// longer matches, and libzip reports a read error.
TEST(ThesaurusZipDamage, CorruptedEntryIsRefused) {
    const std::string bytes = content(20000);
    std::string input = makeArchive({{"a.bin", bytes}});
    // The compressed data starts after the 30-byte local header and the name.
    const size_t dataStart = 30 + 5;
    for (size_t i = dataStart + 100; i < dataStart + 200; ++i) input[i] = static_cast<char>(input[i] ^ 0x5A);
    std::string output;
    EXPECT_EQ(zipDecompress(input, output), 0);
    EXPECT_TRUE(output.empty());
}

TEST(ThesaurusZipDamage, TruncatedArchiveIsRefused) {
    std::string input = makeArchive({{"a.bin", content(5000)}}).substr(0, 100);
    std::string output;
    EXPECT_EQ(zipDecompress(input, output), 0);
    EXPECT_TRUE(output.empty());
}

}  // namespace
