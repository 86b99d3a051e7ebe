// Loading and unloading engine resources; the Engine owns each loaded
// resource's name copy and bytes until the engine no longer reads them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atomic_file.h"
#include "dongle_log.h"
#include "file_aside.h"
#include "kept_copies.h"
#include "kestime_cfg.h"
#include "orr_engine.h"
#include "orr_library.h"
#include "sp_file.h"
#include "utf_convert.h"

namespace {

typedef mutex_guard<thread_mutex> EngineGuard;

// Files shorter than this count as absent.
const long kMinResourceBytes = 5;

// What the engine starts with when the user has no custom phrases yet.
const char kSeededPhrase[] = "qvsy=1,塔文栖语";

char* copyName(const std::string& name) {
    char* copy = static_cast<char*>(malloc(name.size() + 1));
    if (copy) memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// Reads the whole file, piece by piece (`goOn` as for sp::read_whole_file),
// into malloc'd bytes when it holds enough. 0 with *data null when the file is
// missing (not there, or a folder on its path is not one) or too short
// (*size: the size seen); else the errno of the failed open or read: the file
// is there but was not read (no descriptor free, no access, an I/O error, a
// folder), which is no reason to take it for missing.
int readResourceFile(const std::string& path, void** data, long* size, const std::function<bool()>& goOn) {
    *data = nullptr;
    *size = 0;
    std::string bytes;
    const int rc = sp::read_whole_file(path.c_str(), bytes, goOn);
    if (rc == ENOENT || rc == ENOTDIR) return 0;
    if (rc != 0) return rc;
    *size = static_cast<long>(bytes.size());
    if (*size < kMinResourceBytes) return 0;
    *data = malloc(bytes.size());
    if (!*data) return ENOMEM;
    memcpy(*data, bytes.data(), bytes.size());
    return 0;
}

// The seeded phrase as UTF-16LE after the byte-order mark.
void* seededCustomPhrases(uint64_t* size) {
    const size_t bytes = strlen(kSeededPhrase);
    unsigned char* buf = static_cast<unsigned char*>(calloc(bytes + 1, 2));
    if (!buf) return nullptr;
    std::vector<pyUInt16> units(bytes + 1);
    const int n = utf8ucs2s_1(kSeededPhrase, units.data(), static_cast<int>(bytes));
    buf[0] = 0xFF;
    buf[1] = 0xFE;
    for (int i = 0; i < n; ++i) {
        buf[2 + 2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        buf[3 + 2 * i] = static_cast<unsigned char>(units[i] >> 8);
    }
    *size = 2 + 2 * static_cast<uint64_t>(n);
    printf("RESID_CUSTOM: %s\n", kSeededPhrase);
    return buf;
}

// The user's own files: one that cannot be loaded never keeps the rest out.
bool isUserFile(int id) { return id == RESID_USER_DICT || id == RESID_CUSTOM; }

// The phrase file is UTF-16: an odd last byte (a copy cut short) is not part of
// any phrase, and the lines before it are read as the settings program reads them.
void dropStrayByte(const OrrResource& res, const void* data, long* size) {
    if (res.id != RESID_CUSTOM || !data || *size % 2 == 0) return;
    --*size;
    DONGLELOG_WARN("Engine::loadOne | %s holds %ld bytes, an odd count: its last byte (0x%02x) is skipped",
                   res.path.c_str(), *size + 1, static_cast<const unsigned char*>(data)[*size]);
}

ResLoadType loadTypeOf(int id) {
    if (id == RESID_CUSTOM) return RES_LOAD_TXT_UNICODE;
    if (id == RESID_EMOJI) return RES_LOAD_TXT;
    return RES_LOAD_BIN;
}

// The file read in place of the engine's dictionary (another program's, an
// account restore's) wins; the words learned before it was found, not on
// disk yet, are not in it, and only the log can say so.
void reportDroppedWords(const std::string& path, long dropped) {
    if (dropped <= 0) return;
    DONGLELOG_WARN(
        "Engine::CheckResource | %s was replaced or removed by another program and what is there now is "
        "used; the %ld words learned before, not on disk yet, are not saved",
        path.c_str(), dropped);
}

}  // namespace

int Engine::loadOne(const OrrResource& res, const std::function<bool()>& goOn) {
    LoadedFile loaded = readAndLoad(res, nullptr, goOn);
    // Read no further: nothing to load, nor to tell.
    if (loaded.readError == ECANCELED) return loaded.rc;
    const bool unread = loaded.readError != 0 && isUserFile(res.id);
    const int rc = unread ? loadUnreadUserFile(loaded) : loaded.rc;
    if (!unread && rc == 0) record(loaded);
    if (res.id == RESID_USER_DICT) settleKeptDictionaries(res.path, !unread && rc == 0);
    return rc;
}

void Engine::settleKeptDictionaries(const std::string& path, bool loaded) {
    // Only the log can tell the user they are there.
    const std::vector<std::string> kept = strandedReplacements(path);
    if (kept.empty()) return;
    if (userdictWritesHeld_) {
        // The dictionary loaded may be one a repair takes out of use.
        DONGLELOG_WARN(
            "Engine::loadOne | %zu dictionaries kept beside %s stay: nothing is removed until the "
            "user files' repair succeeds",
            kept.size(), path.c_str());
        return;
    }
    // Judged against the words in use only while all of them are on disk.
    std::string inUse;
    const bool known = loaded && unsavedWords() == 0 && savedUserdict(&inUse) == 0;
    const KnownFile file = writer_.known();
    settleKeptCopies(path, kept, known ? &inUse : nullptr,
                     [&] { return holdsKnownFile(path, KestimeCfg::stampOf(path), file); });
}

int Engine::loadUnreadUserFile(LoadedFile& loaded) {
    const OrrResource& res = loaded.res;
    DONGLELOG_ERROR(
        "Engine::loadOne | %s is there but could not be read, errno:%d; starting without it, "
        "read again at the next reset",
        res.path.c_str(), loaded.readError);
    if (callLoad(res, nullptr, 0, &loaded.param) != 0) return loaded.rc;
    // A stamp no file has: the first check reads the file.
    loaded.known = KnownFile();
    loaded.known.stamp.exists = true;
    loaded.known.stamp.size = -1;
    record(loaded);
    FileReload& reload = reloadOf(res.id);
    std::lock_guard<std::mutex> lock(reload.mutex);
    reload.failedWith = loaded.rc != 0 ? loaded.rc : -1;
    return loaded.rc;
}

Engine::LoadedFile Engine::readAndLoad(const OrrResource& res, const ReloadLook* look,
                                       const std::function<bool()>& goOn) const {
    DONGLELOG_INFO("Load resource path: %s", res.path.c_str());
    LoadedFile out;
    out.res = res;
    // Taken before the read: a file replaced meanwhile differs at the next check.
    const KestimeCfg::FileStamp before = KestimeCfg::stampOf(res.path);
    out.known.stamp = before;
    void* data = nullptr;
    long seen = 0;
    out.readError = readResourceFile(res.path, &data, &seen, goOn);
    if (out.readError != 0) {
        out.rc = -1;
        if (!look && out.readError != ECANCELED)
            DONGLELOG_ERROR("Load resource path: %s, ret: %d", res.path.c_str(), -1);
        return out;
    }
    // The user's files only: the others are never looked at again.
    if (isUserFile(res.id)) out.known = knownFileOf(before, data, static_cast<size_t>(seen));
    if (look && data && out.known.digested && look->known.digested &&
        out.known.digest == look->known.digest && out.known.stamp.size == look->known.stamp.size) {
        // The same bytes under a new stamp (a copy with its time kept, a touch).
        free(data);
        out.sameBytes = true;
        out.was = look->known;
        return out;
    }
    dropStrayByte(res, data, &seen);
    const bool read = data != nullptr;
    out.rc = callLoad(res, data, static_cast<uint64_t>(seen), &out.param);
    if (out.rc != ORR_E_RES_FORMAT || !read || !isUserFile(res.id)) return out;
    if (res.id == RESID_CUSTOM) {
        // Never ours to move: the settings program edits it, and we never write it.
        DONGLELOG_ERROR("Engine::loadOne | %s cannot be loaded, left in place%s", res.path.c_str(),
                        look ? "; the phrases loaded before serve" : "; starting with the seeded phrase");
        if (!look) out.rc = callLoad(res, nullptr, 0, &out.param);
        return out;
    }
    damagedUserdict(out, look);
    return out;
}

void Engine::damagedUserdict(LoadedFile& out, const ReloadLook* look) const {
    const OrrResource& res = out.res;
    if (look) {
        // A copy still being written over the file reads as damaged: judged
        // only once the file has stopped changing.
        const KestimeCfg::FileStamp after = KestimeCfg::stampOf(res.path);
        const auto now = std::chrono::steady_clock::now();
        const bool settled = after == out.known.stamp && *look->damaged == after &&
                             now - *look->damagedSince >= kSettledDamaged;
        if (!settled) {
            if (!(*look->damaged == after)) {
                *look->damaged = after;
                *look->damagedSince = now;
            }
            DONGLELOG_WARN(
                "Engine::loadOne | %s does not read as a dictionary yet; looked at again at the next "
                "reset",
                res.path.c_str());
            return;
        }
    }
    const std::string aside = setFileAside(res.path);
    if (aside.empty()) {
        // Starting empty here would overwrite the file at the next save.
        DONGLELOG_ERROR("Engine::loadOne | %s is damaged and cannot be set aside, errno:%d; not loaded",
                        res.path.c_str(), errno);
        return;
    }
    DONGLELOG_ERROR("Engine::loadOne | %s is damaged, kept as %s; starting without it", res.path.c_str(),
                    aside.c_str());
    out.known = KnownFile();  // no file there now
    out.rc = callLoad(res, nullptr, 0, &out.param);
}

int Engine::callLoad(const OrrResource& res, void* data, uint64_t size, ResLoadParam* param) const {
    if (!data) {
        if (res.id == RESID_CUSTOM) {
            data = seededCustomPhrases(&size);
        } else if (res.id != RESID_USER_DICT) {
            DONGLELOG_ERROR("Load resource path: %s, ret: %d", res.path.c_str(), -2);
            return -2;
        }
    }
    *param = ResLoadParam{static_cast<ResType>(res.id), copyName(res.name), data, size};
    auto fn = ORR_FN(Orr_ResLoad, ORR_FN_RES_LOAD);
    const int rc = fn(pInterface_, param, loadTypeOf(res.id));
    if (rc != 0) {
        free(const_cast<char*>(param->res_str_id));
        free(const_cast<void*>(param->memory));
        *param = ResLoadParam{};
        DONGLELOG_ERROR("Load resource path: %s, ret: %d", res.path.c_str(), rc);
    }
    return rc;
}

void Engine::record(LoadedFile& loaded, bool atEnd) {
    const OrrResource& res = loaded.res;
    // The engine replaces a resource of the same name in place: so does the
    // record, or a second load of one file would leave a stale copy behind.
    const int pos = findRecord(res.id, res.name);
    if (pos >= 0 && !atEnd) {
        free(const_cast<char*>(vecIRes_[pos].res_str_id));
        free(const_cast<void*>(vecIRes_[pos].memory));
        vecIRes_[pos] = loaded.param;
        vecORes_[pos] = res;
    } else {
        if (pos >= 0) releaseRecord(static_cast<size_t>(pos));
        vecIRes_.push_back(loaded.param);
        vecORes_.push_back(res);
    }
    loaded.param = ResLoadParam{};
    // Remember which file the engine now holds, so that a word learned before
    // the first check is not dropped by a needless reload of the same file,
    // and the dictionary is written only over that file.
    if (res.id == RESID_USER_DICT) {
        reportDroppedWords(res.path, unsavedWords() - static_cast<long>(learnedDuringReload_.size()));
        writer_.rebase(loaded.known);
    }
    if (res.id == RESID_CUSTOM) usercustomKnown_ = loaded.known;
}

int Engine::loadRead(const OrrResource& res, void* data, uint64_t size) {
    LoadedFile loaded;
    loaded.res = res;
    loaded.rc = callLoad(res, data, size, &loaded.param);
    if (loaded.rc == 0) record(loaded);
    return loaded.rc;
}

int Engine::LoadResource(const OrrResource* list, int count, const std::function<bool()>& goOn) {
    EngineGuard guard(orrEngineMutex());
    if (!ORR_FN(Orr_ResLoad, ORR_FN_RES_LOAD) || !pInterface_) return -1;
    int first = 0;
    for (int i = 0; list && i < count && (!goOn || goOn()); ++i) {
        const int rc = loadOne(list[i], goOn);
        if (rc == 0) continue;
        if (!isUserFile(list[i].id)) return rc;
        if (first == 0) first = rc;
    }
    return first;
}

int Engine::LoadCloudDictionaries(const std::vector<std::string>& paths, const std::function<bool()>& goOn) {
    int first = 0;
    for (const std::string& path : paths) {
        if (goOn && !goOn()) break;
        std::string bytes;
        const int read = ReadCloudDictionary(path, &bytes, goOn);
        if (read == ECANCELED) break;
        int rc = read == ENOENT ? -2 : -1;  // missing: what the engine gives for an unreadable file
        if (read == 0) {
            rc = LoadResourceBytes(OrrResource{path, path, RESID_CLASS_DICT}, bytes);
        } else {
            DONGLELOG_ERROR("Load resource path: %s, not read, errno: %d", path.c_str(), read);
        }
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

int Engine::ReadCloudDictionary(const std::string& path, std::string* bytes,
                                const std::function<bool()>& goOn) {
    return sp::read_regular_file(path.c_str(), kMaxCloudDictBytes, true, *bytes, goOn);
}

int Engine::LoadResourceBytes(const OrrResource& res, const std::string& bytes) {
    DONGLELOG_INFO("Load resource path: %s, %zu bytes read", res.path.c_str(), bytes.size());
    // The engine keeps malloc'd memory; the copy is made before the lock too.
    void* data = nullptr;
    if (bytes.size() >= static_cast<size_t>(kMinResourceBytes)) {
        data = malloc(bytes.size());
        if (!data) return -1;
        memcpy(data, bytes.data(), bytes.size());
    }
    EngineGuard guard(orrEngineMutex());
    if (!ORR_FN(Orr_ResLoad, ORR_FN_RES_LOAD) || !pInterface_) {
        free(data);
        return -1;
    }
    return loadRead(res, data, bytes.size());
}

int Engine::findIndex(int type) const {
    for (size_t i = 0; i < vecIRes_.size(); ++i) {
        if (vecIRes_[i].res_type_id == type) return static_cast<int>(i);
    }
    return -1;
}

int Engine::findRecord(int type, const std::string& name) const {
    for (size_t i = 0; i < vecIRes_.size(); ++i) {
        if (vecIRes_[i].res_type_id == type && name == vecIRes_[i].res_str_id) return static_cast<int>(i);
    }
    return -1;
}

int Engine::unLoadRes(int type, const char* name) {
    EngineGuard guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_ResUnLoad, ORR_FN_RES_UNLOAD);
    if (!fn || !pInterface_) return -1;
    ResUnLoadParam param{static_cast<ResType>(type), name};
    return fn(pInterface_, &param);
}

void Engine::releaseRecord(size_t pos) {
    free(const_cast<char*>(vecIRes_[pos].res_str_id));
    free(const_cast<void*>(vecIRes_[pos].memory));
    vecIRes_.erase(vecIRes_.begin() + static_cast<long>(pos));
    vecORes_.erase(vecORes_.begin() + static_cast<long>(pos));
}

void Engine::releaseAll() {
    while (!vecIRes_.empty()) releaseRecord(vecIRes_.size() - 1);
}

int Engine::UnloadResource(int type) {
    EngineGuard guard(orrEngineMutex());
    // A reload under way would load the file again behind the unload.
    if (type == -1 || type == RESID_USER_DICT || type == RESID_CUSTOM) finishReloads();
    if (type == -1) {
        FlushUserdictResource();
        for (const ResLoadParam& p : vecIRes_) unLoadRes(p.res_type_id, p.res_str_id);
        releaseAll();
        return 0;
    }
    const int pos = findIndex(type);
    if (pos < 0) return 0;
    const int rc = unLoadRes(type, vecIRes_[pos].res_str_id);
    if (rc != 0) return rc;
    releaseRecord(static_cast<size_t>(pos));
    return 0;
}

int Engine::UnloadThesaurusResource(const std::string& path) {
    EngineGuard guard(orrEngineMutex());
    const int pos = findRecord(RESID_CLASS_DICT, path);
    if (pos < 0) return 0;
    DONGLELOG_INFO("Unload resource: %s", vecIRes_[pos].res_str_id);
    const int rc = unLoadRes(RESID_CLASS_DICT, vecIRes_[pos].res_str_id);
    // Not loaded in the engine is what was asked for: drop the stale record too.
    if (rc != 0 && rc != ORR_E_RES_NOT_LOADED) return rc;
    if (rc != 0) DONGLELOG_WARN("Unload resource: %s was not loaded in the engine", path.c_str());
    releaseRecord(static_cast<size_t>(pos));
    return 0;
}
