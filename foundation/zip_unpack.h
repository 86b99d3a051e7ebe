// Unpacking a downloaded cloud dictionary: the service ships each dictionary as
// a ZIP archive with exactly one entry, which is unpacked from memory. A library
// of its own (kestime_zip), so every program that downloads dictionaries links it.
#pragma once

#include <cstddef>
#include <string>

// The largest entry accepted. A dictionary is never partially loaded: a larger
// entry is refused rather than cut, since a cut file is a corrupted dictionary.
constexpr size_t kThesaurusZipMaxEntry = 1048576;

// Appends the archive's one entry to `output`; 1 on success, 0 when the bytes are
// not a ZIP archive, hold other than one entry, the entry cannot be read whole,
// or it is larger than kThesaurusZipMaxEntry (`output` is then unchanged).
int zipDecompress(std::string& input, std::string& output);
