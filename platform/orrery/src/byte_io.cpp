/*
 * Implements the bounds-checked little-endian reader and its matching writer, plus the FNV-1a
 * checksum. Every reader method goes through need(), so one short read clears ok_ and every later
 * read returns zero or empty without moving. The writer appends bytes in the same order, so a
 * block it builds reads back unchanged.
 */
#include "byte_io.h"

#include <cstring>

namespace orrery {

bool ByteReader::need(size_t n) {
    // Compares against the bytes left rather than computing pos_ + n, so a huge n cannot wrap
    // around and pass.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return false;
    }
    return true;
}

uint8_t ByteReader::u8() {
    if (!need(1)) return 0;
    return p_[pos_++];
}

uint16_t ByteReader::u16() {
    if (!need(2)) return 0;
    // Low byte first: bytes 34 12 read as 0x1234.
    const uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t ByteReader::u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p_[pos_ + i];
    pos_ += 4;
    return v;
}

std::string ByteReader::bytes(size_t n) {
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return s;
}

std::u16string ByteReader::units(size_t n) {
    // Checked before reserve, so a corrupt count fails here instead of forcing a large allocation.
    if (n > (size_ - pos_) / 2) {
        ok_ = false;
        return {};
    }
    std::u16string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) s += static_cast<char16_t>(u16());
    return s;
}

bool ByteReader::expectMagic(const char magic[4]) {
    if (!need(4)) return false;
    // On a mismatch the position does not move, but the failure still latches.
    if (std::memcmp(p_ + pos_, magic, 4) != 0) {
        ok_ = false;
        return false;
    }
    pos_ += 4;
    return true;
}

void ByteWriter::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v & 0xFF));
    u8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void ByteWriter::units(const std::u16string& s) {
    for (char16_t c : s) u16(static_cast<uint16_t>(c));
}

uint32_t checksum32(const std::string& data) {
    uint32_t h = 2166136261u;
    for (unsigned char c : data) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace orrery
