// A small in-process crash handler: on a fatal signal it writes a minidump-like
// text file (signal, process, thread, fault address, backtrace) into a folder,
// hands its path to a callback and then lets the signal's default action end
// the process. Everything that runs at crash time uses async-signal-safe calls
// and memory prepared in advance.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace crashdump {

// Appends text and numbers into a fixed buffer without allocating, so crash-time
// code can format messages and paths. Text that does not fit is cut; the buffer
// always stays NUL-terminated.
class SignalSafeText {
public:
    SignalSafeText(char* buf, size_t size);

    SignalSafeText& add(const char* text);
    SignalSafeText& addChar(char c);
    // Decimal number, left-padded with '0' to at least `width` digits.
    SignalSafeText& addUnsigned(unsigned long value, int width = 0);
    SignalSafeText& addSigned(long value);
    SignalSafeText& addHex(unsigned long value);

    const char* c_str() const { return buf_; }
    size_t length() const { return len_; }
    bool truncated() const { return truncated_; }

private:
    char* buf_;
    size_t size_;
    size_t len_;
    bool truncated_;
};

// Writes the whole buffer to a descriptor, retrying on EINTR and short writes.
bool writeAll(int fd, const char* data, size_t len);

// Names the folder a dump goes to and, once written, the dump file itself.
class MinidumpDescriptor {
public:
    explicit MinidumpDescriptor(const std::string& directory);

    const std::string& directory() const { return directory_; }
    // The path of the dump written last; empty before any crash.
    const char* path() const { return path_; }

    // Builds a fresh, unique file name in the folder (crash-time safe).
    void updatePath(unsigned attempt);

private:
    std::string directory_;
    char path_[1024];
};

// Installs itself for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP on an
// alternate signal stack. Only the first crash of the process is handled; the
// handler stays installed for the life of the process.
class ExceptionHandler {
public:
    // Asked before the dump is written; false lets the crash go unhandled.
    typedef bool (*FilterCallback)(void* context);
    // Told the dump's path and whether it was written; its result is the answer
    // to whether the crash was handled.
    typedef bool (*MinidumpCallback)(const MinidumpDescriptor& descriptor, void* context, bool succeeded);

    // `serverFd` stands for an out-of-process crash server, which this handler
    // does not have: it must be -1.
    ExceptionHandler(const MinidumpDescriptor& descriptor, FilterCallback filter, MinidumpCallback callback,
                     void* callbackContext, bool installHandler, int serverFd);
    ~ExceptionHandler();
    ExceptionHandler(const ExceptionHandler&) = delete;
    ExceptionHandler& operator=(const ExceptionHandler&) = delete;

    bool installed() const { return installed_; }

    // Writes the dump and calls the callback; true when the callback reports the
    // crash handled. Public so the signal handler (and tests) can reach it.
    bool handleSignal(int sig, const siginfo_t* info);

private:
    bool install();
    void uninstall();
    bool writeDump(int sig, const siginfo_t* info);

    MinidumpDescriptor descriptor_;
    FilterCallback filter_;
    MinidumpCallback callback_;
    void* callbackContext_;
    bool installed_;
    void* altStack_;
    size_t altStackSize_;
};

}  // namespace crashdump
