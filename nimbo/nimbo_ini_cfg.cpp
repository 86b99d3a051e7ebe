/*
 * Keeps the process's copy of nimbo.ini in step with the file. loadCfg reads the document, the
 * named fields of section "common" and the file's modification time, and each getter or setter
 * first reloads when the file on disk is newer. Every setter changes the held document, notes each
 * key's old state with keyBefore, and then saves through saveOrPutBack. On a failed save, that
 * method restores the keys in reverse order and runs an undo for the member fields, so memory
 * never runs ahead of disk. Methods take lock_ and call one another while holding it, so the lock
 * must allow re-entry.
 */
#include "nimbo_ini_cfg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "dongle_log.h"
#include "nimbo_text.h"
#include "sp_atomic_file.h"
#include "sp_file.h"
#include "sp_home.h"

namespace {

const char kSection[] = "common";
const char kServiceSection[] = "service";

// A free key and its value that the file can hold as they are; a rejected one
// is logged with the caller's name.
bool usableEntry(const std::string& key, const std::string& value, const char* caller) {
    if (nimbo::isSafeIniKey(key) && nimbo::isSafeIniText(value)) return true;
    // A key holding a line break is not printed, which keeps the log entry on one line.
    DONGLELOG_ERROR("%s | unusable key or value for key:%s, rejected", caller,
                    nimbo::isSafeIniText(key) ? key.c_str() : "(line break)");
    return false;
}

}  // namespace

std::string getNimboCfgPath() {
    std::string base = sp::home_dir("~", sp::kHomeEmptyIsUnset) + "/.config/tavrin";
    return base + "/nimbo.ini";
}

nimboIniCfg& nimboIniCfg::instance() {
    static nimboIniCfg cfg;
    return cfg;
}

int nimboIniCfg::loadCfg(const std::string& path) {
    mutex_guard<thread_mutex> guard(lock_);
    // The path is kept even when Load fails, so later saves and reload checks still use it.
    cfgFile_ = path;
    int rc = int_.Load(path);
    // checkCfgUpdated compares the file's later modification times against this one.
    cfgFileLoadTime_ = sp::get_file_mtime(path.c_str());
    std::string text;
    activeTime_ = 0;
    // A missing activeTime gives 0, and so does text that strtol cannot read as a number.
    if (int_.GetStringValue(kSection, "activeTime", &text) == 0)
        activeTime_ = strtol(text.c_str(), nullptr, 10);
    activeStat_ = 0;
    int_.GetIntValueOrDefault(kSection, "activeStat", &activeStat_, 0);
    // A missing key keeps the value held before, as the named getters promise.
    int_.GetStringValue(kSection, "uid", &uid_);
    int_.GetStringValue(kSection, "sid", &sid_);
    int_.GetStringValue(kSection, "userId", &userId_);
    int_.GetStringValue(kSection, "username", &username_);
    int_.GetStringValue(kSection, "nickname", &nickname_);
    int_.GetStringValue(kSection, "email", &email_);
    int_.GetStringValue(kSection, "gender", &gender_);
    return rc;
}

int nimboIniCfg::reloadCfg() {
    mutex_guard<thread_mutex> guard(lock_);
    // loadCfg takes lock_ a second time, which the re-entrant lock allows.
    return loadCfg(cfgFile_);
}

bool nimboIniCfg::checkCfgUpdated() {
    mutex_guard<thread_mutex> guard(lock_);
    // True only when the file was modified after the last load or save that this process recorded.
    return cfgFileLoadTime_ < sp::get_file_mtime(cfgFile_.c_str());
}

void nimboIniCfg::reloadIfNewer() {
    mutex_guard<thread_mutex> guard(lock_);
    if (checkCfgUpdated()) reloadCfg();
}

int nimboIniCfg::saveCfg(const char* path) {
    mutex_guard<thread_mutex> guard(lock_);
    std::string target = path ? path : cfgFile_;
    if (target.empty()) {
        DONGLELOG_ERROR("nimboIniCfg::saveCfg | nothing loaded yet, no file to write");
        return -1;
    }
    // The held room is used only for a save of the loaded file; a save to another path writes
    // normally and leaves the room held.
    const bool intoRoom = !room_.empty() && target == cfgFile_;
    int rc = intoRoom ? int_.SaveAsUserFile(target, room_) : int_.SaveAsUserFile(target);
    if (intoRoom) releaseRoom();  // used up by the save, landed or not
    if (rc != 0)
        DONGLELOG_ERROR("nimboIniCfg::saveCfg | save failed, rc:%d, %s", rc, int_.GetErrMsg().c_str());
    // Recording the time after this process's own save keeps reloadIfNewer from re-reading what
    // was just written.
    cfgFileLoadTime_ = sp::get_file_mtime(target.c_str());
    return rc;
}

bool nimboIniCfg::holdRoomForSave(size_t extra) {
    mutex_guard<thread_mutex> guard(lock_);
    // Any room held from before is dropped first, so at most one room file exists at a time.
    releaseRoom();
    if (cfgFile_.empty()) {
        DONGLELOG_ERROR("nimboIniCfg::holdRoomForSave | nothing loaded yet, no file to hold room for");
        return false;
    }
    struct stat st;
    // A missing file counts as size 0, so only the extra bytes are reserved.
    const size_t size = ::stat(cfgFile_.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    std::string error;
    if (sp::reserve_room_for_save(cfgFile_, size + extra, sp::AtomicWriteOptions::userFile(), &room_,
                                  &error) == sp::kAtomicWriteOk)
        return true;
    DONGLELOG_ERROR("nimboIniCfg::holdRoomForSave | no room for a save of %s: %s", cfgFile_.c_str(),
                    error.c_str());
    return false;
}

void nimboIniCfg::releaseRoom() {
    mutex_guard<thread_mutex> guard(lock_);
    if (room_.empty()) return;
    ::unlink(room_.c_str());  // already gone when a save landed it
    room_.clear();
}

nimboIniCfg::KeyBefore nimboIniCfg::keyBefore(const std::string& key) {
    KeyBefore before;
    before.key = key;
    before.present = int_.GetStringValue(kSection, key, &before.value) == 0;
    return before;
}

void nimboIniCfg::putBack(const std::vector<KeyBefore>& keys) {
    // Reverse order matters when a key was noted twice. For example, a key that was absent, then
    // noted again after being set to "a", is first restored to "a" and then deleted, ending absent
    // as it started.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (it->present) {
            int_.SetStringValue(kSection, it->key, it->value);
        } else {
            int_.DeleteKey(kSection, it->key);
        }
    }
}

int nimboIniCfg::saveCfgWithin() {
    mutex_guard<thread_mutex> guard(lock_);
    // Also fails when nothing has been loaded yet.
    if (cfgFile_.empty() || int_.SaveWithin(cfgFile_) != 0) {
        DONGLELOG_ERROR("nimboIniCfg::saveCfgWithin | %s", int_.GetErrMsg().c_str());
        return -1;
    }
    DONGLELOG_WARN("nimboIniCfg::saveCfgWithin | saved within the file's own size");
    cfgFileLoadTime_ = sp::get_file_mtime(cfgFile_.c_str());
    return 0;
}

int nimboIniCfg::saveOrPutBack(const std::vector<KeyBefore>& keys, const std::function<void()>& undoMembers,
                               bool withinFile) {
    // The within-file save is tried only when withinFile is set and the normal save failed.
    if (saveCfg() == 0 || (withinFile && saveCfgWithin() == 0)) return 0;
    // The file keeps what it held; so does this copy, or the getters would
    // tell of a change that is not on disk.
    putBack(keys);
    if (undoMembers) undoMembers();
    return -1;
}

int nimboIniCfg::setText(const char* key, std::string* member, const std::string& value) {
    return setTexts({{key, member}}, {value});
}

int nimboIniCfg::setTexts(const std::vector<NamedText>& keys, const std::vector<std::string>& values,
                          bool withinFile) {
    // All values are checked before the lock is taken and before anything changes, so one bad
    // value rejects the whole set.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        if (!nimbo::isSafeIniText(values[i])) {
            DONGLELOG_ERROR("nimboIniCfg::setTexts | key:%s, value holds a line break, rejected",
                            keys[i].first);
            return -1;
        }
    }
    mutex_guard<thread_mutex> guard(lock_);
    // Reloading first keeps keys that another process saved since our last load.
    reloadIfNewer();
    std::vector<KeyBefore> before;
    std::vector<std::string> members;
    // Pairs beyond the shorter of keys and values are ignored.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        before.push_back(keyBefore(keys[i].first));
        members.push_back(*keys[i].second);
        *keys[i].second = values[i];
        int_.SetStringValue(kSection, keys[i].first, values[i]);
    }
    return saveOrPutBack(
        before,
        [&] {
            // Members are restored from last to first, so a member listed twice ends with its
            // oldest value.
            for (size_t i = members.size(); i-- > 0;) *keys[i].second = members[i];
        },
        withinFile);
}

std::string nimboIniCfg::getText(const std::string* member) {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    // The value is copied under the lock, so no other thread can change it while it is being read.
    return *member;
}

int nimboIniCfg::setAndSave(const std::vector<Entry>& keys, const long* time, const int* stat) {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    // Both numbers are kept before any change so the undo can restore them.
    const long heldTime = activeTime_;
    const int heldStat = activeStat_;
    std::vector<KeyBefore> before;
    // A null time or stat leaves that number and its key untouched.
    if (time) {
        before.push_back(keyBefore("activeTime"));
        activeTime_ = *time;
        // The time is stored as decimal text, which loadCfg reads back with strtol.
        int_.SetStringValue(kSection, "activeTime", std::to_string(*time));
    }
    if (stat) {
        before.push_back(keyBefore("activeStat"));
        activeStat_ = *stat;
        int_.SetIntValue(kSection, "activeStat", *stat);
    }
    for (const Entry& key : keys) {
        before.push_back(keyBefore(key.first));
        int_.SetStringValue(kSection, key.first, key.second);
    }
    return saveOrPutBack(before, [&] {
        activeTime_ = heldTime;
        activeStat_ = heldStat;
    });
}

int nimboIniCfg::setActiveTime(long value) { return setAndSave({}, &value, nullptr); }

int nimboIniCfg::setActiveStat(int value) { return setAndSave({}, nullptr, &value); }

int nimboIniCfg::setActiveState(long time, int stat, const std::vector<Entry>& keys) {
    // Keys and values are checked here because setAndSave does no checking of its own;
    // setActiveTime and setActiveStat pass no keys.
    for (const Entry& key : keys)
        if (!usableEntry(key.first, key.second, "nimboIniCfg::setActiveState")) return -1;
    return setAndSave(keys, &time, &stat);
}

long nimboIniCfg::getActiveTime() {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    return activeTime_;
}

int nimboIniCfg::getActiveStat() {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    return activeStat_;
}

int nimboIniCfg::setValue(const std::string& key, const std::string& value, bool reloadFirst) {
    if (!usableEntry(key, value, "nimboIniCfg::setValue")) return -1;
    mutex_guard<thread_mutex> guard(lock_);
    if (reloadFirst) reloadIfNewer();
    const std::vector<KeyBefore> before{keyBefore(key)};
    // A failed set returns -1 without attempting a save.
    if (int_.SetStringValue(kSection, key, value) != 0) return -1;
    return saveOrPutBack(before);
}

std::string nimboIniCfg::getValue(const std::string& key, const std::string& defaultValue, bool reloadFirst) {
    mutex_guard<thread_mutex> guard(lock_);
    if (reloadFirst) reloadIfNewer();
    std::string value;
    int_.GetStringValueOrDefault(kSection, key, &value, defaultValue);
    return value;
}

int nimboIniCfg::removeValue(const std::string& key) {
    mutex_guard<thread_mutex> guard(lock_);
    // Unlike setValue, this does not reload first.
    const std::vector<KeyBefore> before{keyBefore(key)};
    int_.DeleteKey(kSection, key);
    return saveOrPutBack(before);
}

int nimboIniCfg::flush() {
    mutex_guard<thread_mutex> guard(lock_);
    // Any nonzero save result becomes -1.
    return saveCfg() == 0 ? 0 : -1;
}

bool nimboIniCfg::serviceSetting(const std::string& key, std::string* value) {
    mutex_guard<thread_mutex> guard(lock_);
    if (cfgFile_.empty()) return false;
    reloadIfNewer();
    // An empty value counts as absent, so callers fall back to their defaults.
    return int_.GetStringValue(kServiceSection, key, value) == 0 && !value->empty();
}
