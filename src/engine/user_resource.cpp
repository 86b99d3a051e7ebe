// The user dictionary ("userdict.bin"): learning chosen words and writing the
// dictionary back every fifth word and at the end.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atomic_file.h"
#include "dongle_log.h"
#include "kestime_cfg.h"
#include "orr_engine.h"
#include "orr_library.h"
#include "utf_convert.h"

namespace {

typedef mutex_guard<thread_mutex> EngineGuard;

ResSaveType saveTypeOf(int type) { return type == RESID_CUSTOM ? RES_SAVE_TXT : RES_SAVE_BIN; }

// The UTF-8 form of a learned word: at most 32 units.
const int kOutcodeUnits = 129;
const int kOutcodeCapacity = 33;

}  // namespace

int Engine::CommitUserWord(const std::u16string& code, int contextType) {
    // Each step takes the engine lock itself: the save looks at the file
    // with no lock held.
    int rc = ModifyUserdictResource(code, contextType);
    if (rc != 0) {
        DONGLELOG_ERROR("Engine::CommitUserWord | ModifyUserdictResource   ret:%d", rc);
        return rc;
    }
    rc = SaveUserdictResource(RESID_USER_DICT);
    if (rc != 0) DONGLELOG_ERROR("Engine::CommitUserWord | SaveUserdictResource   ret:%d", rc);
    return rc;
}

int Engine::ModifyUserdictResource(const std::u16string& code, int contextType) {
    return learnUserWord(LearnedWord{code, WORD_INCODE, contextType});
}

int Engine::ModifyUserdictResource(const std::string& word, int contextType) {
    std::vector<pyUInt16> units(kOutcodeUnits, 0);
    const int n = utf8ucs2s_1(word.c_str(), units.data(), kOutcodeCapacity);
    return learnUserWord(
        LearnedWord{std::u16string(units.begin(), units.begin() + n), WORD_OUTCODE, contextType});
}

int Engine::learnUserWord(LearnedWord word) {
    EngineGuard guard(orrEngineMutex());
    const int rc = addUserWord(word);
    if (rc != 0) return rc;
    ++unsavedWords_;
    // Learned after the replaced file was found: it belongs to that file.
    if (userdictReloading() && learnedDuringReload_.size() < kMaxLearnedDuringReload)
        learnedDuringReload_.push_back(std::move(word));
    return 0;
}

int Engine::addUserWord(const LearnedWord& word) {
    auto fn = ORR_FN(Orr_ResModify, ORR_FN_RES_MODIFY);
    if (!fn || !pInterface_) return -1;
    ResModifyUserDictParam param;
    memset(&param, 0, sizeof(param));
    param.head.res_type_id = RESID_USER_DICT;
    param.head.ext_size = static_cast<int32_t>(sizeof(ModifyUserDictParam));
    param.param.word = reinterpret_cast<const pyUInt16*>(word.units.data());
    param.param.word_len = static_cast<int32_t>(word.units.size());
    param.param.word_type = word.type;
    param.param.context_type = word.context;
    return fn(pInterface_, &param, RES_ADD);
}

void Engine::replayLearnedWords() {
    int added = 0;
    for (const LearnedWord& word : learnedDuringReload_) {
        if (addUserWord(word) == 0) ++added;
    }
    if (!learnedDuringReload_.empty())
        DONGLELOG_INFO("Engine::CheckUserdictResource | %d of %zu words learned while it was read added",
                       added, learnedDuringReload_.size());
    learnedDuringReload_.clear();
    // The engine now holds the file's words and these.
    unsavedWords_ = added;
}

int Engine::SaveUserdictResource(int type) {
    std::string path;
    {
        EngineGuard guard(orrEngineMutex());
        ++userwordCount_;
        if (userwordCount_ % PER_COUNT != 0) return 0;
        if (type != RESID_USER_DICT) return writeResource(type);
        path = userdictPath();
        if (path.empty()) return -1;
        // The reset before this word looked at the file a moment ago: on a
        // slow disk a second look would double what the key waits for.
        KestimeCfg::FileStamp file;
        if (takeRecentLook(path, &file)) return writeResource(type, &file);
    }
    // Looked at with no lock held: the key that saves waits for no other
    // thread's disk, and no other thread for this one.
    const KestimeCfg::FileStamp file = KestimeCfg::stampOf(path);
    EngineGuard guard(orrEngineMutex());
    return writeResource(type, &file);
}

std::string Engine::userdictPath() const {
    const int pos = findIndex(RESID_USER_DICT);
    return pos < 0 ? std::string() : vecORes_[pos].path;
}

int Engine::askSaveSize(int pos, int32_t* size) {
    auto fn = ORR_FN(Orr_ResSave, ORR_FN_RES_SAVE);
    if (!fn || !pInterface_) return -1;
    const int type = vecIRes_[pos].res_type_id;
    ResSaveParam param{static_cast<ResType>(type), vecIRes_[pos].res_str_id, nullptr, -1};
    const int rc = fn(pInterface_, &param, saveTypeOf(type));
    if (rc != 0) return rc;
    if (param.memorysize < 1) return -2;
    *size = param.memorysize;
    return 0;
}

int Engine::fetchSaved(const SavedResource& res, std::string* bytes) {
    auto fn = ORR_FN(Orr_ResSave, ORR_FN_RES_SAVE);
    if (!fn || !res.engine) return -1;
    ResSaveParam param{static_cast<ResType>(res.type), res.name.c_str(), nullptr, res.size};
    int rc = -1;
    // An engine that needs more room than it reported says how much.
    for (int tries = 0; tries < 3; ++tries) {
        const int32_t capacity = param.memorysize;
        bytes->assign(static_cast<size_t>(capacity), '\0');
        param.memory = &(*bytes)[0];
        rc = fn(res.engine, &param, saveTypeOf(res.type));
        if (rc == 0) {
            // Never trust a size beyond the buffer the engine was given.
            if (param.memorysize > 0 && param.memorysize < capacity)
                bytes->resize(static_cast<size_t>(param.memorysize));
            return 0;
        }
        if (param.memorysize <= capacity) break;
    }
    bytes->clear();
    return rc;
}

int Engine::savedBytes(int pos, std::string* bytes) {
    SavedResource res{pInterface_, vecIRes_[pos].res_type_id, vecIRes_[pos].res_str_id, 0};
    const int rc = askSaveSize(pos, &res.size);
    return rc != 0 ? rc : fetchSaved(res, bytes);
}

int Engine::savedUserdict(std::string* bytes) {
    const int pos = findIndex(RESID_USER_DICT);
    return pos < 0 ? -1 : savedBytes(pos, bytes);
}

int Engine::writeResource(int type, const KestimeCfg::FileStamp* seen) {
    const int pos = findIndex(type);
    if (pos < 0) return -1;
    const std::string path = vecORes_[pos].path;
    if (type == RESID_USER_DICT && !userdictInStep(path, seen ? *seen : KestimeCfg::stampOf(path))) return 0;
    if (type != RESID_USER_DICT) {
        std::string bytes;
        const int got = savedBytes(pos, &bytes);
        return got != 0 ? got : replaceFileAtomically(path, bytes.data(), bytes.size());
    }
    SavedResource res{pInterface_, type, vecIRes_[pos].res_str_id, 0};
    // The engine keeps what it answers the size for until its bytes are asked.
    const int rc = askSaveSize(pos, &res.size);
    if (rc != 0) return rc;
    // The bytes are made and written by the writer: the key that saves only
    // takes the snapshot, and typing goes on meanwhile.
    writer_.submit(
        path, [res](std::string* bytes) { return fetchSaved(res, bytes); }, unsavedWords_);
    unsavedWords_ = 0;
    return 0;
}

bool Engine::userdictInStep(const std::string& path, const KestimeCfg::FileStamp& file) {
    if (userdictReloading()) {
        // The file's words replace the engine's: writing these over it would
        // lose them. Words learned since are added to what is read.
        const char* why = userdictWritesHeld_ ? "is held until the user files' repair succeeds"
                          : userdictUnread()  ? "could not be read"
                                              : "is being read again";
        DONGLELOG_WARN(
            "Engine::writeResource | %s %s, not written; the %d learned words not on disk are kept "
            "until it is read",
            path.c_str(), why, unsavedWords());
        return false;
    }
    // While our write is under way the file will be ours; the writer looks again.
    if (writer_.busy() || file == writer_.base()) return true;
    // Another program put its dictionary in place: theirs wins, and it is read
    // before anything is written over it (the same bytes under a new stamp
    // are only taken note of).
    DONGLELOG_WARN("Engine::writeResource | %s was changed by another program: read, not written",
                   path.c_str());
    judgeUserFile(RESID_USER_DICT, path, file);
    return false;
}

int Engine::FlushUserdictResource(bool wait) {
    std::string path;
    {
        EngineGuard guard(orrEngineMutex());
        if (wait) finishUserdictForFlush();
        if (unsavedWords() == 0) return 0;
        path = userdictPath();
        if (path.empty()) return -1;
    }
    // Looked at with no lock held, as at a save.
    const KestimeCfg::FileStamp file = KestimeCfg::stampOf(path);
    EngineGuard guard(orrEngineMutex());
    if (userdictPath() != path) return 0;  // loaded again meanwhile
    if (!userdictReloading() && !writer_.busy() && !(file == writer_.base())) {
        // Someone else replaced the file (an account restore, a clearing): theirs wins.
        DONGLELOG_WARN("Engine::FlushUserdictResource | file replaced, %d learned words not written",
                       unsavedWords());
        return 0;
    }
    if (wait && userdictWritesHeld_) {
        // The file in place may be one a later repair takes out of use: the
        // words would be lost with it.
        DONGLELOG_ERROR(
            "Engine::FlushUserdictResource | %s is not written while the user files' repair has not "
            "succeeded; %d learned words not saved",
            path.c_str(), unsavedWords());
        return -1;
    }
    if (wait && userdictUnread()) {
        // Nothing is ever written over a file that could not be read (a
        // folder where a link points, no access): at the end its words are lost.
        DONGLELOG_ERROR(
            "Engine::FlushUserdictResource | %s could not be read, so nothing is written over it; %d learned "
            "words not saved",
            path.c_str(), unsavedWords());
        return -1;
    }
    int rc = writeResource(RESID_USER_DICT, &file);
    if (rc == 0 && wait) rc = writer_.waitIdle();
    // At fcitx's end these words are lost: the log says how many.
    if (rc != 0)
        DONGLELOG_ERROR("Engine::FlushUserdictResource | write   ret:%d, %d learned words not saved", rc,
                        unsavedWords());
    return rc;
}

bool Engine::userdictUnread() {
    std::lock_guard<std::mutex> lock(userdictReload_.mutex);
    return userdictReload_.failedWith != 0;
}

void Engine::finishUserdictForFlush() {
    // A write under way decides what the file holds now, and the words
    // learned during a reload are written with what it read.
    writer_.waitIdle();
    userdictReload_.thread.waitIdle();
    takeReload(RESID_USER_DICT);
    const bool failed = userdictUnread();
    const int pos = findIndex(RESID_USER_DICT);
    if (pos < 0) return;
    // A file changed since the last look, or one that could not be read, is
    // read once more: its words and those learned since are then written (or
    // it holds the same bytes, and the words unsaved are written over it).
    const KestimeCfg::FileStamp file = KestimeCfg::stampOf(vecORes_[pos].path);
    if (!failed && file == writer_.base()) return;
    startReload(RESID_USER_DICT, vecORes_[pos], file);
    userdictReload_.thread.waitIdle();
    takeReload(RESID_USER_DICT);
}

int Engine::WaitUserdictWritten() { return writer_.waitIdle(); }

void Engine::HoldUserdictWrites() {
    EngineGuard guard(orrEngineMutex());
    userdictWritesHeld_ = true;
}

void Engine::ReleaseUserdictWrites() {
    EngineGuard guard(orrEngineMutex());
    if (!userdictWritesHeld_) return;
    userdictWritesHeld_ = false;
    const int pos = findIndex(RESID_USER_DICT);
    if (pos < 0) return;
    // The repair may have put the user's own dictionary in place: it is read
    // (the same bytes are only taken note of), and the words learned while
    // writes were held are added to it, as after any reload.
    const KestimeCfg::FileStamp file = KestimeCfg::stampOf(vecORes_[pos].path);
    DONGLELOG_INFO("Engine::ReleaseUserdictWrites | %s read again; the %zu words learned meanwhile are added",
                   vecORes_[pos].path.c_str(), learnedDuringReload_.size());
    startReload(RESID_USER_DICT, vecORes_[pos], file);
}
