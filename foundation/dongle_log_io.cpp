#include "dongle_log_io.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "dongle_log_defs.h"

namespace {

const char* stream_mode(int mode) {
    switch (mode) {
        case 1:
            return "a+b";
        case 2:
            return "wt";
        case 3:
            return "wb";
        default:
            return "a+t";
    }
}

// Whether the file ends in something other than a line feed.
bool ends_open_line(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size == 0) return false;
    char last = '\n';
    if (pread(fd, &last, 1, st.st_size - 1) != 1) return false;
    return last != '\n';
}

// A log written by an earlier version may be readable by all: it is the
// user's own text, so a plain file of ours loses group and other access.
void keep_private(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return;
    if ((st.st_mode & 077) != 0) fchmod(fd, st.st_mode & DONGLELOG_FILE_MODE);
}

}  // namespace

DongleLog_IO_FILE::~DongleLog_IO_FILE() { close(); }

int DongleLog_IO_FILE::open(const char* fn, DongleLog_Mutex* lock, int mode, void*) {
    if (!fn) return EINVAL;
    close();
    // A link planted at the log's name would make us append to (and tighten)
    // a file of someone else's choosing: the log is never opened through one.
    int fd = ::open(fn, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, DONGLELOG_FILE_MODE);
    if (fd < 0) return errno;
    keep_private(fd);
    // The next line must not be glued onto an unfinished last line. Written on
    // the descriptor: a byte written through the stream would fix its
    // orientation, and every later wide write (wide character set) would fail.
    // A full disk refusing it: the first write tries again.
    const bool cut = mode == 0 && ends_open_line(fd) && ::write(fd, "\n", 1) != 1;
    FILE* f = fdopen(fd, stream_mode(mode));
    if (!f) {
        int err = errno;
        ::close(fd);
        return err;
    }
    fseek(f, 0, SEEK_END);
    size_ = ftell(f);
    file_ = f;
    cut_ = cut;
    lock_ = lock;
    fn_ = fn;
    return 0;
}

int DongleLog_IO_FILE::close() {
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
    return 0;
}

// The stream drops what the disk refused, so a line can end up cut, and the
// next one would go on after it. Only a failed write costs anything more.
bool DongleLog_IO_FILE::endCutLine() {
    // A wide stream keeps what the disk refused, from the start of what it
    // last tried to write: written once there is room, part of the cut line
    // would follow it a second time. It is dropped, as a narrow stream does.
    __fpurge(file_);
    clearerr(file_);
    // On the descriptor, as at opening: the stream's orientation stays free.
    const int fd = fileno(file_);
    if (ends_open_line(fd) && ::write(fd, "\n", 1) != 1) return false;
    cut_ = false;
    struct stat st;
    if (size_ >= 0 && fstat(fd, &st) == 0) size_ = static_cast<long>(st.st_size);
    return true;
}

// The descriptor is in append mode, so every write lands at the end of the
// file without a seek (a seek would flush the stream on every line).
int DongleLog_IO_FILE::write(const char* text) {
    if (!file_ || !text) return 0;
    if (cut_ && !endCutLine()) return EOF;
    const size_t len = strlen(text);
    const size_t written = fwrite(text, 1, len, file_);
    if (size_ >= 0) size_ += static_cast<long>(written);
    if (written == len) return 1;
    cut_ = true;
    return EOF;
}

int DongleLog_IO_FILE::write(const wchar_t* text) {
    if (!file_ || !text) return 0;
    if (cut_ && !endCutLine()) return EOF;
    size_ = -1;
    const int rc = fputws(text, file_);
    if (rc < 0) cut_ = true;
    return rc;
}

int DongleLog_IO_FILE::write(const void* data, int len) {
    if (!file_ || !data || len <= 0) return 0;
    if (cut_ && !endCutLine()) return 0;
    const size_t written = fwrite(data, 1, static_cast<size_t>(len), file_);
    if (size_ >= 0) size_ += static_cast<long>(written);
    if (written < static_cast<size_t>(len)) cut_ = true;
    return static_cast<int>(written);
}

int DongleLog_IO_FILE::empty() {
    if (!file_) return -1;
    fflush(file_);
    int rc = ftruncate(fileno(file_), 0);
    if (rc == 0) cut_ = false;
    fseek(file_, 0, SEEK_END);
    size_ = ftell(file_);
    return rc;
}

void DongleLog_IO_FILE::flush() {
    if (file_ && fflush(file_) != 0) cut_ = true;
}

size_t DongleLog_IO_FILE::size() {
    if (!file_) return 0;
    const long pos = size_ >= 0 ? size_ : ftell(file_);
    return pos < 0 ? 0 : static_cast<size_t>(pos);
}

int DongleLog_IO_FILE::backup(const char* bname) {
    if (!bname) return EINVAL;
    if (file_ && ::strcasecmp(bname, fn_.c_str()) == 0) return empty();
    close();
    // A failed rename keeps the file growing under its name; the next line
    // past the limit tries again.
    ::rename(fn_.c_str(), bname);
    const std::string fn = fn_;
    return open(fn.c_str(), lock_, 0, nullptr);
}
