#include "startup_thread.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "atomic_file.h"
#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "fixed_resources.h"
#include "module_paths.h"
#include "sp_file.h"
#include "sp_home.h"
#include "sp_path.h"

extern char** environ;

namespace {

// What fcitx's main thread and the start-up thread share. Never freed: a
// thread that could not be stopped in time may look at it at the process's end.
struct StartupState {
    std::mutex mutex;
    std::condition_variable done;  // notified when `loading` turns false, and when fcitx is ending
    bool running = false;          // a thread is there and was not stopped during its start-up
    bool loading = false;          // it may still enter the engine
    bool ending = false;           // fcitx is ending: waits let go
    unsigned step = 0;             // the step it is in, counted from 1
    unsigned stuckStep = 0;        // the step a wait for it found stuck; 0: none
    std::chrono::steady_clock::time_point stepBegan;
    std::atomic<bool> stop{false};
};

StartupState& startup() {
    static StartupState* state = new StartupState;
    return *state;
}

bool stopAsked(const char* step) {
    if (!startup().stop.load()) return false;
    DONGLELOG_INFO("threadFunc | fcitx is ending: start-up stopped at %s", step);
    return true;
}

// A step begins, unless fcitx is ending: waits for the start-up measure how
// long the step it is in has lasted, so that a slow start that steps on is
// waited for, and a stuck one is not.
bool beginStep(const char* step) {
    if (stopAsked(step)) return false;
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.step;
    state.stepBegan = std::chrono::steady_clock::now();
    return true;
}

// Waits, holding `lock`, until the start-up is done with the engine (true), or
// the step it is in has lasted `bound`, or was found stuck before, or (for a
// key's wait) fcitx is ending (false).
bool waitWhileStepping(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound, bool forKey) {
    StartupState& state = startup();
    for (;;) {
        if (!state.loading) return true;
        if ((forKey && state.ending) || state.stuckStep == state.step) return false;
        const std::chrono::steady_clock::time_point until = state.stepBegan + bound;
        if (std::chrono::steady_clock::now() >= until) {
            state.stuckStep = state.step;
            return false;
        }
        state.done.wait_until(lock, until);
    }
}

int copyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    if (sp::read_whole_file(from.c_str(), bytes) != 0) return -1;
    return replaceFileAtomically(to, bytes.data(), bytes.size());
}

int appendLine(const std::string& path, const std::string& line) {
    std::string text;
    sp::read_whole_file(path.c_str(), text);  // a missing file starts empty
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line + "\n";
    return replaceFileAtomically(path, text.data(), text.size());
}

void loadEngine(const std::string& home, const std::string& resDir) {
    if (!beginStep("the engine's creation")) return;
    DONGLELOG_INFO("threadFunc | Engine init");
    const int rc = e.Init(resDir.c_str());
    if (rc != 0) {
        DONGLELOG_ERROR("threadFunc | e.Init   ret:%d", rc);
        return;
    }
    DONGLELOG_INFO("threadFunc | e.Init   ret:%d", rc);

    std::vector<std::string> cloud;
    listDir(home + "/.config/tavrin/celldcits", cloud);
    DONGLELOG_INFO("threadFunc | listDir, thesaurus size: %d", static_cast<int>(cloud.size()));
    const std::vector<OrrResource> fixed =
        fixedResources(home, std::string(modpaths::resourceRoot()) + "/ime");
    const std::function<bool()> goOn = [] { return beginStep("a resource"); };
    int load = e.LoadResource(fixed.data(), static_cast<int>(fixed.size()), goOn);
    // Each cloud dictionary on its own, so one damaged download keeps no other out.
    const int cloudRc = e.LoadCloudDictionaries(cloud, goOn);
    if (load == 0) load = cloudRc;
    if (stopAsked("the resources")) return;
    if (load != 0) {
        DONGLELOG_ERROR("threadFunc | e.LoadResource   ret:%d, home:%s", load, home.c_str());
    } else {
        DONGLELOG_INFO("threadFunc | e.LoadResource   ret:%d, home:%s", load, home.c_str());
    }
}

// Runs the background program with a fixed argument list (no shell) and waits.
void runBackgroundProgram(const char* program) {
    char* const argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        DONGLELOG_ERROR("Ret: %d, errMsg: %s", rc, "");
        return;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (status != 0)
        DONGLELOG_ERROR("Ret: %d, errMsg: %s", status, "");
    else
        DONGLELOG_INFO("threadFunc | %s ended, status:0", program);
}

}  // namespace

int listDir(std::string dir, std::vector<std::string>& files) {
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (struct dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (entry->d_type != DT_REG) continue;
        files.push_back(dir + "/" + name);
    }
    closedir(d);
    return 0;
}

std::vector<OrrResource> fixedResources(const std::string& home, const std::string& imeDir) {
    const std::string user = home + "/.config/tavrin/";
    return fixedResourceTable(imeDir, user + "userdict.bin", user + "usercustom.bin");
}

int prepareWorkingResources(const std::string& wubiDir, const std::string& resDir) {
    const int made = sp::create_directory(resDir.c_str(), false, true);
    if (made != 0) {
        DONGLELOG_ERROR("threadFunc | cannot make %s, errno:%d", resDir.c_str(), made);
        return -1;
    }
    int result = 0;
    std::vector<std::string> files;
    if (listDir(wubiDir, files) != 0) {
        DONGLELOG_ERROR("threadFunc | cannot open %s", wubiDir.c_str());
        result = -1;
    }
    for (const std::string& from : files) {
        const std::string to = resDir + from.substr(from.rfind('/'));
        if (copyFile(from, to) != 0) {
            DONGLELOG_ERROR("threadFunc | copy %s failed", from.c_str());
            result = -1;
        }
    }
    if (appendLine(resDir + "/orr.cfg", resDir) != 0) {
        DONGLELOG_ERROR("threadFunc | append to %s/orr.cfg failed", resDir.c_str());
        result = -1;
    }
    return result;
}

namespace {

// Binds the library, prepares the working copy and loads the engine, each
// step only while fcitx is not ending.
void startEngine() {
    if (!beginStep("the library")) return;
    DONGLELOG_INFO("FcitxRimeCreate | LoadLibrary Before");
    const int lib = Engine::LoadLibrary(modpaths::engineLibrary());
    DONGLELOG_INFO("FcitxRimeCreate | LoadLibrary end, ret:%d", lib);

    const std::string home = sp::home_dir("~");
    const std::string resDir = home + "/.config/tavrin/res";
    if (!beginStep("the working resources")) return;
    DONGLELOG_INFO("threadFunc | Copy wubi resource      orrCfgPath:%s", resDir.c_str());
    if (home == "~") {
        // Without HOME there is no folder to copy into; the engine's creation on
        // the literal path then fails and the module runs without conversion.
        DONGLELOG_ERROR("threadFunc | HOME is not set, working resources not prepared");
    } else {
        prepareWorkingResources(std::string(modpaths::resourceRoot()) + "/wubi", resDir);
    }
    loadEngine(home, resDir);
}

// Hands the engine over; true when the thread was stopped and is to end.
bool leaveEngine() {
    StartupState& state = startup();
    e_ok.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loading = false;
    const bool stopped = state.stop.load();
    if (stopped) state.running = false;
    state.done.notify_all();
    return stopped;
}

}  // namespace

void threadFunc() {
    startEngine();
    if (leaveEngine()) return;

    const char* program = modpaths::backgroundProgram();
    const long period = modpaths::backgroundPeriodSeconds();
    for (;;) {
        DONGLELOG_INFO("Thread function");
        if (program && *program) runBackgroundProgram(program);
        std::this_thread::sleep_for(std::chrono::seconds(period));
    }
}

void startStartupThread() {
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.running) return;
    state.running = true;
    state.loading = true;
    state.ending = false;
    state.stuckStep = 0;
    ++state.step;  // the thread's start is its first step
    state.stepBegan = std::chrono::steady_clock::now();
    state.stop.store(false);
    // A thread stopped before may have handed over what it had; this one loads anew.
    e_ok.store(false, std::memory_order_release);
    std::thread(threadFunc).detach();
}

bool stopStartupThread(std::chrono::milliseconds bound) {
    StartupState& state = startup();
    state.stop.store(true);
    std::unique_lock<std::mutex> lock(state.mutex);
    // A key already held fcitx's main thread, and this end queued behind it,
    // until the step was found stuck: waiting again for the same stuck work
    // only holds the end longer.
    return waitWhileStepping(lock, bound, false);
}

bool startupLeftEngine() {
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    return !state.loading;
}

bool waitStartupDone(std::chrono::milliseconds bound) {
    StartupState& state = startup();
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        const bool foundBefore = state.stuckStep == state.step;
        if (waitWhileStepping(lock, bound, true)) return true;
        if (foundBefore || state.stuckStep != state.step) return false;
    }
    DONGLELOG_ERROR(
        "waitStartupDone | a start-up step not done after %lld ms: keys go to the application as typed",
        static_cast<long long>(bound.count()));
    return false;
}

void releaseStartupWaits() {
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ending = true;
    state.done.notify_all();
}
