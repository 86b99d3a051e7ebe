/*
 * Recognizes a file by its stamp, and falls back to a 64-bit content digest when the stamp changed
 * but the size did not.
 */
#include "known_file.h"

#include "sp_file.h"

uint64_t contentDigest(const void* data, size_t size) {
    // FNV-1a: the files are the user's own, so only chance matters.
    uint64_t hash = 14695981039346656037ULL;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;
    return hash;
}

KnownFile knownFileOf(const KestimeCfg::FileStamp& stamp, const void* data, size_t size) {
    KnownFile known;
    known.stamp = stamp;
    // A digest is kept only for data whose byte count equals the stamp's size, so a buffer that
    // cannot be the file's content is never digested.
    known.digested = data != nullptr && stamp.exists && static_cast<long long>(size) == stamp.size;
    if (known.digested) known.digest = contentDigest(data, size);
    return known;
}

bool holdsKnownFile(const std::string& path, const KestimeCfg::FileStamp& stamp, const KnownFile& known) {
    if (stamp == known.stamp) return true;
    // A different size, a missing file or no stored digest rules out a match without reading
    // anything.
    if (!known.digested || !stamp.exists || stamp.size != known.stamp.size) return false;
    std::string bytes;
    const size_t limit = static_cast<size_t>(known.stamp.size);
    if (sp::read_regular_file(path.c_str(), limit, true, bytes) != 0 || bytes.size() != limit) return false;
    return contentDigest(bytes.data(), bytes.size()) == known.digest;
}
