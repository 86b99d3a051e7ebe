// File times and sizes, text-file helpers, WAV appending and the system wrappers.
#include "sp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "test_support.h"

namespace {

using testsupport::TempDir;

// Reads the four bytes at `at` as a little-endian 32-bit number, the way RIFF size fields are
// stored.
uint32_t le32(const std::string& data, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

// A RIFF block with "data" at header_len - 8 and payload_len bytes of audio.
std::string wav_block(size_t header_len, size_t payload_len) {
    // A zero-filled header of header_len bytes with "RIFF" at 0, "WAVE" at 8 and "data" at
    // header_len - 8. This puts the data size field in the last four header bytes. Size fields are
    // left zero for cat_audio_file to fill.
    std::string block = "RIFF" + std::string(header_len - 4, '\0');
    block.replace(8, 4, "WAVE");
    block.replace(header_len - 8, 4, "data");
    return block + std::string(payload_len, 'a');
}

TEST(SpFile, TimesAndSize) {
    TempDir tmp;
    std::string file = tmp.file("f.txt");
    testsupport::writeFile(file, "12345");
    // utime sets access time 1000000 and modification time 2000000. The creation time is only
    // checked to be positive and to match get_file_ctime.
    struct utimbuf times = {1000000, 2000000};
    ASSERT_EQ(0, ::utime(file.c_str(), &times));

    time_t created = 1, modified = 1;
    EXPECT_EQ(0, sp::get_file_time(file.c_str(), created, modified));
    EXPECT_EQ(2000000, modified);
    EXPECT_GT(created, 0);
    EXPECT_EQ(2000000, sp::get_file_mtime(file.c_str()));
    EXPECT_EQ(created, sp::get_file_ctime(file.c_str()));
    uint32_t size = 0;
    EXPECT_EQ(0, sp::get_file_size(file.c_str(), size));
    EXPECT_EQ(5u, size);

    // For a missing file the time and size calls return -1 and zero their outputs. A null path
    // gives mtime 0, and get_file_size returns 0 for it rather than -1.
    std::string missing = tmp.file("none");
    EXPECT_EQ(-1, sp::get_file_time(missing.c_str(), created, modified));
    EXPECT_EQ(0, created);
    EXPECT_EQ(0, modified);
    EXPECT_EQ(0, sp::get_file_mtime(missing.c_str()));
    EXPECT_EQ(0, sp::get_file_mtime(nullptr));
    EXPECT_EQ(-1, sp::get_file_size(missing.c_str(), size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(0, sp::get_file_size(nullptr, size));
}

// At most maxs bytes are looked at. A NUL at index 2 makes the file binary, but with maxs 2 only
// "ab" is read and it counts as text. An ESC byte is binary, while tab, CR, LF, UTF-8 and an empty
// file are text. A missing file is not text.
TEST(SpFile, IsTextFile) {
    TempDir tmp;
    struct Case {
        std::string content;
        size_t maxs;
        bool text;
    } cases[] = {
        {"plain\ttext\r\n", 100, true},      {"", 100, true},        {std::string("ab\0cd", 5), 100, false},
        {std::string("ab\0cd", 5), 2, true}, {"x\x1by", 100, false}, {"\xe4\xb8\xad", 100, true},
    };
    int i = 0;
    for (const auto& c : cases) {
        std::string file = tmp.file("t" + std::to_string(i++));
        testsupport::writeFile(file, c.content);
        EXPECT_EQ(c.text, sp::is_text_file(file.c_str(), c.maxs)) << i;
    }
    EXPECT_FALSE(sp::is_text_file(tmp.file("none").c_str(), 10));
}

TEST(SpFile, ReadTextFile) {
    TempDir tmp;
    std::string big(5000, 'q');
    testsupport::writeFile(tmp.file("big"), big);
    // text starts as "stale" to show the whole 5000-byte file replaces it. A missing file returns
    // ENOENT and leaves text empty.
    std::string text = "stale";
    EXPECT_EQ(0, sp::read_text_file(tmp.file("big").c_str(), text));
    EXPECT_EQ(big, text);
    EXPECT_EQ(ENOENT, sp::read_text_file(tmp.file("none").c_str(), text));
    EXPECT_TRUE(text.empty());

    testsupport::writeFile(tmp.file("w"), "wide");
    std::wstring wtext;
    EXPECT_EQ(0, sp::read_text_file(tmp.file("w").c_str(), wtext));
    EXPECT_EQ(L"wide", wtext);
    EXPECT_NE(0, sp::read_text_file(tmp.file("none").c_str(), wtext));
}

TEST(SpFile, CatAudioFileKeepsHeaderSizes) {
    TempDir tmp;
    // Four appends per header length. The first block is written with its header, the second has
    // its header dropped and keeps 6 audio bytes, 4 raw bytes go in whole, and null data adds
    // nothing. The result is header + 20 bytes, with the RIFF size set to the total minus 8 and
    // the data size set to 20.
    for (size_t header : {44u, 58u}) {
        std::string file = tmp.file("a" + std::to_string(header) + ".wav");
        std::string first = wav_block(header, 10);
        EXPECT_EQ(0, sp::cat_audio_file(file.c_str(), first.data(), static_cast<int>(first.size()), true));
        std::string second = wav_block(header, 6);  // its header is dropped
        EXPECT_EQ(0, sp::cat_audio_file(file.c_str(), second.data(), static_cast<int>(second.size()), true));
        std::string raw(4, 'r');  // a block without header is appended whole
        EXPECT_EQ(0, sp::cat_audio_file(file.c_str(), raw.data(), 4, false));
        EXPECT_EQ(0, sp::cat_audio_file(file.c_str(), nullptr, 10, false));

        std::string data = testsupport::readFile(file);
        ASSERT_EQ(header + 20, data.size());
        EXPECT_EQ(data.size() - 8, le32(data, 4));
        EXPECT_EQ(20u, le32(data, header - 4));
        if (header == 58) {
            EXPECT_EQ(20u, le32(data, 46));
        }
        EXPECT_EQ(std::string(16, 'a') + "rrrr", data.substr(header));
    }
    // Writing into a folder that does not exist makes the call return 2.
    EXPECT_EQ(2, sp::cat_audio_file((tmp.path() + "/no/such/dir.wav").c_str(), "x", 1, false));
}

// sp::system returns 0 for "true" and non-zero for "false", and last_error reads errno. Both
// version queries give empty strings for /bin/sh.
TEST(SpFile, SystemAndErrno) {
    EXPECT_EQ(0, sp::system("true"));
    EXPECT_NE(0, sp::system(L"false"));
    errno = EACCES;
    EXPECT_EQ(EACCES, sp::last_error());
    EXPECT_EQ("", sp::get_file_version("/bin/sh"));
    char buf[8] = "x";
    EXPECT_STREQ("", sp::get_file_strinfo(buf, "/bin/sh", "ProductName"));
}

}  // namespace
