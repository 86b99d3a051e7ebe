#include "dump_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "crash_handler.h"
#include "sp_home.h"
#include "sp_path.h"

extern char** environ;

namespace {

const char kConverter[] = "kestime-minidump";
const char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";
const unsigned kMaxCoreAttempts = 100;
const int kCmdRepeat = 5;

// Creates the core file named by the local time, exclusively and private to the
// user; a second crash within the same second gets "-1", "-2", ... before
// ".core" rather than replacing the first. Returns the descriptor or -1.
int createCoreFile(const char* folder, char* path, size_t pathSize) {
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    for (unsigned attempt = 0; attempt < kMaxCoreAttempts; ++attempt) {
        crashdump::SignalSafeText text(path, pathSize);
        text.add(folder).addChar('/').addUnsigned(static_cast<unsigned long>(lt.tm_year + 1900), 4);
        text.addUnsigned(static_cast<unsigned long>(lt.tm_mon + 1), 2).addUnsigned(lt.tm_mday, 2);
        text.addUnsigned(lt.tm_hour, 2).addUnsigned(lt.tm_min, 2).addUnsigned(lt.tm_sec, 2);
        if (attempt > 0) text.addChar('-').addUnsigned(attempt);
        text.add(".core");
        if (text.truncated()) return -1;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Finds the converter on PATH the way a shell would, but skips empty elements
// (they would mean the current folder). Fills `path`; false when not found.
bool findConverter(char* path, size_t pathSize) {
    const char* search = getenv("PATH");
    if (!search || !*search) search = kDefaultSearchPath;
    while (*search) {
        const char* end = search;
        while (*end && *end != ':') ++end;
        if (end != search) {
            crashdump::SignalSafeText text(path, pathSize);
            for (const char* c = search; c != end; ++c) text.addChar(*c);
            text.addChar('/').add(kConverter);
            if (!text.truncated() && access(path, X_OK) == 0) return true;
        }
        search = *end ? end + 1 : end;
    }
    return false;
}

// Runs the converter with the dump as its one argument and its standard output
// on `coreFd`, and waits for it. No shell, no allocation: the child is made with
// a bare clone so that no fork handler or allocator lock of the crashed process
// is involved.
void runConverter(const char* converter, const char* dumpPath, int coreFd) {
    char* const argv[] = {const_cast<char*>(kConverter), const_cast<char*>(dumpPath), nullptr};
    long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid < 0) return;
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);  // ignored by the crashed process (dumpCallback)
        if (dup2(coreFd, STDOUT_FILENO) < 0) _exit(126);
        execve(converter, argv, environ);
        _exit(127);
    }
    int status = 0;
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
    }
}

// A core the converter left empty (none is installed, or it failed) gets the
// dump's own text, so that a crash always leaves something to read.
void copyDumpIfEmpty(const char* dumpPath, int coreFd) {
    struct stat st;
    if (fstat(coreFd, &st) != 0 || st.st_size != 0) return;
    int dumpFd = open(dumpPath, O_RDONLY | O_CLOEXEC);
    if (dumpFd < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(dumpFd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !crashdump::writeAll(coreFd, buf, static_cast<size_t>(n))) break;
    }
    close(dumpFd);
}

void printCommand(const char* dumpPath, const char* corePath) {
    char line[2200];
    crashdump::SignalSafeText text(line, sizeof(line));
    text.add("cmd:").add(kConverter).addChar(' ').add(dumpPath).add(" > ").add(corePath).addChar('\n');
    for (int i = 0; i < kCmdRepeat; ++i) crashdump::writeAll(STDOUT_FILENO, text.c_str(), text.length());
}

}  // namespace

// ---- CTools ----

std::string CTools::get_current_user_dir() {
    return sp::home_dir("/tmp", sp::kHomePasswordFirst | sp::kHomeEmptyIsUnset);
}

// ---- DumpTool ----

DumpTool* DumpTool::tool = nullptr;

DumpTool::DumpTool() : m_path(CTools::get_current_user_dir() + "/.cache/tavrin/dump/"), eh(nullptr) {}

DumpTool* DumpTool::getInstance() {
    if (!tool) tool = new DumpTool();
    return tool;
}

void DumpTool::setAppName(const std::string& name) {
    if (eh) return;  // installed already; appending the name twice would break the folder
    m_appName = name.empty() ? "inputmethod" : name;
    m_path += m_appName;
    makePath(m_path);
    // The core's name is local time: the time zone is read now, as reading it
    // at crash time would allocate in a process whose heap may be what broke.
    tzset();
    crashdump::MinidumpDescriptor descriptor("/tmp");
    eh = new crashdump::ExceptionHandler(descriptor, nullptr, dumpCallback, nullptr, true, -1);
}

std::string DumpTool::getDumpFilePath() { return m_path; }

bool DumpTool::isDirExist(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DumpTool::makePath(const std::string& path) {
    return sp::create_directory(path.c_str(), false, true) == 0;
}

// ---- crash callback ----

bool dumpCallback(const crashdump::MinidumpDescriptor& descriptor, void* /*context*/, bool succeeded) {
    const char* folder = DumpTool::getInstance()->dumpFolder();
    char corePath[1024];
    int coreFd = createCoreFile(folder, corePath, sizeof(corePath));
    // A standard output nobody reads any more (a session's closed pipe) must
    // not end the process before the core is filled.
    signal(SIGPIPE, SIG_IGN);
    printCommand(descriptor.path(), coreFd >= 0 ? corePath : "(no core file)");
    if (coreFd < 0) return succeeded;
    char converter[1024];
    if (findConverter(converter, sizeof(converter))) runConverter(converter, descriptor.path(), coreFd);
    copyDumpIfEmpty(descriptor.path(), coreFd);
    close(coreFd);
    return succeeded;
}
