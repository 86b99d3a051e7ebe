// The online-service state file "nimbo.ini" ($HOME/.config/tavrin/nimbo.ini, section
// "common") and the time helpers of the requests. Each process holds its own copy of
// the file; getters reload it when another process saved it in a later second.
// Every function is safe to call from several threads.
#pragma once

#include <ctime>
#include <string>

#include "nimbo_export.h"

namespace NimboConfig {

// Both (re)load the file; 0, or the INI parser's code (6: the file cannot be opened).
NIMBO_EXPORT int initConfig();
NIMBO_EXPORT int initCtrlConfig();

// Setters store the key and save the file (mode 0600, replaced atomically).
// 0 on success; -1 when the text holds a line break or the file cannot be saved.
NIMBO_EXPORT int setUid(std::string value);
NIMBO_EXPORT int setSid(std::string value);
NIMBO_EXPORT int setUserId(std::string value);
NIMBO_EXPORT int setUsername(std::string value);
NIMBO_EXPORT int setEmail(std::string value);
NIMBO_EXPORT int setNickname(std::string value);
NIMBO_EXPORT int setGender(std::string value);
NIMBO_EXPORT int setActiveTime(long value);
NIMBO_EXPORT int setActiveStat(int value);

NIMBO_EXPORT std::string getUid();
// The session id travels under "uid" (the account login stores it there).
NIMBO_EXPORT std::string getSid();
NIMBO_EXPORT std::string getUserId();
NIMBO_EXPORT std::string getUsername();
NIMBO_EXPORT std::string getEmail();
NIMBO_EXPORT std::string getNickname();
NIMBO_EXPORT std::string getGender();
NIMBO_EXPORT long getActiveTime();
NIMBO_EXPORT int getActiveStat();

// Free keys of section "common". setValue reloads a newer file first; getValue
// returns what was last loaded.
NIMBO_EXPORT int setValue(std::string key, std::string value);
NIMBO_EXPORT std::string getValue(std::string key, std::string defaultValue);
NIMBO_EXPORT int removeValue(std::string key);
NIMBO_EXPORT int setCtrlValue(std::string key, std::string value);
NIMBO_EXPORT std::string getCtrlValue(std::string key, std::string defaultValue);
NIMBO_EXPORT int Flush();
NIMBO_EXPORT int Flush_ctrl();

// Local time as "YYYYMMDDhhmmss": the time stamp of a request and its scrambling key.
NIMBO_EXPORT std::string GetUrlFullDateString();
// Local time as "YYYY-MM-DD hh:mm:ss.00".
NIMBO_EXPORT std::string GetFullDateString();
// Local date as "YYYY-MM-DD".
NIMBO_EXPORT std::string GetDayStr();
NIMBO_EXPORT time_t Gettime();
// Broken-down local time of now, in a record owned by the calling thread.
NIMBO_EXPORT tm* Getlocaltime();
NIMBO_EXPORT time_t localtime2Time(tm* value);
// Both 0 first; 0, or the failing stat result; a null path gives 0.
NIMBO_EXPORT int get_file_time(const char* path, time_t& created, time_t& modified);
NIMBO_EXPORT time_t get_file_mtime(const char* path);

}  // namespace NimboConfig
