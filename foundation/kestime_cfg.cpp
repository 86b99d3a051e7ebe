/*
 * Holds the input method's settings as members of one process-wide object, filled from
 * "inputmethod.ini" through an IniFile and written back on every change. A table ties each key to
 * its section, member and default, and readMembers copies the loaded document into the members
 * through it. Each setter reloads the file if its stamp moved, sets the member and the document,
 * records the change as unsaved and saves. A save overwrites the own file only when a path is
 * loaded, writes are not held and the last load read the file whole. Unsaved changes are
 * re-applied after each reload unless another program changed that key meanwhile.
 */
#include "kestime_cfg.h"

#include <sys/stat.h>

#include <ctime>

#include "dongle_log.h"
#include "home_path.h"
#include "sp_path.h"
#include "sp_private_file.h"

namespace {

const char kCommon[] = "common";
const char kPhonetic[] = "phonetic";
const char kShortcut[] = "shortcut";
const char kSpeech[] = "speech";
const char kFiveStroke[] = "five_stroke";
const char kUserInfo[] = "user_info";

}  // namespace

std::string getCfgPath() {
    std::string dir = homeRelativePath(".config/tavrin");
    // The user's settings and dictionaries: 0700, as the other programs make it.
    sp::make_private_folder(dir);
    return sp::cat_path(dir.c_str(), "inputmethod.ini", '/');
}

// One key of "inputmethod.ini": exactly one of the three members is set.
struct KestimeCfg::KeyInfo {
    const char* section;
    const char* key;
    // Pointers to members let readMembers write each value into the instance through this->*. The
    // default of the matching kind is the only default used for that row.
    int KestimeCfg::*intMember;
    bool KestimeCfg::*boolMember;
    std::string KestimeCfg::*stringMember;
    int intDefault;
    bool boolDefault;
    const char* stringDefault;
};

const KestimeCfg::KeyInfo* KestimeCfg::keyTable(size_t* count) {
    typedef KestimeCfg C;
    // Built once on first call. Rows are read in this order, and a row naming a section and key
    // gives that member its value or default.
    static const KeyInfo table[] = {
        {kCommon, "enzh", &C::enzh_, nullptr, nullptr, 1, false, nullptr},
        {kCommon, "input_mode", &C::input_mode_, nullptr, nullptr, 1, false, nullptr},
        {kCommon, "status_bar_display", &C::status_bar_display_, nullptr, nullptr, 1, false, nullptr},
        {kCommon, "preliminary_word_num", &C::preliminary_word_num_, nullptr, nullptr, 5, false, nullptr},
        {kCommon, "oneself_mode", &C::oneself_mode_, nullptr, nullptr, 0, false, nullptr},
        {kCommon, "conflict_name", nullptr, nullptr, &C::conflict_name_, 0, false,
         "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog"},
        {kCommon, "print_decoding_log", nullptr, &C::print_decoding_log_, nullptr, 0, false, nullptr},
        {kPhonetic, "phonetic_habit", &C::phonetic_habit_, nullptr, nullptr, 1, false, nullptr},
        {kPhonetic, "double_phonetic_plan", &C::double_phonetic_plan_, nullptr, nullptr, 1, false, nullptr},
        {kPhonetic, "fuzzy_syllables", nullptr, nullptr, &C::fuzzy_syllables_, 0, false, "0"},
        {kShortcut, "page_turning_shortcut", nullptr, nullptr, &C::page_turning_shortcut_, 0, false, "111"},
        {kShortcut, "exchange_handle", &C::exchange_handle_, nullptr, nullptr, 1, false, nullptr},
        {kSpeech, "speech_language", &C::speech_language_, nullptr, nullptr, 1, false, nullptr},
        {kFiveStroke, "five_stroke_habit_decklink", &C::five_stroke_habit_decklink_, nullptr, nullptr, 1,
         false, nullptr},
        {kFiveStroke, "five_stroke_enter_function", &C::five_stroke_enter_function_, nullptr, nullptr, 1,
         false, nullptr},
        {kUserInfo, "auto_sync_imconfig_enable", nullptr, &C::auto_sync_imconfig_enable_, nullptr, 0, false,
         nullptr},
        {kUserInfo, "auto_sync_userdict_enable", nullptr, &C::auto_sync_userdict_enable_, nullptr, 0, false,
         nullptr},
        {kShortcut, "speech_shortcut_enable", nullptr, &C::speech_shortcut_enable_, nullptr, 0, false,
         nullptr},
        {kShortcut, "speech_shortcut_value", nullptr, nullptr, &C::speech_shortcut_value_, 0, false, ""},
        {kShortcut, "input_engine_enable", nullptr, &C::input_engine_enable_, nullptr, 0, false, nullptr},
        {kShortcut, "input_engine_value", nullptr, nullptr, &C::input_engine_value_, 0, false, ""},
        {kShortcut, "chinese_english_punctuation_enable", nullptr, &C::chinese_english_punctuation_enable_,
         nullptr, 0, false, nullptr},
        {kShortcut, "chinese_english_punctuation_value", nullptr, nullptr,
         &C::chinese_english_punctuation_value_, 0, false, ""},
        {kShortcut, "simplified_traditional_enable", nullptr, &C::simplified_traditional_enable_, nullptr, 0,
         false, nullptr},
        {kShortcut, "simplified_traditional_value", nullptr, nullptr, &C::simplified_traditional_value_, 0,
         false, ""},
        {kShortcut, "full_half_angle_enable", nullptr, &C::full_half_angle_enable_, nullptr, 0, false,
         nullptr},
        {kShortcut, "full_half_angle_value", nullptr, nullptr, &C::full_half_angle_value_, 0, false, ""},
    };
    *count = sizeof(table) / sizeof(table[0]);
    // The count comes from sizeof over the array, so adding a row needs no other change.
    return table;
}

KestimeCfg& KestimeCfg::instance() {
    // A function-local static: constructed on the first call, with initialization that C++11 makes
    // run once even under concurrent first calls.
    static KestimeCfg cfg;
    return cfg;
}

// Before the first load every number is 0 and every flag false.
KestimeCfg::KestimeCfg()
    : cfgFileLoadTime_(0),
      stampTooRecent_(false),
      loadResult_(0),
      documentIsWhole_(false),
      writesHeld_(false),
      enzh_(0),
      input_mode_(0),
      status_bar_display_(0),
      preliminary_word_num_(0),
      oneself_mode_(0),
      print_decoding_log_(false),
      phonetic_habit_(0),
      double_phonetic_plan_(0),
      exchange_handle_(0),
      speech_language_(0),
      five_stroke_habit_decklink_(0),
      five_stroke_enter_function_(0),
      auto_sync_imconfig_enable_(false),
      auto_sync_userdict_enable_(false),
      speech_shortcut_enable_(false),
      input_engine_enable_(false),
      chinese_english_punctuation_enable_(false),
      simplified_traditional_enable_(false),
      full_half_angle_enable_(false),
      five_style_(0),
      five_stroke_habit_remind_(0) {}

time_t KestimeCfg::get_file_mtime(const char* file) {
    struct stat st;
    // A null name or a missing file gives 0, so checkCfgUpdated sees any existing file as newer
    // than a missing one. Only whole seconds are compared.
    if (!file || stat(file, &st) != 0) return 0;
    return st.st_mtime;
}

KestimeCfg::FileStamp KestimeCfg::stampOf(const std::string& path) {
    struct stat st;
    // An empty path or a failed stat gives a default-constructed stamp, which the other overload
    // never returns, since that one always sets exists.
    if (path.empty() || stat(path.c_str(), &st) != 0) return FileStamp();
    return stampOf(st);
}

KestimeCfg::FileStamp KestimeCfg::stampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.exists = true;
    // Nanosecond time, size and inode together catch a change in the same second, a change of
    // length and a file replaced by rename (a new inode).
    stamp.sec = st.st_mtim.tv_sec;
    stamp.nsec = st.st_mtim.tv_nsec;
    stamp.size = st.st_size;
    stamp.inode = st.st_ino;
    return stamp;
}

namespace {

// A write within this span of a stamp may share its time (file times advance in
// clock ticks): such a stamp cannot tell a same-sized write in place after it.
constexpr long long kStampGraceNs = 1000000000LL;

bool tooRecent(time_t sec, long nsec) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Example: now 100.2 s and stamp 99.5 s give an age of 0.7e9 ns, under the 1e9 grace, so the
    // stamp is too recent. A stamp from the future gives a negative age and is too recent as well.
    const long long age = (static_cast<long long>(now.tv_sec) - sec) * 1000000000LL + (now.tv_nsec - nsec);
    return age < kStampGraceNs;
}

}  // namespace

void KestimeCfg::noteStamp(const FileStamp& stamp) {
    cfgFileStamp_ = stamp;
    // While this flag holds, changedOnDisk keeps reporting a change, so callers reload until a
    // load notes a stamp old enough to trust.
    stampTooRecent_ = stamp.exists && tooRecent(stamp.sec, stamp.nsec);
}

bool KestimeCfg::changedOnDisk() {
    // No file loaded also counts as changed, so a caller that polls this reloads rather than
    // trusting nothing.
    return cfgFile_.empty() || stampTooRecent_ || !(stampOf(cfgFile_) == cfgFileStamp_);
}

void KestimeCfg::loadDefaults() {
    // Only before any loadCfg has set a path. The document is then empty, so every member takes
    // its table default.
    if (!cfgFile_.empty()) return;
    readMembers();  // the document is empty: every default
    documentIsWhole_ = true;
    DONGLELOG_INFO("KestimeCfg::loadDefaults | the defaults stand until the settings file may be read");
}

void KestimeCfg::holdWrites(bool held) {
    // Bases noted while writes were held are not trusted. The next whole load takes the file's
    // values as the new bases, instead of dropping those changes as made by another program.
    if (writesHeld_ && !held) {
        for (Unsaved& u : unsaved_) u.baseKnown = false;
    }
    writesHeld_ = held;
}

int KestimeCfg::loadCfg(const char* cfgFile) {
    const std::string path = cfgFile ? cfgFile : "";
    // Changes of another file are not this one's; those made before any load are.
    if (!cfgFile_.empty() && path != cfgFile_) unsaved_.clear();
    cfgFile_ = path;
    // Taken before reading: a write that lands during the read is then seen as a
    // change, never hidden behind a stamp of the new content.
    cfgFileLoadTime_ = get_file_mtime(cfgFile_.c_str());
    const FileStamp stamp = stampOf(cfgFile_);
    noteStamp(stamp);
    // The bounded load refuses files larger than kMaxFileBytes and leaves the previous document in
    // int_.
    const int rc = int_.Load(cfgFile_, kMaxFileBytes);
    if (rc == inifile::ERR_FILE_TOO_LARGE) {
        // Logged once per refused stamp, so repeated reloads of the same oversized file stay
        // quiet.
        if (!(stamp == refusedStamp_)) {
            DONGLELOG_ERROR(
                "KestimeCfg::loadCfg | %s holds %lld bytes, more than %zu: refused, settings kept",
                cfgFile_.c_str(), stamp.size, kMaxFileBytes);
        }
        refusedStamp_ = stamp;
        loadResult_ = rc;
        documentIsWhole_ = false;  // never written over: it is not ours to drop
        readMembers();             // the document is the last one loaded
        return rc;
    }
    // Cleared so that, after a good load, a later refusal is logged again.
    refusedStamp_ = FileStamp();
    loadResult_ = rc;
    // A load that stopped at a bad line holds only the lines before it, and an
    // unreadable file gives nothing at all: writing either back would lose the rest.
    bool missing = loadResult_ == inifile::ERR_OPEN_FILE_FAILED && !cfgFileStamp_.exists;
    documentIsWhole_ = loadResult_ == 0 || missing;
    if (loadResult_ != 0) {
        DONGLELOG_WARN("KestimeCfg::loadCfg | Load(%s) ret:%d, %s", cfgFile_.c_str(), loadResult_,
                       int_.GetErrMsg().c_str());
    }
    // Only a whole document may judge pending changes; either way they are put back into it before
    // members are read.
    keepUnsaved(documentIsWhole_);
    readMembers();
    logMembers();
    return loadResult_;
}

void KestimeCfg::readMembers() {
    size_t count = 0;
    const KeyInfo* table = keyTable(&count);
    for (size_t i = 0; i < count; ++i) {
        const KeyInfo& k = table[i];
        if (k.intMember) {
            // The OrDefault getters give the row's default when the key is absent, so a missing
            // key never leaves a member stale.
            int_.GetIntValueOrDefault(k.section, k.key, &(this->*k.intMember), k.intDefault);
        } else if (k.boolMember) {
            int_.GetBoolValueOrDefault(k.section, k.key, &(this->*k.boolMember), k.boolDefault);
        } else {
            int_.GetStringValueOrDefault(k.section, k.key, &(this->*k.stringMember), k.stringDefault);
        }
    }
}

void KestimeCfg::logMembers() {
    DONGLELOG_INFO(
        "enzh_:%d, input_mode_:%d, status_bar_display_:%d, preliminary_word_num_:%d, oneself_mode_:%d, "
        "conflict_name_:%s, phonetic_habit_:%d, double_phonetic_plan_:%d,fuzzy_syllables_:%s, "
        "page_turning_shortcut_:%s, exchange_handle_:%d, speech_language_:%d, "
        "five_stroke_habit_decklink_:%d, "
        "five_stroke_enter_function_:%d",
        enzh_, input_mode_, status_bar_display_, preliminary_word_num_, oneself_mode_, conflict_name_.c_str(),
        phonetic_habit_, double_phonetic_plan_, fuzzy_syllables_.c_str(), page_turning_shortcut_.c_str(),
        exchange_handle_, speech_language_, five_stroke_habit_decklink_, five_stroke_enter_function_);
}

int KestimeCfg::reloadCfg() {
    std::string path = cfgFile_;
    return loadCfg(path.c_str());
}

bool KestimeCfg::mayOverwriteFile(const char* who) {
    // Checked in this order: a hold first, then no path, then a document that was not read whole.
    // Each refusal is logged and gives -1.
    if (writesHeld_) {
        DONGLELOG_WARN("KestimeCfg::%s | the settings are not written until the user files' repair succeeds",
                       who);
        return false;
    }
    if (cfgFile_.empty()) {
        DONGLELOG_ERROR("KestimeCfg::%s | no settings file loaded, not saving", who);
        return false;
    }
    if (!documentIsWhole_) {
        DONGLELOG_ERROR("KestimeCfg::%s | last load of %s failed (ret:%d), not overwriting it", who,
                        cfgFile_.c_str(), loadResult_);
        return false;
    }
    return true;
}

int KestimeCfg::saveCfg(const char* cfgFile) {
    // A null argument means the own file. Saving to any other path skips these checks and changes
    // no state here.
    std::string path = cfgFile ? cfgFile : cfgFile_;
    bool ownFile = path == cfgFile_;
    if (ownFile && !mayOverwriteFile("saveCfg")) return -1;
    int rc = int_.SaveAsUserFile(path);
    if (rc != 0) {
        DONGLELOG_ERROR("KestimeCfg::saveCfg | SaveAs(%s) ret:%d, %s", path.c_str(), rc,
                        int_.GetErrMsg().c_str());
        return rc;
    }
    if (ownFile) {
        // After writing the own file nothing is pending. The new stamp is noted so that
        // reloadIfChangedOnDisk does not reload this very write.
        unsaved_.clear();
        documentIsWhole_ = true;  // the file now holds exactly the document
        cfgFileLoadTime_ = get_file_mtime(path.c_str());
        noteStamp(stampOf(path));
    }
    return rc;
}

bool KestimeCfg::checkCfgUpdated() { return get_file_mtime(cfgFile_.c_str()) > cfgFileLoadTime_; }

void KestimeCfg::reloadIfChangedOnDisk() {
    // The stamp alone: reloading a file only written just now would drop values
    // held in memory while the file cannot be written.
    if (cfgFile_.empty() || stampOf(cfgFile_) == cfgFileStamp_) return;
    DONGLELOG_INFO("KestimeCfg::reloadIfChangedOnDisk | %s changed on disk, reloading before saving",
                   cfgFile_.c_str());
    reloadCfg();
}

int KestimeCfg::saveInt(int* member, int value, const char* section, const char* key) {
    // The reload comes first, so the change lands on the latest document and the pending changes
    // are judged before this one joins them.
    reloadIfChangedOnDisk();
    *member = value;
    return saveValue(section, key, std::to_string(value));
}

int KestimeCfg::saveString(std::string* member, std::string value, const char* section, const char* key) {
    reloadIfChangedOnDisk();
    *member = std::move(value);
    return saveValue(section, key, *member);
}

int KestimeCfg::saveValue(const char* section, const char* key, const std::string& text) {
    // The last field is true only when a file is loaded and writes are not held. A change made
    // before any load, or during a hold, takes its base from a later whole load.
    Unsaved change{section, key, text, "", false, !cfgFile_.empty() && !writesHeld_};
    // The base is the document's value before this change; hadBase is false when the key was
    // absent.
    change.hadBase = int_.GetStringValue(section, key, &change.base) == 0;
    const int rc = int_.SetStringValue(section, key, text);
    if (rc != 0) {
        DONGLELOG_ERROR("KestimeCfg::saveValue | SetStringValue(%s, %s) ret:%d, %s", section, key, rc,
                        int_.GetErrMsg().c_str());
        return rc;
    }
    // Over a document that stopped short the file is not ours to write: such a
    // change lives in memory only, as before, until the file is read whole.
    if (documentIsWhole_) noteUnsaved(change);
    const int saved = saveCfg(nullptr);
    // Logged only when something is still pending. A save refused or failed over a document that
    // stopped short returns its code without this message.
    if (saved != 0 && hasUnsavedChanges()) {
        DONGLELOG_ERROR("KestimeCfg::saveValue | %s/%s=%s stands in memory and is saved again later", section,
                        key, text.c_str());
    }
    return saved;
}

void KestimeCfg::noteUnsaved(const Unsaved& change) {
    for (Unsaved& u : unsaved_) {
        // One entry per section and key. A repeated change updates only the value, so the base
        // remains the file's value before the first change.
        if (u.section == change.section && u.key == change.key) {
            u.value = change.value;  // the file's value before the first change stays its base
            return;
        }
    }
    unsaved_.push_back(change);
}

void KestimeCfg::keepUnsaved(bool judge) {
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        std::string now;
        const bool has = int_.GetStringValue(it->section, it->key, &now) == 0;
        // A document that stopped short (or was not read) tells nothing of the key.
        if (judge && has && now == it->value) {
            it = unsaved_.erase(it);  // the file holds it already
            continue;
        }
        if (judge && !it->baseKnown) {
            // The later choice over this file; later loads judge against it.
            it->hadBase = has;
            it->base = now;
            it->baseKnown = true;
        } else if (judge && (has != it->hadBase || (has && now != it->base))) {
            // Another program changed this key after the module's change: theirs
            // is the later choice, and what is shown is what is on disk.
            DONGLELOG_WARN("KestimeCfg::keepUnsaved | %s/%s changed on disk to %s: the unsaved %s is dropped",
                           it->section.c_str(), it->key.c_str(), has ? now.c_str() : "(none)",
                           it->value.c_str());
            it = unsaved_.erase(it);
            continue;
        }
        // Re-applied to the document so readMembers, called next by loadCfg, shows the pending
        // value.
        int_.SetStringValue(it->section, it->key, it->value);
        ++it;
    }
}

int KestimeCfg::saveUnsaved() {
    if (unsaved_.empty()) return 0;
    reloadIfChangedOnDisk();
    // The reload may have dropped every entry, as saved or overridden on disk, and then there is
    // nothing to write.
    if (unsaved_.empty()) return 0;
    return saveCfg(nullptr);
}

// Each setter stores the value and saves at once, returning saveCfg's result: 0, a save error, or
// -1 when writing is refused.
int KestimeCfg::enzh(int value) { return saveInt(&enzh_, value, kCommon, "enzh"); }
int KestimeCfg::input_mode(int value) { return saveInt(&input_mode_, value, kCommon, "input_mode"); }
int KestimeCfg::status_bar_display(int value) {
    return saveInt(&status_bar_display_, value, kCommon, "status_bar_display");
}
int KestimeCfg::preliminary_word_num(int value) {
    return saveInt(&preliminary_word_num_, value, kCommon, "preliminary_word_num");
}
int KestimeCfg::phonetic_habit(int value) {
    return saveInt(&phonetic_habit_, value, kPhonetic, "phonetic_habit");
}
int KestimeCfg::double_phonetic_plan(int value) {
    return saveInt(&double_phonetic_plan_, value, kPhonetic, "double_phonetic_plan");
}
int KestimeCfg::exchange_handle(int value) {
    return saveInt(&exchange_handle_, value, kShortcut, "exchange_handle");
}
int KestimeCfg::speech_language(int value) {
    return saveInt(&speech_language_, value, kSpeech, "speech_language");
}
int KestimeCfg::fuzzy_syllables(std::string value) {
    return saveString(&fuzzy_syllables_, std::move(value), kPhonetic, "fuzzy_syllables");
}
int KestimeCfg::page_turning_shortcut(std::string value) {
    return saveString(&page_turning_shortcut_, std::move(value), kShortcut, "page_turning_shortcut");
}
int KestimeCfg::speech_shortcut_value(std::string value) {
    return saveString(&speech_shortcut_value_, std::move(value), kShortcut, "speech_shortcut_value");
}
int KestimeCfg::input_engine_value(std::string value) {
    return saveString(&input_engine_value_, std::move(value), kShortcut, "input_engine_value");
}
int KestimeCfg::chinese_english_punctuation_value(std::string value) {
    return saveString(&chinese_english_punctuation_value_, std::move(value), kShortcut,
                      "chinese_english_punctuation_value");
}
int KestimeCfg::simplified_traditional_value(std::string value) {
    return saveString(&simplified_traditional_value_, std::move(value), kShortcut,
                      "simplified_traditional_value");
}
int KestimeCfg::full_half_angle_value(std::string value) {
    return saveString(&full_half_angle_value_, std::move(value), kShortcut, "full_half_angle_value");
}
