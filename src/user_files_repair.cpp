#include "user_files_repair.h"

#include <memory>
#include <optional>
#include <string>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "imehotkey.h"
#include "kestime_cfg.h"
#include "main_thread_queue.h"
#include "module_paths.h"
#include "progress_judge.h"
#include "repair_retry.h"
#include "settings_reload.h"
#include "settings_save_retry.h"
#include "sp_home.h"
#include "status_buttons.h"
#include "thread_activity.h"
#include "user_files_gate.h"
#include "voice_control.h"
#include "workleft.h"

namespace {

// fcitx's main thread's own: set at create, cleared at destroy.
_FcitxInstance* g_instance = nullptr;
bool g_lastTried = false;

UserFilesGate& gate() { return UserFilesGate::instance(); }

bool workLeftAtStart() {
    // The swap's own rule for the home.
    const std::optional<std::string> home = sp::find_home(sp::kHomeEmptyIsUnset);
    return home && userfiles::workLeft(*home);
}

bool failed(const RepairRun& run) {
    return run.end != RepairRun::Reported || run.report.outcome == userfiles::RepairReport::Failed;
}

void logOutcome(const RepairRun& run) {
    const userfiles::RepairReport& r = run.report;
    if (run.end != RepairRun::Reported) {
        DONGLELOG_ERROR(
            "userFilesRepair | FAILED: the repair program %s: %s; the user files in place are read, and none "
            "is written until a repair succeeds",
            modpaths::repairProgram(), run.why.c_str());
    } else if (r.outcome == userfiles::RepairReport::Failed) {
        DONGLELOG_ERROR(
            "userFilesRepair | FAILED: what a stopped login, logout or install left could not be finished "
            "(the repair's lines above say why); the user files in place are read, and none is written "
            "until a repair succeeds");
    } else if (r.outcome == userfiles::RepairReport::Finished) {
        DONGLELOG_WARN(
            "userFilesRepair | what a stopped login, logout or install left was finished: %zu cloud "
            "dictionaries put back, %zu removed",
            r.putBack.size(), r.removed.size());
    } else if (r.outcome == userfiles::RepairReport::LeftToOwner) {
        DONGLELOG_WARN("userFilesRepair | a login or logout under way in the settings program is left to it");
    } else {
        DONGLELOG_INFO("userFilesRepair | nothing was left to finish");
    }
}

// The engine's cloud dictionaries as the repair left the folder.
void cloudDictionariesFollow(const userfiles::RepairReport& report) {
    for (const std::string& path : report.removed) e.UnloadThesaurusResource(path);
    // One loaded from the same path before is taken out first: the file put back is another.
    for (const std::string& path : report.putBack) e.UnloadThesaurusResource(path);
    e.LoadCloudDictionaries(report.putBack);
}

// What a repair's end changes: the gate, the engine's writes and dictionaries
// (`engineFree`: no other thread loads into it), and the settings, which
// follow on fcitx's main thread.
void takeOutcome(const RepairRun& run, bool engineFree) {
    logOutcome(run);
    const UserFilesGate::Change change = gate().repaired(failed(run));
    if (change.from == UserFilesGate::State::Pending && change.to == UserFilesGate::State::Failed) {
        // Before the engine reads the dictionary: the words it learns stay for the user's own.
        e.HoldUserdictWrites();
    }
    if (change.from == UserFilesGate::State::Failed && change.to == UserFilesGate::State::Open &&
        engineFree && e_ok.load(std::memory_order_acquire)) {
        e.ReleaseUserdictWrites();
        cloudDictionariesFollow(run.report);
    }
}

// The last try's watch: a repair slow but going on (a busy machine, a slow
// disk) is waited for, one blocked (another program's repair, a hung disk) is
// not, as for any step of the start.
RepairWatch lastTryWatch() {
    struct Follow {
        ProgressJudge judge{kLastRepairTry / 4};
        ThreadActivity child;
    };
    const auto follow = std::make_shared<Follow>();
    RepairWatch watch;
    watch.started = [follow](pid_t pid) {
        follow->child.watchProcess(pid);
        follow->judge.progressed(follow->child.look());
    };
    watch.output = [follow] { follow->judge.progressed(follow->child.look()); };
    watch.ended = [follow] { follow->child.forget(); };
    watch.lookEvery = follow->judge.lookEvery();
    watch.goesOn = [follow] {
        follow->judge.look(follow->child.look());
        return !follow->judge.stuck(std::chrono::steady_clock::now(), kLastRepairTry);
    };
    return watch;
}

bool tryAgain(int wakeFd) {
    const RepairRun run = runRepairProgram(modpaths::repairProgram(), wakeFd, RepairWatch());
    if (run.end == RepairRun::Stopped) return true;
    takeOutcome(run, true);
    if (!gate().mayWrite()) return false;
    MainThreadQueue::instance().post(settingsFollowRepair);
    return true;
}

}  // namespace

void openUserFiles(_FcitxInstance* instance) {
    g_instance = instance;
    g_lastTried = false;
    RepairRetry::instance().open();
    const bool left = workLeftAtStart();
    gate().begin(left);
    KestimeCfg& cfg = KestimeCfg::instance();
    if (!left) {
        cfg.holdWrites(false);
        modsettings::loadSettingsFile();
        return;
    }
    DONGLELOG_WARN(
        "openUserFiles | a stopped login, logout or install left work on the user files: none is read or "
        "written before it is finished on the start-up thread");
    cfg.holdWrites(true);
    cfg.loadDefaults();
    modsettings::publish(cfg);
}

void closeUserFiles() {
    RepairRetry::instance().stop();
    g_instance = nullptr;
}

bool repairUserFilesAtStart(int wakeFd, const RepairWatch& watch) {
    if (gate().state() != UserFilesGate::State::Pending) return true;
    const RepairRun run = runRepairProgram(modpaths::repairProgram(), wakeFd, watch);
    if (run.end == RepairRun::Stopped) return false;
    takeOutcome(run, true);
    MainThreadQueue::instance().post(settingsFollowRepair);
    return true;
}

void retryFailedRepair() {
    if (gate().state() == UserFilesGate::State::Failed) RepairRetry::instance().start(tryAgain);
}

void settingsFollowRepair() {
    if (!g_instance) return;
    const UserFilesGate::SettingsSteps steps = gate().settingsSteps();
    if (steps.firstRead) {
        modsettings::loadSettingsFile();
        refreshSettingButtons(g_instance);
        prepareDictation();
        if (photkeymgr) photkeymgr->UpdateHotKey();
    }
    if (steps.releaseWrites) {
        KestimeCfg::instance().holdWrites(false);
        modsettings::SaveRetry::instance().writesAllowed(g_instance);
    }
}

void lastUserFilesRepair() {
    RepairRetry::instance().stop();
    if (g_lastTried || gate().mayWrite()) return;
    g_lastTried = true;
    const RepairRun run = runRepairProgram(modpaths::repairProgram(), -1, lastTryWatch());
    if (run.end == RepairRun::Stopped) {
        DONGLELOG_ERROR(
            "lastUserFilesRepair | the repair made no progress for %lld ms: the user files stay unwritten",
            static_cast<long long>(kLastRepairTry.count()));
        return;
    }
    // The start-up thread may be left inside the engine (a stuck start): only
    // a loaded engine is its own.
    takeOutcome(run, e_ok.load(std::memory_order_acquire));
    settingsFollowRepair();
}
