/*
 * Small file helpers built on stat and stdio: timestamps and size, a check for text, readers that
 * load a whole file into memory, and an appender that grows a RIFF/WAVE file and rewrites its size
 * fields. Both byte readers share readAtMost, which enforces the byte limit and a cancel callback
 * chunk by chunk. read_regular_file also checks the file type before opening and again on the open
 * descriptor. The version and string-info queries always return empty.
 */
#include "sp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sp_convert.h"

namespace sp {

namespace {

constexpr size_t kReadChunk = 1000;

// Header length of a RIFF/WAVE block: 44 with "data" at 36, 58 with "data" at 50, else 0.
size_t wav_header_len(const char* p, size_t n) {
    if (n < 44 || std::memcmp(p, "RIFF", 4) != 0) return 0;
    if (std::memcmp(p + 36, "data", 4) == 0) return 44;
    if (n >= 58 && std::memcmp(p + 50, "data", 4) == 0) return 58;
    return 0;
}

// Stores v little-endian at offset. This moves the stream position, so a caller that appends must
// seek to the end again first.
void put_le32(FILE* f, long offset, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(b, 1, 4, f);
}

// Leaves the stream position at the end as a side effect.
long file_length(FILE* f) {
    std::fseek(f, 0, SEEK_END);
    return std::ftell(f);
}

// A file shorter than 58 bytes still works: wav_header_len gets only the bytes read and returns 0
// below 44.
size_t header_in_file(FILE* f) {
    char head[58];
    std::fseek(f, 0, SEEK_SET);
    size_t n = std::fread(head, 1, sizeof(head), f);
    return wav_header_len(head, n);
}

// The RIFF size at offset 4 counts everything after the first 8 bytes, and the field just before
// the data holds the data length. A 1044-byte file with a 44-byte header gets 1036 at offset 4 and
// 1000 at offset 40.
void fix_wav_sizes(FILE* f, size_t header) {
    long size = file_length(f);
    put_le32(f, 4, static_cast<uint32_t>(size - 8));
    put_le32(f, static_cast<long>(header) - 4, static_cast<uint32_t>(size - static_cast<long>(header)));
    if (header == 58) put_le32(f, 46, static_cast<uint32_t>(size - 58));
}

}  // namespace

int get_file_time(const char* file, time_t& tm_created, time_t& tm_modified) {
    tm_created = 0;
    tm_modified = 0;
    if (!file) return 0;
    struct stat st;
    int rc = ::stat(file, &st);
    if (rc != 0) return rc;
    // st_ctime is the time of the last status change, and that is what is returned as created.
    tm_created = st.st_ctime;
    tm_modified = st.st_mtime;
    return 0;
}

// Errors are dropped: get_file_time zeroes both times first, so a missing file gives 0.
time_t get_file_mtime(const char* file) {
    time_t created, modified;
    get_file_time(file, created, modified);
    return modified;
}

time_t get_file_ctime(const char* file) {
    time_t created, modified;
    get_file_time(file, created, modified);
    return created;
}

int get_file_size(const char* file, uint32_t& size) {
    size = 0;
    if (!file) return 0;
    struct stat st;
    int rc = ::stat(file, &st);
    if (rc == 0) size = static_cast<uint32_t>(st.st_size);
    return rc;
}

// True unless a byte below 32, other than tab, CR or LF, appears in the first maxs bytes. Bytes
// from 128 up pass, an empty file or a maxs of 0 counts as text, and a file that cannot be opened
// does not.
bool is_text_file(const char* file, size_t maxs) {
    FILE* f = file ? std::fopen(file, "rb") : nullptr;
    if (!f) return false;
    bool text = true;
    char buf[kReadChunk];
    size_t left = maxs;
    while (text && left > 0) {
        size_t n = std::fread(buf, 1, left < sizeof(buf) ? left : sizeof(buf), f);
        if (n == 0) break;
        for (size_t i = 0; i < n && text; ++i) {
            unsigned char c = static_cast<unsigned char>(buf[i]);
            text = c >= 32 || c == '\t' || c == '\r' || c == '\n';
        }
        left -= n;
    }
    std::fclose(f);
    return text;
}

namespace {

// 0 when st describes a regular file of at most max_bytes.
int checkRegular(const struct stat& st, size_t max_bytes) {
    // Only an lstat result can show a link; ELOOP is also what O_NOFOLLOW reports for one.
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) return EFBIG;
    return 0;
}

// Reads to the end, at most max_bytes; EFBIG when the file holds more (it grew
// since fstat), ECANCELED when goes_on said so.
int readAtMost(int fd, size_t max_bytes, std::string& data, const read_goes_on& goes_on) {
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Checked before appending, so data never grows past max_bytes. With a limit of 10000 and
        // 8192 bytes held, a further 8192-byte read is refused.
        if (data.size() + static_cast<size_t>(n) > max_bytes) return EFBIG;
        data.append(buf, static_cast<size_t>(n));
        // goes_on is asked after each appended chunk; on ECANCELED the caller clears what was
        // read.
        if (goes_on && !goes_on()) return ECANCELED;
    }
}

}  // namespace

// No limit but the string's max_size: a FIFO or device is read until end of file, and only a
// regular file's size is used to reserve. Any error clears data.
int read_whole_file(const char* file, std::string& data, const read_goes_on& goes_on) {
    data.clear();
    if (!file) return EINVAL;
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = 0;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        rc = errno;
    } else if (S_ISDIR(st.st_mode)) {
        rc = EISDIR;
    } else if (S_ISREG(st.st_mode)) {
        data.reserve(static_cast<size_t>(st.st_size));
    }
    if (rc == 0) rc = readAtMost(fd, data.max_size(), data, goes_on);
    ::close(fd);
    if (rc != 0) data.clear();
    return rc;
}

int read_regular_file(const char* file, size_t max_bytes, bool no_follow, std::string& data,
                      const read_goes_on& goes_on) {
    data.clear();
    if (!file) return EINVAL;
    // Looked at before opening: opening a device or a FIFO can block or act.
    struct stat st;
    if ((no_follow ? ::lstat(file, &st) : ::stat(file, &st)) != 0) return errno;
    if (int rc = checkRegular(st, max_bytes)) return rc;
    // O_NONBLOCK keeps the open from waiting if a FIFO has replaced the file since the stat.
    // O_NOFOLLOW makes a link in that place fail.
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (no_follow ? O_NOFOLLOW : 0));
    if (fd < 0) return errno;
    // And again what was opened, which may have been put in place meanwhile.
    int rc = ::fstat(fd, &st) != 0 ? errno : checkRegular(st, max_bytes);
    if (rc == 0) {
        data.reserve(static_cast<size_t>(st.st_size));
        rc = readAtMost(fd, max_bytes, data, goes_on);
    }
    ::close(fd);
    if (rc != 0) {
        data.clear();
        // Also frees the reserve, which may have been sized from a large file.
        data.shrink_to_fit();
    }
    return rc;
}

int read_text_file(const char* file, std::string& text) { return read_whole_file(file, text); }

// The wide stream turns bytes into wide units according to its locale. Errors after opening are
// not reported, and the result is then 0. errno is cleared first so that only a failure from this
// open is returned, or ENOENT when the stream set none.
int read_text_file(const char* file, std::wstring& text) {
    text.clear();
    if (!file) return EINVAL;
    errno = 0;
    std::wifstream in(file, std::ios::binary);
    if (!in) return errno ? errno : ENOENT;
    wchar_t buf[kReadChunk];
    while (in.read(buf, kReadChunk) || in.gcount() > 0) text.append(buf, static_cast<size_t>(in.gcount()));
    return 0;
}

// Opens an existing file for update, or else creates it; returns 2 when neither works or file is
// null. When the file already has content, an incoming WAV header is dropped so that only the
// bytes after it are added, and the size fields are then rewritten. A 1044-byte file given a
// 544-byte block with a 44-byte header grows by 500 to 1544, with 1536 and 1500 written.
int cat_audio_file(const char* file, const char* data, int bytes, bool fail_if_exist) {
    FILE* f = file ? std::fopen(file, "r+b") : nullptr;
    if (!f && file) f = std::fopen(file, "w+b");
    if (!f) return 2;
    if (data && bytes > 0) {
        size_t n = static_cast<size_t>(bytes);
        size_t header = wav_header_len(data, n);
        size_t skip = (header > 0 && file_length(f) > 0) ? header : 0;
        std::fseek(f, 0, SEEK_END);
        std::fwrite(data + skip, 1, n - skip, f);
        // A block without a header still updates a file that has one; 43 is one byte short of the
        // shortest header.
        if (header == 0 && file_length(f) > 43) header = header_in_file(f);
        if (header > 0) fix_wav_sizes(f, header);
    }
    std::fclose(f);
    return 0;
}

int system(const char* cmd) { return ::system(cmd); }
// A null command stays null, which asks the C library whether a shell exists.
int system(const wchar_t* cmd) { return ::system(cmd ? wchar2char(cmd).c_str() : nullptr); }
int last_error() { return errno; }

// Always empty, whatever the file.
std::string get_file_version(const char* file) { return std::string(); }
std::string get_prod_version(const char* file) { return std::string(); }
std::string get_file_strinfo(const char* file, const char* info_name) { return std::string(); }

// Clears the caller's buffer when one is given, and returns it.
char* get_file_version(char* ver, const char* file) {
    if (ver) ver[0] = 0;
    return ver;
}

char* get_prod_version(char* ver, const char* file) {
    if (ver) ver[0] = 0;
    return ver;
}

char* get_file_strinfo(char* info, const char* file, const char* info_name) {
    if (info) info[0] = 0;
    return info;
}

}  // namespace sp
