// What the module knows of a user file it last read or wrote: its stamp, and a
// digest of its bytes, so that the same bytes under a new stamp (a backup
// tool's copy with its time kept, a touch, the same bytes written in place)
// are told from a file another program put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kestime_cfg.h"

struct KnownFile {
    KestimeCfg::FileStamp stamp;
    bool digested = false;  // digest is that of the file's bytes
    uint64_t digest = 0;

    bool operator==(const KnownFile& o) const {
        return stamp == o.stamp && digested == o.digested && digest == o.digest;
    }
};

uint64_t contentDigest(const void* data, size_t size);
// The file with this stamp holds these bytes.
KnownFile knownFileOf(const KestimeCfg::FileStamp& stamp, const void* data, size_t size);
// The file at `path`, whose stamp is `stamp`, is the known file or holds its
// bytes (read only when the stamps differ and the sizes do not).
bool holdsKnownFile(const std::string& path, const KestimeCfg::FileStamp& stamp, const KnownFile& known);
