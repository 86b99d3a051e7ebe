// Reading the user's files again when another program replaced them (the
// settings program saving the phrases, an account restore): on a thread of
// their own, so that a large file never holds up a key. What the engine held
// serves until the new one is in.
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "orr_engine.h"
#include "orr_library.h"

namespace {

typedef mutex_guard<thread_mutex> EngineGuard;

struct CheckTexts {
    const char* times;
    const char* load;
};

const CheckTexts kUserdictTexts = {"CheckUserdictResource | mtime: %d, userdictMT_: %d",
                                   "CheckUserdictResource | LoadResource     ret:%d"};
const CheckTexts kUsercustomTexts = {"CheckUsercustomResource | mtime: %d, usercustomMT_: %d",
                                     "CheckUsercustomResource | LoadResource     ret:%d"};

const CheckTexts& textsOf(int type) { return type == RESID_USER_DICT ? kUserdictTexts : kUsercustomTexts; }

}  // namespace

int Engine::CheckUserdictResource() { return checkUserFile(RESID_USER_DICT); }

int Engine::CheckUsercustomResource() { return checkUserFile(RESID_CUSTOM); }

KnownFile Engine::knownFile(int type) const {
    return type == RESID_USER_DICT ? writer_.known() : usercustomKnown_;
}

int Engine::prepareCheck(int type, std::string* path) {
    EngineGuard guard(orrEngineMutex());
    if (findIndex(type) < 0) return -1;
    const int rc = takeReload(type);
    if (rc != 0) return rc;
    // Taken after the reload is recorded: that moves the resource to the end.
    *path = vecORes_[findIndex(type)].path;
    return 0;
}

int Engine::judgeLook(int type, const std::string& path, const KestimeCfg::FileStamp& file) {
    if (type == RESID_USER_DICT)
        userdictLook_ = RecentLook{path, file, std::chrono::steady_clock::now(), userwordCount_};
    return judgeUserFile(type, path, file);
}

int Engine::checkUserFile(int type) {
    std::string path;
    const int rc = prepareCheck(type, &path);
    return rc != 0 ? rc : lookAndJudge(type, path);
}

int Engine::lookAndJudge(int type, const std::string& path) {
    // Looked at with no lock held: a slow disk holds up this key alone, and
    // no other thread waits for it.
    const KestimeCfg::FileStamp file = KestimeCfg::stampOf(path);
    EngineGuard guard(orrEngineMutex());
    return judgeLook(type, path, file);
}

Engine::UserFilesChecked Engine::CheckUserFiles() {
    UserFilesChecked checked;
    std::string dict, custom;
    checked.userdict = prepareCheck(RESID_USER_DICT, &dict);
    checked.usercustom = prepareCheck(RESID_CUSTOM, &custom);
    if (checked.userdict != 0 || checked.usercustom != 0) {
        // One of them cannot be checked: the other on its own, as ever.
        if (checked.userdict == 0) checked.userdict = lookAndJudge(RESID_USER_DICT, dict);
        if (checked.usercustom == 0) checked.usercustom = lookAndJudge(RESID_CUSTOM, custom);
        return checked;
    }
    // Both looked at together, with no lock held: on a slow disk (a home on
    // the network) the reset waits for one look instead of two in a row.
    KestimeCfg::FileStamp dictFile, customFile;
    lookTogether(dict, custom, &dictFile, &customFile);
    EngineGuard guard(orrEngineMutex());
    checked.userdict = judgeLook(RESID_USER_DICT, dict, dictFile);
    checked.usercustom = judgeLook(RESID_CUSTOM, custom, customFile);
    return checked;
}

void Engine::lookTogether(const std::string& dict, const std::string& custom, KestimeCfg::FileStamp* dictFile,
                          KestimeCfg::FileStamp* customFile) {
    std::lock_guard<std::mutex> pair(pairedLookMutex_);
    bool together = true;
    try {
        pairedLook_.submit([&] { *customFile = KestimeCfg::stampOf(custom); });
    } catch (const std::system_error&) {
        pairedLook_.dropWaiting();  // no thread to spare: one after the other
        together = false;
    }
    *dictFile = KestimeCfg::stampOf(dict);
    if (together) {
        pairedLook_.waitIdle();
    } else {
        *customFile = KestimeCfg::stampOf(custom);
    }
}

bool Engine::takeRecentLook(const std::string& path, KestimeCfg::FileStamp* stamp) {
    RecentLook look;
    std::swap(look, userdictLook_);
    if (look.path.empty() || look.path != path || userwordCount_ != look.wordsBefore + 1) return false;
    if (std::chrono::steady_clock::now() - look.at >= lookServes_) return false;
    *stamp = look.stamp;
    return true;
}

int Engine::judgeUserFile(int type, const std::string& path, const KestimeCfg::FileStamp& file) {
    const int pos = findIndex(type);
    if (pos < 0) return -1;
    if (vecORes_[pos].path != path) return 0;  // loaded again meanwhile: looked at at the next reset
    // The whole stamp: a file replaced within the second of the last one is
    // seen too. Our own writes of the user dictionary are its known file.
    const KnownFile known = knownFile(type);
    DONGLELOG_INFO(textsOf(type).times, static_cast<int>(secondsOf(file)),
                   static_cast<int>(secondsOf(known.stamp)));
    if (file == known.stamp) {
        // A write that failed for want of room or descriptors is tried again.
        if (type == RESID_USER_DICT) writer_.retryFailed();
        return 0;
    }
    // While our own save is under way the file is about to change (or the
    // writer finds it replaced): look at it again at the next reset.
    if (type == RESID_USER_DICT && writer_.busy()) return 0;
    FileReload& reload = reloadOf(type);
    if (reload.thread.busy() && file == reload.requested) return stillFailing(type);  // already being read
    startReload(type, vecORes_[pos], file);
    // A small file is in before the next key; a large one goes on behind the keys.
    if (file.size > kSmallUserFileBytes) return stillFailing(type);
    if (!reload.thread.waitIdleFor(std::chrono::microseconds(kReloadWaitUs))) return stillFailing(type);
    return takeReload(type);
}

int Engine::stillFailing(int type) {
    // A read under way is no success: until one is in, the file that could
    // not be read still cannot be.
    FileReload& reload = reloadOf(type);
    std::lock_guard<std::mutex> lock(reload.mutex);
    return reload.failedWith;
}

void Engine::startReload(int type, const OrrResource& res, const KestimeCfg::FileStamp& stamp) {
    FileReload& reload = reloadOf(type);
    reload.requested = stamp;
    const KnownFile known = knownFile(type);
    // Loaded in place of what the engine holds, which serves until then.
    reload.thread.submit([this, type, res, known, &reload] {
        const ReloadLook look{known, &reload.damaged, &reload.damagedSince};
        reloaded(type, readAndLoad(res, &look));
    });
}

void Engine::logReloadFailure(int type, const LoadedFile& loaded) {
    FileReload& reload = reloadOf(type);
    const int rc = loaded.readError != 0 ? loaded.readError : loaded.rc;
    if (reload.failedStamp == loaded.known.stamp && reload.failedRc == rc) return;
    reload.failedStamp = loaded.known.stamp;
    reload.failedRc = rc;
    if (loaded.readError != 0) {
        DONGLELOG_ERROR(
            "Engine::CheckResource | %s is there but could not be read, errno:%d; what was loaded "
            "serves and nothing is written over it until it is read",
            loaded.res.path.c_str(), loaded.readError);
    }
    DONGLELOG_ERROR(textsOf(type).load, loaded.rc);
}

void Engine::reloaded(int type, LoadedFile loaded) {
    // A failure already logged for the same file is not logged at every
    // reset; the check still reports it, as the file still cannot be read.
    if (loaded.rc != 0) logReloadFailure(type, loaded);
    FileReload& reload = reloadOf(type);
    if (loaded.rc == 0) reload.failedStamp = KestimeCfg::FileStamp();
    std::lock_guard<std::mutex> lock(reload.mutex);
    reload.rc = loaded.rc;
    reload.failedWith = loaded.rc;
    if (loaded.rc != 0) return;  // the engine still reads what it had
    // A reload not yet recorded was replaced in the engine by this one.
    if (reload.done) {
        free(const_cast<char*>(reload.done->param.res_str_id));
        free(const_cast<void*>(reload.done->param.memory));
    }
    reload.done.reset(new LoadedFile(std::move(loaded)));
}

int Engine::takeReload(int type) {
    FileReload& reload = reloadOf(type);
    // A read started since this one ended takes its place once done, with
    // every word learned since the file was found replaced. Taken in first,
    // this one would have those words replayed, then dropped by the next.
    const bool newerUnderWay = reload.thread.busy();
    std::unique_ptr<LoadedFile> loaded;
    int rc = 0;
    {
        std::lock_guard<std::mutex> lock(reload.mutex);
        if (!newerUnderWay) loaded.swap(reload.done);
        std::swap(rc, reload.rc);
    }
    if (!loaded) return rc;
    if (loaded->sameBytes) {
        // Nothing to read: the engine holds these bytes, and the words learned
        // since stay unsaved as they were.
        if (type == RESID_CUSTOM && usercustomKnown_ == loaded->was) usercustomKnown_ = loaded->known;
        if (type == RESID_USER_DICT && writer_.adopt(loaded->was, loaded->known))
            learnedDuringReload_.clear();
        DONGLELOG_INFO("Engine::CheckResource | %s holds what was loaded, under a new stamp",
                       loaded->res.path.c_str());
        return rc;
    }
    record(*loaded, true);  // a file read again goes to the end, as after an unload and a load
    // The engine now holds what the file holds (a damaged file set aside: an
    // empty dictionary); the words learned since the file was found replaced
    // belong to it, those learned before were the old file's (theirs wins).
    if (type == RESID_USER_DICT) replayLearnedWords();
    return rc;
}

int Engine::FinishUserFileReloads() {
    EngineGuard guard(orrEngineMutex());
    userdictReload_.thread.waitIdle();
    customReload_.thread.waitIdle();
    const int rc = takeReload(RESID_USER_DICT);
    const int custom = takeReload(RESID_CUSTOM);
    return rc != 0 ? rc : custom;
}

int Engine::finishReloads() {
    userdictReload_.thread.dropWaiting();
    customReload_.thread.dropWaiting();
    return FinishUserFileReloads();
}

bool Engine::userdictReloading() {
    if (userdictWritesHeld_ || userdictReload_.thread.busy()) return true;
    std::lock_guard<std::mutex> lock(userdictReload_.mutex);
    return userdictReload_.done != nullptr || userdictReload_.failedWith != 0;
}
