/*
 * Implements the gzip-then-XOR body scrambling. NimboEncryption compresses into _gzipData when a
 * key is set and then XORs that into _dst; with no key it compresses straight into _dst.
 * NimboDecryption undoes the XOR into _gzipData and then gunzips into _dst.
 */
#include "nimbo_data_encryption.h"

#include <cstdint>
#include <cstdio>

#include "gzip.h"

NimboDataEncryption::NimboDataEncryption(const char* src, size_t srcSize, const char* key)
    : _src(src), _srcSize(srcSize), _key(key) {}

void NimboDataEncryption::exclusiveOr(std::string* dst, size_t* dstSize, const char* src, size_t n) const {
    *dstSize = n;
    dst->assign(src, n);
    char digits[16];
    snprintf(digits, sizeof(digits), "%u", static_cast<uint32_t>(n));
    // XOR keeps the length, so the decimal length in the pad is the same when scrambling and when
    // unscrambling, and the same call undoes itself. For example, a 14-byte key with n = 1234
    // gives an 18-byte pad, so only the first 18 bytes change.
    std::string pad = std::string(_key ? _key : "") + digits;
    for (size_t i = 0; i < pad.size() && i < n; ++i) (*dst)[i] = static_cast<char>((*dst)[i] ^ pad[i]);
}

bool NimboEncryption::handle() {
    if (!_src || _srcSize == 0) return false;
    // capacity is the worst-case gzip size; length goes in as that room and comes back as the
    // bytes actually written, which the resize keeps.
    uLong capacity = GZip::gzcompressBound(_srcSize);
    std::string& target = _key ? _gzipData : _dst;
    target.assign(capacity, '\0');
    uLong length = capacity;
    if (GZip::gzcompress(reinterpret_cast<Bytef*>(const_cast<char*>(_src)), _srcSize,
                         reinterpret_cast<Bytef*>(&target[0]), &length) != 0) {
        return false;
    }
    target.resize(length);
    if (!_key) {
        _dstSize = length;
        return true;
    }
    _gzipSize = length;
    exclusiveOr(&_dst, &_dstSize, _gzipData.data(), _gzipSize);
    return true;
}

bool NimboDecryption::handle() {
    if (!_src || _srcSize == 0) return false;
    const char* stream = _src;
    if (_key) {
        exclusiveOr(&_gzipData, &_gzipSize, _src, _srcSize);
        stream = _gzipData.data();
    }
    if (GZip::gzdecompress(reinterpret_cast<const Byte*>(stream), _srcSize, &_dst) != 0) return false;
    _dstSize = _dst.size();
    return true;
}
