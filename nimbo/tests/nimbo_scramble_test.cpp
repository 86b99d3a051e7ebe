// Body scrambling and gzip: the wire format, its golden vector and the faults that
// must fail rather than yield a cut or damaged body.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "char_buffer.h"
#include "gzip.h"
#include "nimbo_file_encryption.h"
#include "zq_nimbo_encrypt.h"

namespace {

// Key for most cases here; the pad test shows a keyed body is the gzip stream XORed with this key
// followed by the stream's decimal length.
const char kKey[] = "20240102030405";

// Lower-case hex of each byte, high nibble first, so the byte 0xab becomes "ab"; the golden vector
// is compared in this form.
std::string hex(const char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A null buffer, which encrypt and decrypt return on failure, reads as an empty string, so a
// failed encrypt gives an empty body.
std::string toString(const CharBuffer* buffer) {
    return buffer ? std::string(buffer->begin(), buffer->size()) : "";
}

// The returned buffer is owned and freed here; only a copy of its bytes leaves.
std::string encrypt(const std::string& plain, const char* key) {
    std::unique_ptr<CharBuffer> out(NimboFileEncryption().encrypt(plain.data(), plain.size(), key));
    return toString(out.get());
}

// Ownership of the decoded buffer passes to the caller; null means the body was refused.
std::unique_ptr<CharBuffer> decrypt(const std::string& body, const char* key) {
    return std::unique_ptr<CharBuffer>(NimboFileEncryption().decrypt(body.data(), body.size(), key));
}

// A gzip stream of `size` zero bytes made directly with zlib.
std::string gzipZeros(size_t size) {
    // Window bits 31 are 15 plus 16, which makes zlib write a gzip wrapper instead of a zlib one;
    // Z_BEST_SPEED keeps the large streams quick to make.
    z_stream s{};
    deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // Input comes from one reused 1 MiB block of zeros, so sizes past the bound are streamed
    // without being held whole in memory.
    std::string zeros(1 << 20, '\0');
    std::string out;
    char chunk[65536];
    size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        // Each pass feeds at most one block, and the pass that brings left to zero uses Z_FINISH.
        // For size 0 a single pass with n of 0 still finishes, giving a valid empty stream.
        size_t n = left < zeros.size() ? left : zeros.size();
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        s.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
        s.avail_in = static_cast<uInt>(n);
        // Output is drained chunk by chunk until deflate leaves room in one, meaning it has
        // nothing more to give for this input.
        do {
            s.next_out = reinterpret_cast<Bytef*>(chunk);
            s.avail_out = sizeof(chunk);
            deflate(&s, flush);
            out.append(chunk, sizeof(chunk) - s.avail_out);
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    return out;
}

TEST(NimboScramble, GoldenVectorForHello) {
    std::string body = encrypt("hello", kKey);
    EXPECT_EQ(hex(body.data(), body.size()), "2dbb3a34303130323030fb7cfdfcfb320086a6103605000000");
}

// The pad is the key followed by the stream's decimal length and is not repeated.
struct PadCase {
    const char* name;
    std::string plain;
    std::string key;
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class NimboPad : public ::testing::TestWithParam<PadCase> {};

// The null key gives the plain gzip stream, and the keyed body must match it in length, with each
// byte XORed with the pad only while the pad lasts. For example, kKey's 14 characters and a
// 30-byte stream make a 16-character pad, so bytes from 16 on stay unchanged.
TEST_P(NimboPad, XorsOnlyThePadLength) {
    const PadCase& c = GetParam();
    std::string gz = encrypt(c.plain, nullptr);
    std::string body = encrypt(c.plain, c.key.c_str());
    ASSERT_EQ(body.size(), gz.size());
    std::string pad = c.key + std::to_string(gz.size());
    for (size_t i = 0; i < gz.size(); ++i) {
        char want = i < pad.size() ? static_cast<char>(gz[i] ^ pad[i]) : gz[i];
        ASSERT_EQ(body[i], want) << "byte " << i;
    }
    std::unique_ptr<CharBuffer> back = decrypt(body, c.key.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(toString(back.get()), c.plain);
}

// The cases cover a pad shorter than the stream, a pad longer than it so every byte changes and
// the rest of the pad goes unused, and bytes including zero and 0xff.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboPad,
    ::testing::Values(PadCase{"PadShorterThanBody", std::string(2000, 'a') + "tail", kKey},
                      PadCase{"PadLongerThanBody", "x", std::string(kKey) + "0123456789abcdef"},
                      PadCase{"BinaryBody", std::string("\0\1\2\3\xff", 5), kKey}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return info.param.name; });

// Gzip streams begin with 0x1f 0x8b, so without a key these bytes must lead the body.
TEST(NimboScramble, WithoutKeyTheBodyIsPlainGzip) {
    std::string body = encrypt("hello", nullptr);
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(body[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(body[1]), 0x8b);
    std::unique_ptr<CharBuffer> back = decrypt(body, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(toString(back.get()), "hello");
}

// Both classes return null for empty input, not an empty buffer.
TEST(NimboScramble, EmptyInputFailsBothWays) {
    EXPECT_EQ(NimboFileEncryption().encrypt("", 0, kKey), nullptr);
    EXPECT_EQ(NimboFileEncryption().decrypt("", 0, kKey), nullptr);
    CZqNimboEncrypt manager;
    EXPECT_EQ(manager.nimboEncrypt(nullptr, 0, kKey), nullptr);
    EXPECT_EQ(manager.nimboDecrypt(nullptr, 0, kKey), nullptr);
}

// A fixed-seed linear congruential sequence, taking the state's bits from 16 up, gives the same
// 100000 hard-to-compress bytes each run; the round trip checks that gzip's growth on such input
// is provided for.
TEST(NimboScramble, IncompressibleInputStillFits) {
    std::string noise;
    unsigned x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 16);
    }
    std::string body = encrypt(noise, kKey);
    ASSERT_FALSE(body.empty());
    std::unique_ptr<CharBuffer> back = decrypt(body, kKey);
    ASSERT_TRUE(back);
    EXPECT_EQ(toString(back.get()), noise);
}

// Replies that must be refused instead of yielding a damaged or cut body.
struct FaultCase {
    const char* name;
    std::string (*body)();  // made on use: some are large
    const char* key;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Dropping the last 6 bytes cuts into the 8-byte gzip trailer, so decoding must see that the
// stream is incomplete.
std::string truncated() {
    std::string body = encrypt(std::string(5000, 'q') + "end", kKey);
    return body.substr(0, body.size() - 6);
}

// Flipping the low bit of the first byte leaves a wrong gzip magic once the pad is removed.
std::string wrongKey() {
    std::string body = encrypt("hello", kKey);
    body[0] = static_cast<char>(body[0] ^ 1);
    return body;
}

class NimboDecryptFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NimboDecryptFault, IsRefused) {
    const FaultCase& c = GetParam();
    // A refused body must give null, never a partial buffer.
    EXPECT_EQ(decrypt(c.body(), c.key), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NimboDecryptFault,
    ::testing::Values(FaultCase{"Truncated", truncated, kKey},
                      FaultCase{"NotGzip", [] { return std::string("this is not a gzip stream"); }, nullptr},
                      FaultCase{"KeyDamagesMagic", wrongKey, kKey},
                      FaultCase{"ScrambledButReadWithoutKey", [] { return encrypt("hello", kKey); }, nullptr},
                      FaultCase{"HeaderOnly",
                                [] { return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10); },
                                nullptr},
                      FaultCase{"BeyondTheBound", [] { return gzipZeros(GZip::kMaxInflated + 1); }, nullptr}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The failing case is one byte past the bound, so this shows the limit is inclusive.
TEST(NimboGzip, ExactlyTheBoundIsAccepted) {
    std::unique_ptr<CharBuffer> out = decrypt(gzipZeros(GZip::kMaxInflated), nullptr);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), GZip::kMaxInflated);
}

TEST(NimboGzip, EmptyStreamDecodesToNothing) {
    std::string empty = gzipZeros(0);
    std::string out = "x";
    // out starts non-empty, so an empty result shows the call replaces what it held.
    EXPECT_EQ(GZip::gzdecompress(reinterpret_cast<const Byte*>(empty.data()), empty.size(), &out), 0);
    EXPECT_TRUE(out.empty());
}

// n carries the capacity in and the decoded length out; 99 bytes of room for 100 zeros must give
// -1, not a cut 99-byte result.
TEST(NimboGzip, CapacityIsNeverSilentlyCut) {
    std::string z = gzipZeros(100);
    Byte data[100];
    uLong n = 99;
    EXPECT_EQ(GZip::gzdecompress(reinterpret_cast<Byte*>(&z[0]), z.size(), data, &n), -1);
    n = 100;
    EXPECT_EQ(GZip::gzdecompress(reinterpret_cast<Byte*>(&z[0]), z.size(), data, &n), 0);
    EXPECT_EQ(n, 100u);
}

// An 8-byte buffer is too small for the output, so compress must fail; with gzcompressBound room
// it succeeds and n shrinks to the bytes written.
TEST(NimboGzip, CompressReportsWhatDidNotFit) {
    std::string text(1000, 'z');
    Bytef out[8];
    uLong n = sizeof(out);
    EXPECT_NE(GZip::gzcompress(reinterpret_cast<Bytef*>(&text[0]), text.size(), out, &n), 0);
    std::string big(GZip::gzcompressBound(text.size()), '\0');
    n = big.size();
    EXPECT_EQ(GZip::gzcompress(reinterpret_cast<Bytef*>(&text[0]), text.size(),
                               reinterpret_cast<Bytef*>(&big[0]), &n),
              0);
    EXPECT_LT(n, big.size());
}

// Copies and assignment own independent bytes, and self-assignment keeps them; resize with true
// keeps old bytes and zero-fills growth, while false gives only zeroed bytes.
TEST(NimboCharBuffer, CopiesOwnTheirBytes) {
    CharBuffer a("abc", 3);
    CharBuffer b(a);
    b[0] = 'x';
    EXPECT_EQ(std::string(a.begin(), a.size()), "abc");
    a = b;
    a = a;
    EXPECT_EQ(std::string(a.begin(), a.size()), "xbc");
    a.resize(5, true);
    EXPECT_EQ(std::string(a.begin(), a.size()), std::string("xbc\0\0", 5));
    a.resize(2, false);
    EXPECT_EQ(std::string(a.begin(), a.size()), std::string("\0\0", 2));
}

}  // namespace
