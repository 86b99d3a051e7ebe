#include "nimbo_ini_cfg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "dongle_log.h"
#include "nimbo_text.h"
#include "sp_file.h"
#include "sp_home.h"

namespace {

const char kSection[] = "common";
const char kServiceSection[] = "service";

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
    cfgFile_ = path;
    int rc = int_.Load(path);
    cfgFileLoadTime_ = sp::get_file_mtime(path.c_str());
    std::string text;
    activeTime_ = 0;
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
    return loadCfg(cfgFile_);
}

bool nimboIniCfg::checkCfgUpdated() {
    mutex_guard<thread_mutex> guard(lock_);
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
    int rc = int_.SaveAsUserFile(target);
    if (rc != 0)
        DONGLELOG_ERROR("nimboIniCfg::saveCfg | save failed, rc:%d, %s", rc, int_.GetErrMsg().c_str());
    cfgFileLoadTime_ = sp::get_file_mtime(target.c_str());
    return rc;
}

nimboIniCfg::KeyBefore nimboIniCfg::keyBefore(const std::string& key) {
    KeyBefore before;
    before.key = key;
    before.present = int_.GetStringValue(kSection, key, &before.value) == 0;
    return before;
}

void nimboIniCfg::putBack(const std::vector<KeyBefore>& keys) {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (it->present) {
            int_.SetStringValue(kSection, it->key, it->value);
        } else {
            int_.DeleteKey(kSection, it->key);
        }
    }
}

int nimboIniCfg::saveOrPutBack(const std::vector<KeyBefore>& keys, const std::function<void()>& undoMembers) {
    if (saveCfg() == 0) return 0;
    // The file keeps what it held; so does this copy, or the getters would
    // tell of a change that is not on disk.
    putBack(keys);
    if (undoMembers) undoMembers();
    return -1;
}

int nimboIniCfg::setText(const char* key, std::string* member, const std::string& value) {
    return setTexts({{key, member}}, {value});
}

int nimboIniCfg::setTexts(const std::vector<NamedText>& keys, const std::vector<std::string>& values) {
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
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        before.push_back(keyBefore(keys[i].first));
        members.push_back(*keys[i].second);
        *keys[i].second = values[i];
        int_.SetStringValue(kSection, keys[i].first, values[i]);
    }
    return saveOrPutBack(before, [&] {
        for (size_t i = members.size(); i-- > 0;) *keys[i].second = members[i];
    });
}

std::string nimboIniCfg::getText(const std::string* member) {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    return *member;
}

int nimboIniCfg::setActiveTime(long value) {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    const long held = activeTime_;
    const std::vector<KeyBefore> before{keyBefore("activeTime")};
    activeTime_ = value;
    int_.SetStringValue(kSection, "activeTime", std::to_string(value));
    return saveOrPutBack(before, [&] { activeTime_ = held; });
}

int nimboIniCfg::setActiveStat(int value) {
    mutex_guard<thread_mutex> guard(lock_);
    reloadIfNewer();
    const int held = activeStat_;
    const std::vector<KeyBefore> before{keyBefore("activeStat")};
    activeStat_ = value;
    int_.SetIntValue(kSection, "activeStat", value);
    return saveOrPutBack(before, [&] { activeStat_ = held; });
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
    if (!nimbo::isSafeIniKey(key) || !nimbo::isSafeIniText(value)) {
        DONGLELOG_ERROR("nimboIniCfg::setValue | unusable key or value for key:%s, rejected",
                        nimbo::isSafeIniText(key) ? key.c_str() : "(line break)");
        return -1;
    }
    mutex_guard<thread_mutex> guard(lock_);
    if (reloadFirst) reloadIfNewer();
    const std::vector<KeyBefore> before{keyBefore(key)};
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
    const std::vector<KeyBefore> before{keyBefore(key)};
    int_.DeleteKey(kSection, key);
    return saveOrPutBack(before);
}

int nimboIniCfg::flush() {
    mutex_guard<thread_mutex> guard(lock_);
    return saveCfg() == 0 ? 0 : -1;
}

bool nimboIniCfg::serviceSetting(const std::string& key, std::string* value) {
    mutex_guard<thread_mutex> guard(lock_);
    if (cfgFile_.empty()) return false;
    reloadIfNewer();
    return int_.GetStringValue(kServiceSection, key, value) == 0 && !value->empty();
}
