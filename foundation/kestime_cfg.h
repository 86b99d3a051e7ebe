// The input-method module's typed view of the user's settings in
// "~/.config/tavrin/inputmethod.ini". The graphical programs write the same file
// through Qt; the module reloads it at every input reset (and at voice start when
// it is newer) and rewrites it whole when its own buttons and hotkeys change a key.
// No lock: used only on fcitx's main thread.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "inifile.h"

struct stat;

// The path of "inputmethod.ini" ("~/.config/tavrin" with HOME in place of "~"),
// creating its folder with missing parents.
std::string getCfgPath();

class KestimeCfg {
public:
    // Far above any real settings file. A larger one is refused: reading and
    // parsing it at every input reset would stall typing.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    static KestimeCfg& instance();

    // The defaults of every key, no file read: what stands before the file may
    // be read (a repair of the user files has not run yet). Before any load
    // only. A change made then is kept over the file at its first load, as
    // the later choice, unless the file holds it already.
    void loadDefaults();
    // While held, the file is never written: the one in place may not be the
    // user's (a repair of the user files has not run, or failed). The saving
    // setters' changes stand as unsaved changes; let go, those changes are
    // the later choice over whatever file is in place by then.
    void holdWrites(bool held);
    bool writesHeld() const { return writesHeld_; }

    // Loads the file into the document and every member; the parser's result
    // code. A file above kMaxFileBytes (inifile::ERR_FILE_TOO_LARGE) is not read:
    // the settings stay as they were (the defaults before any load), the file is
    // never written over, and the refusal is logged once for each state of the file.
    int loadCfg(const char* cfgFile);
    int reloadCfg();
    // The file is not as the last load or save left it (size, modification time,
    // inode), or was written too recently for its stamp to tell a later write.
    bool changedOnDisk();
    // Writes the whole document to cfgFile (null: the loaded path). 0, or -1 when
    // the file could not be written.
    int saveCfg(const char* cfgFile);
    // The file is newer, in whole seconds, than at the last load or save.
    bool checkCfgUpdated();
    // Modification time in whole seconds; 0 for a null path or a file that cannot be read.
    static time_t get_file_mtime(const char* file);
    // What a file looks like, finer than whole seconds: the settings file at its
    // last load or save (a saving setter notices any outside write before it
    // rewrites), the engine's files after its own writes.
    struct FileStamp {
        bool exists = false;
        time_t sec = 0;
        long nsec = 0;
        long long size = 0;
        unsigned long long inode = 0;
        bool operator==(const FileStamp& o) const {
            return exists == o.exists && sec == o.sec && nsec == o.nsec && size == o.size && inode == o.inode;
        }
    };
    static FileStamp stampOf(const std::string& path);
    static FileStamp stampOf(const struct stat& st);

    // The result of the last load (0, or the parser's code).
    int lastLoadResult() const { return loadResult_; }

    // Changes of the saving setters whose save failed (a full disk) stand in
    // memory until they are on disk: every load keeps them over the file, unless
    // another program has changed the same key since (its value is then the
    // later choice and is taken), and every later save writes them with the file
    // as it is on disk. A change refused over a file that could not be read
    // whole is not kept past the next load, as it never was.
    bool hasUnsavedChanges() const { return !unsaved_.empty(); }
    // Saves them again, over the file as it is now: 0 when none is left unsaved.
    int saveUnsaved();

    // ---- getters: the value held since the last load ----
    int enzh() const { return enzh_; }
    int input_mode() const { return input_mode_; }
    int status_bar_display() const { return status_bar_display_; }
    int preliminary_word_num() const { return preliminary_word_num_; }
    int oneself_mode() const { return oneself_mode_; }
    std::string conflict_name() const { return conflict_name_; }
    bool print_decoding_log() const { return print_decoding_log_; }
    int phonetic_habit() const { return phonetic_habit_; }
    int double_phonetic_plan() const { return double_phonetic_plan_; }
    std::string fuzzy_syllables() const { return fuzzy_syllables_; }
    std::string page_turning_shortcut() const { return page_turning_shortcut_; }
    int exchange_handle() const { return exchange_handle_; }
    int speech_language() const { return speech_language_; }
    int five_stroke_habit_decklink() const { return five_stroke_habit_decklink_; }
    int five_stroke_enter_function() const { return five_stroke_enter_function_; }
    bool auto_sync_imconfig_enable() const { return auto_sync_imconfig_enable_; }
    bool auto_sync_userdict_enable() const { return auto_sync_userdict_enable_; }
    bool speech_shortcut_enable() const { return speech_shortcut_enable_; }
    std::string speech_shortcut_value() const { return speech_shortcut_value_; }
    bool input_engine_enable() const { return input_engine_enable_; }
    std::string input_engine_value() const { return input_engine_value_; }
    bool chinese_english_punctuation_enable() const { return chinese_english_punctuation_enable_; }
    std::string chinese_english_punctuation_value() const { return chinese_english_punctuation_value_; }
    bool simplified_traditional_enable() const { return simplified_traditional_enable_; }
    std::string simplified_traditional_value() const { return simplified_traditional_value_; }
    bool full_half_angle_enable() const { return full_half_angle_enable_; }
    std::string full_half_angle_value() const { return full_half_angle_value_; }
    int five_style() const { return five_style_; }
    int five_stroke_habit_remind() const { return five_stroke_habit_remind_; }

    // ---- saving setters: store, set the key, rewrite the whole file ----
    // Each first reloads the file when it changed on disk since the last load or
    // save. Returns the save result: 0, or -1 when the file was not written
    // (refused after a load that stopped at a bad line, or a failed write).
    int enzh(int value);
    int input_mode(int value);
    int phonetic_habit(int value);
    int status_bar_display(int value);
    int preliminary_word_num(int value);
    int double_phonetic_plan(int value);
    int exchange_handle(int value);
    int speech_language(int value);
    int fuzzy_syllables(std::string value);
    int page_turning_shortcut(std::string value);
    int speech_shortcut_value(std::string value);
    int input_engine_value(std::string value);
    int chinese_english_punctuation_value(std::string value);
    int simplified_traditional_value(std::string value);
    int full_half_angle_value(std::string value);

    // ---- memory-only setters: forgotten at the next load ----
    void five_style(int value) { five_style_ = value; }
    void five_stroke_habit_decklink(int value) { five_stroke_habit_decklink_ = value; }
    void five_stroke_habit_remind(int value) { five_stroke_habit_remind_ = value; }
    void five_stroke_enter_function(int value) { five_stroke_enter_function_ = value; }
    void oneself_mode(int value) { oneself_mode_ = value; }
    void conflict_name(std::string value) { conflict_name_ = std::move(value); }
    void print_decoding_log(bool value) { print_decoding_log_ = value; }
    void auto_sync_imconfig_enable(bool value) { auto_sync_imconfig_enable_ = value; }
    void auto_sync_userdict_enable(bool value) { auto_sync_userdict_enable_ = value; }

private:
    struct KeyInfo;

    KestimeCfg();
    KestimeCfg(const KestimeCfg&) = delete;
    KestimeCfg& operator=(const KestimeCfg&) = delete;

    static const KeyInfo* keyTable(size_t* count);
    // Remembers the file's state as the document now reflects it.
    void noteStamp(const FileStamp& stamp);
    void readMembers();
    void logMembers();
    void reloadIfChangedOnDisk();
    bool mayOverwriteFile(const char* who);
    int saveInt(int* member, int value, const char* section, const char* key);
    int saveString(std::string* member, std::string value, const char* section, const char* key);
    // A setter's change not on disk yet, with the value the file held for the
    // key before the first such change (`hadBase` false: the key was missing;
    // `baseKnown` false: no file was read, or its writes were held, when it
    // was made: no change on disk since can be told, and the change stands).
    struct Unsaved {
        std::string section;
        std::string key;
        std::string value;
        std::string base;
        bool hadBase;
        bool baseKnown;
    };
    int saveValue(const char* section, const char* key, const std::string& text);
    void noteUnsaved(const Unsaved& change);
    // Puts the unsaved changes back into a document just loaded; `judge`: the
    // document is the whole file, so a change it holds, or one another
    // program overrode, is no longer kept.
    void keepUnsaved(bool judge);

    std::string cfgFile_;
    time_t cfgFileLoadTime_;
    FileStamp cfgFileStamp_;
    bool stampTooRecent_;
    FileStamp refusedStamp_;  // the oversized file last refused and logged
    int loadResult_;
    bool documentIsWhole_;  // the document may be written over cfgFile_
    bool writesHeld_;
    inifile::IniFile int_;
    std::vector<Unsaved> unsaved_;  // in the order made

    int enzh_;
    int input_mode_;
    int status_bar_display_;
    int preliminary_word_num_;
    int oneself_mode_;
    std::string conflict_name_;
    bool print_decoding_log_;
    int phonetic_habit_;
    int double_phonetic_plan_;
    std::string fuzzy_syllables_;
    std::string page_turning_shortcut_;
    int exchange_handle_;
    int speech_language_;
    int five_stroke_habit_decklink_;
    int five_stroke_enter_function_;
    bool auto_sync_imconfig_enable_;
    bool auto_sync_userdict_enable_;
    bool speech_shortcut_enable_;
    std::string speech_shortcut_value_;
    bool input_engine_enable_;
    std::string input_engine_value_;
    bool chinese_english_punctuation_enable_;
    std::string chinese_english_punctuation_value_;
    bool simplified_traditional_enable_;
    std::string simplified_traditional_value_;
    bool full_half_angle_enable_;
    std::string full_half_angle_value_;
    int five_style_;
    int five_stroke_habit_remind_;
};
