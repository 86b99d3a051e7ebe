#include "startup_thread.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
#include "progress_judge.h"
#include "sp_file.h"
#include "sp_home.h"
#include "sp_path.h"
#include "thread_activity.h"
#include "user_files_gate.h"
#include "user_files_repair.h"

extern char** environ;

namespace {

using std::chrono::steady_clock;

// What fcitx's main thread and the start-up thread share. Never freed: a
// thread that could not be stopped in time may look at it at the process's end.
struct StartupState {
    std::mutex mutex;
    std::condition_variable done;  // notified when `loading` turns false, and when fcitx is ending
    bool running = false;          // a thread is there and was not stopped during its start-up
    bool loading = false;          // it may still enter the engine
    bool ending = false;           // fcitx is ending: waits let go
    // The thread's signs of progress (its start, a step begun, a piece of a
    // file read) and the looks at it as the kernel sees it, read from other
    // threads while it is loading (it is alive then). While it waits for the
    // repair program, the child is looked at instead, and its output counts.
    ProgressJudge judge{kStartupStepStuck / 4};
    bool watched = false;
    ThreadActivity activity;
    bool childWatched = false;
    bool watchingChild = false;
    ThreadActivity childActivity;
    bool stuck = false;  // a wait found no progress for its bound; cleared by the next
    std::atomic<bool> stop{false};
    // Wakes the thread's wait for the repair program when fcitx ends.
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

StartupState& startup() {
    static StartupState* state = new StartupState;
    return *state;
}

// Under the lock: the thread, or the child it waits for, as the kernel tells
// of it; null when nothing of it can be read.
const ThreadActivity* watchedActivity(const StartupState& state) {
    if (state.watchingChild) return state.childWatched ? &state.childActivity : nullptr;
    return state.watched ? &state.activity : nullptr;
}

// Under the lock.
void progressed(StartupState& state) {
    ThreadLook look;
    if (const ThreadActivity* activity = watchedActivity(state)) {
        look = activity->look();
    } else {
        look.at = steady_clock::now();
    }
    state.judge.progressed(look);
    state.stuck = false;
}

// On the start-up thread, before anything else: from now on its running and
// its waits for a CPU count.
void watchOwnActivity() {
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.watched = state.activity.watchCallingThread();  // its signs alone count without
    progressed(state);
}

// Under the lock, while the thread is loading: a thread that runs, or is
// ready to and waits for a CPU, goes on; only a blocked or sleeping one may be
// stuck.
void lookAtThread(StartupState& state) {
    const ThreadActivity* activity = watchedActivity(state);
    if (activity && state.judge.look(activity->look())) state.stuck = false;
}

bool stopAsked(const char* step) {
    if (!startup().stop.load()) return false;
    DONGLELOG_INFO("threadFunc | fcitx is ending: start-up stopped at %s", step);
    return true;
}

// The start-up goes on at `step` (a step begins, a piece of a file was read),
// unless fcitx is ending: a sign of progress, so that a slow start that goes
// on is waited for, and a stuck one is not. On the start-up thread only.
bool goesOn(const char* step) {
    if (stopAsked(step)) return false;
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    progressed(state);
    return true;
}

// The repair program's start and end switch the looks to it and back, and
// its output is a sign of progress: a child that runs, or writes, goes on; one
// blocked (on another program's repair, on a hung disk) is stuck like any step.
RepairWatch childWatch() {
    RepairWatch watch;
    watch.started = [](pid_t pid) {
        StartupState& state = startup();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.childWatched = state.childActivity.watchProcess(pid);
        state.watchingChild = true;
        progressed(state);
    };
    watch.output = [] {
        StartupState& state = startup();
        std::lock_guard<std::mutex> lock(state.mutex);
        progressed(state);
    };
    watch.ended = [] {
        StartupState& state = startup();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.watchingChild = false;
        state.childActivity.forget();
        progressed(state);
    };
    return watch;
}

// What a stopped program left of the user files is finished first: nothing of
// them is read before. False when fcitx ends meanwhile.
bool repairFirst() {
    if (UserFilesGate::instance().state() != UserFilesGate::State::Pending) return true;
    if (!goesOn("the user files' repair")) return false;
    if (repairUserFilesAtStart(startup().wakeFd, childWatch())) return true;
    DONGLELOG_INFO("threadFunc | fcitx is ending: start-up stopped at the user files' repair");
    return false;
}

enum class StartupWait {
    done,        // the start-up is done with the engine
    ending,      // fcitx is ending (a key's wait)
    stuck,       // no progress for the bound, found by a wait before
    foundStuck,  // no progress for the bound, found by this wait
    tooLong,     // past the wait's latest moment while the start-up went on
};

// Waits, holding `lock`, until one of StartupWait's moments, `latest` at the
// latest. Progress is looked for every quarter of the start-up's bound while
// waiting, so the wait's end moves with it, and a wait is never a tight poll.
StartupWait waitWhileGoingOn(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound, bool forKey,
                             steady_clock::time_point latest) {
    StartupState& state = startup();
    for (;;) {
        if (!state.loading) return StartupWait::done;
        if (forKey && state.ending) return StartupWait::ending;
        lookAtThread(state);
        if (state.stuck) return StartupWait::stuck;
        const steady_clock::time_point now = steady_clock::now();
        if (state.judge.stuck(now, bound)) {
            state.stuck = true;
            return StartupWait::foundStuck;
        }
        if (now >= latest) return StartupWait::tooLong;
        steady_clock::time_point wake = std::min(now + state.judge.lookEvery(), latest);
        // A look that saw the thread ready is settled by the next one, past the bound too.
        if (!state.judge.unsettled()) wake = std::min(wake, state.judge.progressAt() + bound);
        state.done.wait_until(lock, wake);
    }
}

// 0; -1 when it could not be read or written; ECANCELED when `goOn` ended the read.
int copyFile(const std::string& from, const std::string& to, const std::function<bool()>& goOn) {
    std::string bytes;
    const int read = sp::read_whole_file(from.c_str(), bytes, goOn);
    if (read == ECANCELED) return read;
    if (read != 0) return -1;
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
    if (!goesOn("the engine's creation")) return;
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
    const std::function<bool()> goOn = [] { return goesOn("a resource"); };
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

int prepareWorkingResources(const std::string& wubiDir, const std::string& resDir,
                            const std::function<bool()>& goOn) {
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
        if (goOn && !goOn()) return -1;
        const std::string to = resDir + from.substr(from.rfind('/'));
        const int copied = copyFile(from, to, goOn);
        if (copied == ECANCELED) return -1;
        if (copied != 0) {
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
    if (!goesOn("the library")) return;
    DONGLELOG_INFO("FcitxRimeCreate | LoadLibrary Before");
    const int lib = Engine::LoadLibrary(modpaths::engineLibrary());
    DONGLELOG_INFO("FcitxRimeCreate | LoadLibrary end, ret:%d", lib);

    const std::string home = sp::home_dir("~");
    const std::string resDir = home + "/.config/tavrin/res";
    const std::function<bool()> goOn = [] { return goesOn("the working resources"); };
    if (!goOn()) return;
    DONGLELOG_INFO("threadFunc | Copy wubi resource      orrCfgPath:%s", resDir.c_str());
    if (home == "~") {
        // Without HOME there is no folder to copy into; the engine's creation on
        // the literal path then fails and the module runs without conversion.
        DONGLELOG_ERROR("threadFunc | HOME is not set, working resources not prepared");
    } else {
        prepareWorkingResources(std::string(modpaths::resourceRoot()) + "/wubi", resDir, goOn);
    }
    loadEngine(home, resDir);
}

// Hands the engine over; true when the thread was stopped and is to end.
bool leaveEngine() {
    StartupState& state = startup();
    e_ok.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loading = false;
    // Nobody looks at the thread once it is done with the engine.
    state.watched = false;
    state.activity.forget();
    const bool stopped = state.stop.load();
    if (stopped) state.running = false;
    state.done.notify_all();
    return stopped;
}

}  // namespace

void threadFunc() {
    watchOwnActivity();
    if (repairFirst()) startEngine();
    if (leaveEngine()) return;
    retryFailedRepair();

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
    state.watched = false;  // until the thread watches its own
    state.activity.forget();
    state.watchingChild = false;
    state.childActivity.forget();
    progressed(state);  // the thread's start is its first sign
    state.stop.store(false);
    eventfd_t drained;
    eventfd_read(state.wakeFd, &drained);  // the end of an earlier start is over
    // A thread stopped before may have handed over what it had; this one loads anew.
    e_ok.store(false, std::memory_order_release);
    std::thread(threadFunc).detach();
}

bool stopStartupThread(std::chrono::milliseconds bound) {
    StartupState& state = startup();
    state.stop.store(true);
    eventfd_write(state.wakeFd, 1);
    const steady_clock::time_point latest = steady_clock::now() + bound;
    std::unique_lock<std::mutex> lock(state.mutex);
    // A thread that goes on stops at its next step or piece read. A key
    // already held fcitx's main thread, and this end queued behind it, until
    // the start-up was found stuck: waiting again for it only holds the end
    // longer.
    return waitWhileGoingOn(lock, bound, false, latest) == StartupWait::done;
}

bool startupLeftEngine() {
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    return !state.loading;
}

bool waitStartupDone(std::chrono::milliseconds bound) {
    StartupState& state = startup();
    StartupWait waited;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        waited = waitWhileGoingOn(lock, bound, true, steady_clock::time_point::max());
    }
    if (waited == StartupWait::foundStuck) {
        DONGLELOG_ERROR(
            "waitStartupDone | the start-up made no progress for %lld ms: keys go to the application as "
            "typed",
            static_cast<long long>(bound.count()));
    }
    return waited == StartupWait::done;
}

void releaseStartupWaits() {
    StartupState& state = startup();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ending = true;
    state.done.notify_all();
    eventfd_write(state.wakeFd, 1);
}
