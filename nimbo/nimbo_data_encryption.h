// One scrambling or unscrambling job over a body.
//
// Body format: G = gzip stream of the message; with a key K (the request's 14-digit
// time stamp), the first bytes of G are XORed with P = K followed by the decimal
// length of G, for as many bytes as both P and G have. The key is not repeated.
#pragma once

#include <cstddef>
#include <string>

class NimboDataEncryption {
public:
    // `src` and `key` are not owned and must outlive the job; a null key means gzip only.
    NimboDataEncryption(const char* src, size_t srcSize, const char* key);
    virtual ~NimboDataEncryption() = default;
    NimboDataEncryption(const NimboDataEncryption&) = delete;
    NimboDataEncryption& operator=(const NimboDataEncryption&) = delete;

    // Performs the job; true on success.
    virtual bool handle() = 0;

    const char* getDstData() const { return _dst.data(); }
    size_t getDstSize() const { return _dstSize; }

protected:
    // `n` bytes of `src` into `dst`, the first ones XORed with the pad of the job's key.
    void exclusiveOr(std::string* dst, size_t* dstSize, const char* src, size_t n) const;

    const char* _src;
    size_t _srcSize;
    const char* _key;
    std::string _dst;
    size_t _dstSize = 0;
    std::string _gzipData;
    size_t _gzipSize = 0;
};

// gzip, then XOR when a key is given.
class NimboEncryption : public NimboDataEncryption {
public:
    using NimboDataEncryption::NimboDataEncryption;
    bool handle() override;
};

// XOR when a key is given, then gunzip (refusing streams that are damaged, cut short
// or inflate past GZip::kMaxInflated).
class NimboDecryption : public NimboDataEncryption {
public:
    using NimboDataEncryption::NimboDataEncryption;
    bool handle() override;
};
