/*
 * Unpacks a single-entry ZIP archive held in memory: openArchive wraps the input string's bytes in
 * a libzip buffer source without copying them, zipDecompress checks for exactly one entry and
 * opens it, and readEntry pulls it in pieces of kPiece bytes into a buffer of
 * kThesaurusZipMaxEntry bytes. Output is appended only after the whole entry was read, so every
 * failure leaves it untouched. The input string must outlive the archive, which the unique_ptr
 * discards when zipDecompress returns.
 */
#include "zip_unpack.h"

#include <zip.h>

#include <memory>
#include <vector>

#include "dongle_log.h"

namespace {

constexpr zip_uint64_t kPiece = 4096;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Opens `input` as an archive without copying it; null on any libzip error.
std::unique_ptr<zip_t, ArchiveCloser> openArchive(const std::string& input) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(input.data(), input.size(), 0, &error);
    if (!source) {
        DONGLELOG_ERROR("zipDecompress | source, err:%s", zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        DONGLELOG_ERROR("zipDecompress | open, err:%s", zip_error_strerror(&error));
        zip_source_free(source);  // not taken over by a failed open
    }
    zip_error_fini(&error);
    return std::unique_ptr<zip_t, ArchiveCloser>(archive);
}

// Reads the whole entry, at most kThesaurusZipMaxEntry bytes; false on a read
// error or when the entry is longer.
bool readEntry(zip_file_t* file, std::vector<char>& buffer, size_t& length) {
    length = 0;
    for (;;) {
        // With the buffer full, a one-byte probe decides: 0 means the entry ended exactly at the
        // limit and is accepted, anything else refuses it.
        if (length == buffer.size()) {
            char probe;
            const zip_int64_t extra = zip_fread(file, &probe, 1);
            if (extra == 0) return true;
            DONGLELOG_ERROR("zipDecompress | entry larger than %zu bytes", buffer.size());
            return false;
        }
        const zip_uint64_t room = buffer.size() - length;
        // Each read asks for kPiece bytes or the room left, whichever is smaller, e.g. with 17
        // bytes of room it asks for 17.
        const zip_int64_t got = zip_fread(file, buffer.data() + length, room < kPiece ? room : kPiece);
        if (got == 0) return true;
        if (got < 0) {
            DONGLELOG_ERROR("zipDecompress | read failed after %zu bytes: %s", length,
                            zip_error_strerror(zip_file_get_error(file)));
            return false;
        }
        length += static_cast<size_t>(got);
    }
}

}  // namespace

int zipDecompress(std::string& input, std::string& output) {
    std::unique_ptr<zip_t, ArchiveCloser> archive = openArchive(input);
    if (!archive) return 0;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), ZIP_FL_UNCHANGED);
    if (entries != 1) {
        DONGLELOG_ERROR("zipDecompress | %lld entries, one expected", static_cast<long long>(entries));
        return 0;
    }
    const char* name = zip_get_name(archive.get(), 0, ZIP_FL_UNCHANGED);
    if (!name) return 0;
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive.get(), 0, 0));
    if (!file) {
        DONGLELOG_ERROR("zipDecompress | cannot open entry, err:%s", zip_strerror(archive.get()));
        return 0;
    }
    // The full limit is allocated up front; readEntry fills it and reports the length actually
    // used.
    std::vector<char> buffer(kThesaurusZipMaxEntry, 0);
    size_t length = 0;
    if (!readEntry(file.get(), buffer, length)) return 0;
    output.append(buffer.data(), length);
    return 1;
}
