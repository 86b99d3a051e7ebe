// gzip streams (RFC 1952) of online-service bodies, over zlib.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

class GZip {
public:
    // Largest body we inflate: more is refused rather than cut, so a small reply
    // cannot make us allocate without limit.
    static constexpr size_t kMaxInflated = 64u * 1024u * 1024u;

    // Capacity that always holds the gzip stream of `ndata` bytes.
    static uLong gzcompressBound(uLong ndata);
    // Compresses into `zdata` (capacity `*nzdata` on entry, stream length on success).
    // 0 on success; -1 for no input or a zlib error; the count of input bytes left
    // over (positive) when the output did not fit.
    static int gzcompress(Bytef* data, uLong ndata, Bytef* zdata, uLong* nzdata);
    // Inflates one gzip stream into `data` (capacity `*ndata` on entry, length on
    // success). 0, or -1 when the stream is damaged, ends early or does not fit.
    static int gzdecompress(Byte* zdata, uLong nzdata, Byte* data, uLong* ndata);
    // Inflates one gzip stream into `out`; -1 when damaged, cut short or larger than `maxOut`.
    static int gzdecompress(const Byte* zdata, size_t nzdata, std::string* out, size_t maxOut = kMaxInflated);
};
