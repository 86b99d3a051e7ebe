/*
 * Compresses and inflates whole gzip streams through zlib, each in a single pass. The bound and
 * the compressor share one deflate setup, so the bound matches the stream gzcompress produces. The
 * string form of gzdecompress inflates in 64 KiB chunks up to a size cap. The buffer form runs it
 * with the caller's capacity as that cap, then copies the result.
 */
#include "gzip.h"

#include <climits>
#include <cstring>

namespace {

// Deflate method, 15-bit window with the gzip wrapper, memory level 8.
constexpr int kGzipWindowBits = 31;
constexpr int kMemLevel = 8;

bool initDeflate(z_stream* s) {
    // Zeroing leaves the allocator fields null, so zlib uses its default allocator.
    memset(s, 0, sizeof(*s));
    return deflateInit2(s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemLevel,
                        Z_DEFAULT_STRATEGY) == Z_OK;
}

}  // namespace

uLong GZip::gzcompressBound(uLong ndata) {
    z_stream s;
    // If setup fails, the zlib bound plus a margin stands in for deflateBound.
    if (!initDeflate(&s)) return compressBound(ndata) + 32;
    uLong bound = deflateBound(&s, ndata);
    deflateEnd(&s);
    return bound;
}

int GZip::gzcompress(Bytef* data, uLong ndata, Bytef* zdata, uLong* nzdata) {
    if (!data || ndata == 0 || !zdata || !nzdata) return -1;
    // z_stream counts are uInt, so larger sizes are refused rather than truncated.
    if (ndata > UINT_MAX || *nzdata > UINT_MAX) return -1;
    z_stream s;
    if (!initDeflate(&s)) return -1;
    s.next_in = data;
    s.avail_in = static_cast<uInt>(ndata);
    s.next_out = zdata;
    s.avail_out = static_cast<uInt>(*nzdata);
    int rc = deflate(&s, Z_FINISH);
    uInt left = s.avail_in;
    uLong total = s.total_out;
    // A deflateEnd error only matters once the stream finished; otherwise rc decides the result.
    if (deflateEnd(&s) != Z_OK && rc == Z_STREAM_END) return -1;
    // Output too small: the count of unread input, capped at INT_MAX; -1 when all input was read
    // but the stream did not end.
    if (rc != Z_STREAM_END) return left > 0 ? static_cast<int>(left > INT_MAX ? INT_MAX : left) : -1;
    *nzdata = total;
    return 0;
}

int GZip::gzdecompress(const Byte* zdata, size_t nzdata, std::string* out, size_t maxOut) {
    out->clear();
    if (!zdata || nzdata == 0 || nzdata > UINT_MAX) return -1;
    z_stream s;
    memset(&s, 0, sizeof(s));
    if (inflateInit2(&s, kGzipWindowBits) != Z_OK) return -1;
    s.next_in = const_cast<Byte*>(zdata);
    s.avail_in = static_cast<uInt>(nzdata);
    Byte chunk[65536];
    int rc = Z_OK;
    bool ok = true;
    while (rc != Z_STREAM_END) {
        s.next_out = chunk;
        s.avail_out = sizeof(chunk);
        rc = inflate(&s, Z_NO_FLUSH);
        // Z_BUF_ERROR here means the input ran out before the stream's end.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            ok = false;
            break;
        }
        size_t got = sizeof(chunk) - s.avail_out;
        // out never exceeds maxOut, so the subtraction cannot wrap. With maxOut 100000, a
        // 40000-byte second chunk after 65536 exceeds the 34464 left and fails.
        if (got > maxOut - out->size()) {
            ok = false;
            break;
        }
        out->append(reinterpret_cast<char*>(chunk), got);
    }
    inflateEnd(&s);
    if (!ok) out->clear();
    return ok ? 0 : -1;
}

int GZip::gzdecompress(Byte* zdata, uLong nzdata, Byte* data, uLong* ndata) {
    if (!data || !ndata) return -1;
    std::string out;
    // The capacity becomes the cap, so an oversized stream fails before anything is copied.
    if (gzdecompress(zdata, nzdata, &out, *ndata) != 0) return -1;
    if (!out.empty()) memcpy(data, out.data(), out.size());
    *ndata = out.size();
    return 0;
}
