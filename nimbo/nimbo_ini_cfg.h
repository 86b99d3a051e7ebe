// The process's copy of "nimbo.ini": the document as last loaded or saved, the
// named values of section "common" and the file's modification time at that moment.
// One recursive lock guards all of it, since callers use several threads.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "inifile.h"
#include "thread_mutex.h"

// $HOME/.config/tavrin/nimbo.ini, under the password database's home when HOME is unset
// or empty; the literal "~/.config/tavrin/nimbo.ini" only when neither names a home.
std::string getNimboCfgPath();

class nimboIniCfg {
public:
    static nimboIniCfg& instance();

    nimboIniCfg(const nimboIniCfg&) = delete;
    nimboIniCfg& operator=(const nimboIniCfg&) = delete;

    int loadCfg(const std::string& path);
    int reloadCfg();
    // Writes the held document to `path`, or to the loaded path when null, as a
    // whole file of the user's alone (0600) that replaces the old one at once:
    // a save that fails leaves the file as it was, or no file where there was none.
    int saveCfg(const char* path = nullptr);
    // Room on the file's disk for its next save, of the file's size and `extra`
    // bytes more, held until that save or releaseRoom(): what a call to the
    // service brings is then stored also when the disk filled during the call.
    // False, and nothing held, when the room is not there: such a call is not
    // worth making, as its result could not be kept.
    bool holdRoomForSave(size_t extra);
    void releaseRoom();
    bool checkCfgUpdated();
    void reloadIfNewer();

    // Named keys of section "common"; setters save at once. A save that fails
    // (-1) leaves the file and this copy as they were.
    int setText(const char* key, std::string* member, const std::string& value);
    // Several named keys in one save, all or none. `withinFile`: a save the
    // disk has no room for is made over the file's own bytes when the document
    // is no longer (IniFile::SaveWithin), so an account can be forgotten on a
    // full disk.
    using NamedText = std::pair<const char*, std::string*>;
    int setTexts(const std::vector<NamedText>& keys, const std::vector<std::string>& values,
                 bool withinFile = false);
    std::string getText(const std::string* member);
    int setActiveTime(long value);
    int setActiveStat(int value);
    // An accepted report's time and bitmask with `keys` of section "common"
    // (the service's control values, the day of the report) in one save, all
    // or none.
    using Entry = std::pair<std::string, std::string>;
    int setActiveState(long time, int stat, const std::vector<Entry>& keys);
    long getActiveTime();
    int getActiveStat();

    std::string& uidRef() { return uid_; }
    std::string& sidRef() { return sid_; }
    std::string& userIdRef() { return userId_; }
    std::string& usernameRef() { return username_; }
    std::string& emailRef() { return email_; }
    std::string& nicknameRef() { return nickname_; }
    std::string& genderRef() { return gender_; }

    // Free keys of section "common".
    int setValue(const std::string& key, const std::string& value, bool reloadFirst);
    std::string getValue(const std::string& key, const std::string& defaultValue, bool reloadFirst);
    int removeValue(const std::string& key);
    int flush();

    // A key of section "service" (host names, identity overrides); false when absent
    // or when no file has been loaded yet.
    bool serviceSetting(const std::string& key, std::string* value);

    thread_mutex& lock() { return lock_; }

private:
    // A key of section "common" as it was before a change.
    struct KeyBefore {
        std::string key;
        bool present = false;
        std::string value;
    };

    nimboIniCfg() = default;
    KeyBefore keyBefore(const std::string& key);
    void putBack(const std::vector<KeyBefore>& keys);
    // Saves (within the file when the save fails and `withinFile`); when that
    // fails, puts the keys back and runs undoMembers: 0 or -1.
    int saveOrPutBack(const std::vector<KeyBefore>& keys, const std::function<void()>& undoMembers = {},
                      bool withinFile = false);
    int saveCfgWithin();
    // The text keys and the report's two numbers set in the held copy, then
    // saved: 0, or -1 with them all as they were.
    int setAndSave(const std::vector<Entry>& keys, const long* time, const int* stat);

    std::string cfgFile_;
    // The temporary file that holds room for the next save; empty when none.
    std::string room_;
    time_t cfgFileLoadTime_ = 0;
    inifile::IniFile int_;
    long activeTime_ = 0;
    int activeStat_ = 0;
    std::string uid_;
    std::string sid_;
    std::string userId_;
    std::string username_;
    std::string email_;
    std::string nickname_;
    std::string gender_;
    thread_mutex lock_;
};

// Room held for the next save of "nimbo.ini" while it lives (holdRoomForSave).
class SaveRoom {
public:
    explicit SaveRoom(size_t extra) : held_(nimboIniCfg::instance().holdRoomForSave(extra)) {}
    ~SaveRoom() { nimboIniCfg::instance().releaseRoom(); }
    SaveRoom(const SaveRoom&) = delete;
    SaveRoom& operator=(const SaveRoom&) = delete;

    bool held() const { return held_; }

private:
    bool held_;
};
