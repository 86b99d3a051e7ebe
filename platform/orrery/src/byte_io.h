// Little-endian readers and writers for the engine's binary resource formats.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace orrery {

// Reads from a caller-owned block; every read is bounds-checked and a short
// read latches failure, so a parser checks ok() once at the end.
class ByteReader {
public:
    ByteReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    std::string bytes(size_t n);
    std::u16string units(size_t n);
    bool expectMagic(const char magic[4]);

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == size_; }
    size_t remaining() const { return size_ - pos_; }

private:
    bool need(size_t n);

    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    void u8(uint8_t v) { out_ += static_cast<char>(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void bytes(const std::string& s) { out_ += s; }
    void units(const std::u16string& s);

    void reserve(size_t n) { out_.reserve(n); }
    const std::string& data() const { return out_; }
    std::string release() { return std::move(out_); }

private:
    std::string out_;
};

// FNV-1a over a byte block: detects a damaged user file before it is trusted.
uint32_t checksum32(const std::string& data);

}  // namespace orrery
