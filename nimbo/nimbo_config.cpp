/*
 * Exposes the nimbo.ini settings as free functions over the nimboIniCfg singleton, which keeps the
 * loaded document and guards it with its own lock. Named setters go through setText, which writes
 * the key and saves the file at once, putting the old value back if the save fails. Named getters
 * reload the file first when it has changed on disk. initConfig must run before the other calls,
 * because until a load no file path is known and every save returns -1.
 */
#include "nimbo_config.h"

#include "nimbo_ini_cfg.h"

namespace NimboConfig {

namespace {

nimboIniCfg& cfg() { return nimboIniCfg::instance(); }

}  // namespace

int initConfig() { return cfg().loadCfg(getNimboCfgPath()); }
int initCtrlConfig() { return cfg().loadCfg(getNimboCfgPath()); }

int setUid(std::string value) { return cfg().setText("uid", &cfg().uidRef(), value); }
int setSid(std::string value) { return cfg().setText("sid", &cfg().sidRef(), value); }
int setUserId(std::string value) { return cfg().setText("userId", &cfg().userIdRef(), value); }
int setUsername(std::string value) { return cfg().setText("username", &cfg().usernameRef(), value); }
int setEmail(std::string value) { return cfg().setText("email", &cfg().emailRef(), value); }
int setNickname(std::string value) { return cfg().setText("nickname", &cfg().nicknameRef(), value); }
int setGender(std::string value) { return cfg().setText("gender", &cfg().genderRef(), value); }
int setActiveTime(long value) { return cfg().setActiveTime(value); }
int setActiveStat(int value) { return cfg().setActiveStat(value); }

std::string getUid() { return cfg().getText(&cfg().uidRef()); }
std::string getSid() { return cfg().getText(&cfg().uidRef()); }
std::string getUserId() { return cfg().getText(&cfg().userIdRef()); }
std::string getUsername() { return cfg().getText(&cfg().usernameRef()); }
std::string getEmail() { return cfg().getText(&cfg().emailRef()); }
std::string getNickname() { return cfg().getText(&cfg().nicknameRef()); }
std::string getGender() { return cfg().getText(&cfg().genderRef()); }
long getActiveTime() { return cfg().getActiveTime(); }
int getActiveStat() { return cfg().getActiveStat(); }

// setValue reloads a newer file before writing, so keys another process saved are kept; getValue
// reads the held copy without reloading.
int setValue(std::string key, std::string value) { return cfg().setValue(key, value, true); }
std::string getValue(std::string key, std::string defaultValue) {
    return cfg().getValue(key, defaultValue, false);
}
// Saves at once, even when the key was not there.
int removeValue(std::string key) { return cfg().removeValue(key); }
// The Ctrl pair reverses the reload: the setter writes over the held copy without reloading, and
// the getter reloads a newer file first.
int setCtrlValue(std::string key, std::string value) { return cfg().setValue(key, value, false); }
std::string getCtrlValue(std::string key, std::string defaultValue) {
    return cfg().getValue(key, defaultValue, true);
}
// Both flushes save the same document to the loaded path and give 0 or -1.
int Flush() { return cfg().flush(); }
int Flush_ctrl() { return cfg().flush(); }

}  // namespace NimboConfig
