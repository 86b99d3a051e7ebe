/*
 * Installs one process-wide handler for six fatal signals. On the first crash it writes a small
 * text dump into a uniquely named file, passes the result to the user callback and re-raises the
 * signal so its default action ends the process. Crash-time formatting goes through SignalSafeText
 * on fixed buffers. Install and uninstall share file-level state: the saved signal actions, the
 * saved alternate stack and the installed handler pointer.
 */
#include "crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace crashdump {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
const int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Generous, because the callback runs on it too (and sanitizer builds use big frames).
const size_t kAltStackSize = 256 * 1024;
const int kMaxFrames = 64;
const unsigned kMaxNameAttempts = 100;

ExceptionHandler* g_handler = nullptr;
// Filled by install() in kSignals order and restored by uninstall(), so the two must pair up index
// by index.
struct sigaction g_oldActions[kSignalCount];
stack_t g_oldStack;
// Set by the first thread to reach onFatalSignal; every later fault sees 1 and waits instead of
// writing a second dump.
std::atomic<int> g_crashing(0);

void setDefaultActions() {
    for (int sig : kSignals) {
        struct sigaction sa;
        memset(&sa, 0, sizeof(sa));
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = SIG_DFL;
        sigaction(sig, &sa, nullptr);
    }
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    // From here on a second fault (in this code or another thread) takes the
    // default action instead of coming back here.
    setDefaultActions();
    // exchange() both tests and sets in one atomic step, so of two threads faulting at once
    // exactly one proceeds.
    if (g_crashing.exchange(1) != 0) {
        // Another thread is writing the dump; its re-raise ends the process.
        for (;;) pause();
    }
    if (g_handler) g_handler->handleSignal(sig, info);
    // The signal is blocked while this handler runs, so the re-raised one is
    // delivered, with its default action, as soon as the handler returns.
    raise(sig);
}

long currentThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

}  // namespace

// ---- SignalSafeText ----

SignalSafeText::SignalSafeText(char* buf, size_t size) : buf_(buf), size_(size), len_(0), truncated_(false) {
    if (size_ > 0) buf_[0] = '\0';
}

SignalSafeText& SignalSafeText::addChar(char c) {
    // Keeps one byte for the terminating NUL: with size 4, at most three characters fit and the
    // fourth sets truncated_.
    if (len_ + 1 < size_) {
        buf_[len_++] = c;
        buf_[len_] = '\0';
    } else {
        truncated_ = true;
    }
    return *this;
}

SignalSafeText& SignalSafeText::add(const char* text) {
    if (!text) return *this;
    for (; *text; ++text) addChar(*text);
    return *this;
}

SignalSafeText& SignalSafeText::addUnsigned(unsigned long value, int width) {
    char digits[24];
    int n = 0;
    // Digits are collected least significant first, then emitted in reverse; for example,
    // addUnsigned(7, 3) pads to "007".
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < static_cast<int>(sizeof(digits)));
    for (int pad = n; pad < width; ++pad) addChar('0');
    while (n > 0) addChar(digits[--n]);
    return *this;
}

SignalSafeText& SignalSafeText::addSigned(long value) {
    if (value < 0) {
        addChar('-');
        // Negating in unsigned arithmetic keeps the most negative long from overflowing, as -value
        // would.
        return addUnsigned(0UL - static_cast<unsigned long>(value));
    }
    return addUnsigned(static_cast<unsigned long>(value));
}

SignalSafeText& SignalSafeText::addHex(unsigned long value) {
    static const char kHex[] = "0123456789abcdef";
    char digits[20];
    int n = 0;
    do {
        digits[n++] = kHex[value & 0xf];
        value >>= 4;
    } while (value != 0);
    add("0x");
    while (n > 0) addChar(digits[--n]);
    return *this;
}

bool writeAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        // A write interrupted before any byte is retried; any other failure, or a zero-byte write,
        // gives up and reports false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// ---- MinidumpDescriptor ----

MinidumpDescriptor::MinidumpDescriptor(const std::string& directory) : directory_(directory) {
    path_[0] = '\0';
}

// Builds "<dir>/kestime-<pid>-<tid>-<seconds>-<attempt>.dmp"; for example, pid 1234, tid 1240 and
// attempt 0 give "kestime-1234-1240-<seconds>-0.dmp". A path too long for path_ is cut.
void MinidumpDescriptor::updatePath(unsigned attempt) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    SignalSafeText text(path_, sizeof(path_));
    text.add(directory_.c_str()).add("/kestime-").addUnsigned(static_cast<unsigned long>(getpid()));
    text.addChar('-').addUnsigned(static_cast<unsigned long>(currentThreadId()));
    text.addChar('-').addUnsigned(static_cast<unsigned long>(now.tv_sec));
    text.addChar('-').addUnsigned(attempt).add(".dmp");
}

// ---- ExceptionHandler ----

ExceptionHandler::ExceptionHandler(const MinidumpDescriptor& descriptor, FilterCallback filter,
                                   MinidumpCallback callback, void* callbackContext, bool installHandler,
                                   int serverFd)
    : descriptor_(descriptor),
      filter_(filter),
      callback_(callback),
      callbackContext_(callbackContext),
      installed_(false),
      altStack_(nullptr),
      altStackSize_(0) {
    // Resolve the unwinder now: its first use loads a library, which must not
    // happen inside a signal handler.
    void* frames[2];
    backtrace(frames, 2);
    // With installHandler false the object exists but catches nothing, and installed() stays
    // false.
    if (installHandler && serverFd == -1) installed_ = install();
}

ExceptionHandler::~ExceptionHandler() { uninstall(); }

bool ExceptionHandler::install() {
    if (g_handler) return false;  // one handler per process
    stack_t current;
    // The alternate stack is set only for the calling thread, and only when none is active or the
    // active one is smaller than 256 KiB; otherwise the existing stack is kept.
    if (sigaltstack(nullptr, &current) == 0 &&
        ((current.ss_flags & SS_DISABLE) || current.ss_size < kAltStackSize)) {
        void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem != MAP_FAILED) {
            stack_t ours;
            memset(&ours, 0, sizeof(ours));
            ours.ss_sp = mem;
            ours.ss_size = kAltStackSize;
            // The previous stack goes into g_oldStack so uninstall() can restore it; if setting
            // ours fails, the mapping is released and handlers run on the normal stack.
            if (sigaltstack(&ours, &g_oldStack) == 0) {
                altStack_ = mem;
                altStackSize_ = kAltStackSize;
            } else {
                munmap(mem, kAltStackSize);
            }
        }
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sigemptyset(&sa.sa_mask);
    // Blocking all six signals while the handler runs keeps a second one of them from interrupting
    // the dump.
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &g_oldActions[i]);
    g_handler = this;
    return true;
}

void ExceptionHandler::uninstall() {
    // Only the handler that actually installed itself restores the saved actions, so a second,
    // uninstalled instance cannot undo the first one's setup.
    if (!installed_ || g_handler != this) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_oldActions[i], nullptr);
    g_handler = nullptr;
    if (altStack_) {
        stack_t current;
        // Give the thread its old stack back only when ours is still the one in place.
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == altStack_) {
            sigaltstack(&g_oldStack, nullptr);
            munmap(altStack_, altStackSize_);
        }
        altStack_ = nullptr;
    }
    installed_ = false;
}

bool ExceptionHandler::handleSignal(int sig, const siginfo_t* info) {
    // A filter that declines skips the dump and the callback entirely.
    if (filter_ && !filter_(callbackContext_)) return false;
    bool written = writeDump(sig, info);
    // Without a callback, a successfully written dump counts as handled.
    if (!callback_) return written;
    return callback_(descriptor_, callbackContext_, written);
}

bool ExceptionHandler::writeDump(int sig, const siginfo_t* info) {
    int fd = -1;
    // O_EXCL never overwrites an existing file: a name clash tries the next attempt number, up to
    // 100, while any other open error stops at once. The file is readable only by its owner.
    for (unsigned attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
        descriptor_.updatePath(attempt);
        fd = open(descriptor_.path(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    // The header must fit in 512 bytes; anything longer is cut off, not written in pieces.
    char buf[512];
    SignalSafeText text(buf, sizeof(buf));
    text.add("kestime crash dump\nsignal: ").addSigned(sig);
    text.add("\npid: ").addUnsigned(static_cast<unsigned long>(getpid()));
    text.add("\ntid: ").addUnsigned(static_cast<unsigned long>(currentThreadId()));
    // Only a fault raised by the kernel carries an address; a sent signal does not.
    bool fault = info && info->si_code > 0;
    text.add("\nfault address: ").addHex(fault ? reinterpret_cast<unsigned long>(info->si_addr) : 0UL);
    text.add("\nsignal code: ").addSigned(info ? info->si_code : 0);
    text.add("\nbacktrace:\n");
    bool ok = writeAll(fd, text.c_str(), text.length());

    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    // backtrace_symbols_fd writes straight to the file without allocating, unlike
    // backtrace_symbols.
    if (count > 0) backtrace_symbols_fd(frames, count, fd);
    // A failed close also marks the dump as not written, even when every write succeeded.
    if (close(fd) != 0) ok = false;
    return ok;
}

}  // namespace crashdump
