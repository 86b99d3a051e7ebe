/*
 * Loads logging settings from an INI-like text file over values set in code, and decides which
 * messages pass the include and exclude patterns. DongleLog_Cfg_Heap_Reg answers one key lookup at
 * a time by scanning the file from the start while tracking the current [section].
 * DongleLog_Cfg_T::read_config resolves the file path, records its modification time, then runs
 * read_numbers and read_names, which ask the reader for one key each and overwrite a field only
 * when a non-empty value comes back. config_changed compares against the recorded time, so a
 * caller can decide when to call read_config again.
 */
#include "dongle_log_cfg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dongle_log_utils.h"

namespace {

// Each level mask is paired with its accepted lower-case names; the entry with a null name ends
// the table.
const DongleLog_Token_Map kLevelNames[] = {
    {lgl_low, "low,warning"},     {lgl_normal, "normal,medium,info"},
    {lgl_detail, "detail,debug"}, {lgl_all, "all,full"},
    {lgl_none, "none"},           {0, nullptr},
};

const DongleLog_Token_Map kStyleNames[] = {
    {lgs_short, "short,simple"},
    {lgs_long, "long,normal"},
    {lgs_all, "all,full"},
    {lgs_none, "none"},
    {0, nullptr},
};

// A line longer than this is read as several lines.
constexpr int kLineBuf = 1000;

// Base 0: decimal, "0x" hexadecimal, a leading "0" octal.
long to_number(const std::string& text) { return strtol(text.c_str(), nullptr, 0); }

// `value` starts as `number` and is passed by reference, so whatever get_maped_token leaves in it
// is returned; the text is lower-cased first because the table names are lower case.
int to_named(const std::string& text, const DongleLog_Token_Map* table, int number) {
    std::string name = text;
    KEST_DONGLELOG::strlwr(name);
    int value = number;
    KEST_DONGLELOG::get_maped_token(value, name.c_str(), table);
    return value;
}

// The key and value of one "key = value" line; false for a line without one.
bool split_entry(const char* line, std::string& key, std::string& value) {
    std::vector<std::string> parts;
    KEST_DONGLELOG::split_str(line, parts, "=", true, false, true);
    // The caller skips a line that splits into no pieces; a line with one piece gives that key
    // with an empty value.
    if (parts.empty()) return false;
    key = parts[0];
    value = parts.size() > 1 ? parts[1] : std::string();
    return true;
}

}  // namespace

// Only records the section and the file for later lookups; a null argument keeps the earlier value
// and nothing is opened, so this always returns 0.
int DongleLog_Cfg_Heap_Reg::open(const char* section, const char* file) {
    handle_ = nullptr;
    if (file) file_ = file;
    if (section) root_ = section;
    return 0;
}

int DongleLog_Cfg_Heap_Reg::close() {
    handle_ = nullptr;
    return 0;
}

// Each call reopens and scans the whole file; lines before the first header belong to the empty
// section name, and a non-null `sub` replaces the section given to open.
int DongleLog_Cfg_Heap_Reg::get_string_value(const char* key, std::string& value, const char* sub) {
    FILE* f = fopen(file_.c_str(), "r");
    if (!f) return -1;
    const std::string wanted = sub ? sub : root_;
    std::string section;
    char buf[kLineBuf];
    while (fgets(buf, sizeof(buf), f)) {
        int len = KEST_DONGLELOG::trim_str(buf, ' ');
        if (len == 0 || buf[0] == '#' || buf[0] == ';') continue;
        // A header such as "[donglelogger]" sets section to "donglelogger": the copy starts after
        // '[' and takes len-2 bytes, which leaves out both brackets.
        if (buf[0] == '[' && buf[len - 1] == ']') {
            section.assign(buf + 1, len >= 2 ? len - 2 : 0);
            continue;
        }
        std::string k, v;
        if (!split_entry(buf, k, v)) continue;
        // Key and section names compare without regard to case; a null key never matches, so the
        // call then returns 0 with `value` untouched.
        if (!key || KEST_DONGLELOG::strcasecmp(k.c_str(), key) != 0) continue;
        if (KEST_DONGLELOG::strcasecmp(section.c_str(), wanted.c_str()) != 0) continue;
        // The first line of the key decides, even when it has no value.
        if (!v.empty()) value = v;
        break;
    }
    fclose(f);
    return 0;
}

int DongleLog_Cfg_Heap_Reg::get_string_arr(const char* key, std::vector<std::string>& arr) {
    std::string value;
    int rc = get_string_value(key, value, nullptr);
    // An absent or empty key leaves `arr` as it was; rc only reports whether the file could be
    // read.
    if (!value.empty()) KEST_DONGLELOG::split_str(value.c_str(), arr, ";,", true, true, true);
    return rc;
}

template <typename CFG_HEAP, typename BASE>
DongleLog_Cfg_T<CFG_HEAP, BASE>::DongleLog_Cfg_T(const char* file_name, const char* title, int mode)
    : file_name_(file_name ? file_name : ""), title_(title ? title : ""), mode_(mode) {
    // Binary files carry no line prefix.
    if (mode == lgm_binary || mode == lgm_binary_ow) style_ = lgs_none;
}

// The encryption setting and the stored file time are reset rather than copied, and patterns,
// section and cfg_file are not copied; locale, file name and title are taken only when non-null.
template <typename CFG_HEAP, typename BASE>
void DongleLog_Cfg_T<CFG_HEAP, BASE>::set(const DongleLog_Cfg* other) {
    if (!other) return;
    max_size_ = other->max_size();
    max_count_ = other->max_count();
    overwrite_ = other->overwrite();
    output_ = other->output();
    level_ = other->level();
    style_ = other->style();
    filter_ = other->filter();
    module_ = other->module();
    flush_always_ = other->flush_always();
    mode_ = other->mode();
    has_head_ = other->has_head();
    if (other->locale()) locale_ = other->locale();
    console_level_ = other->console_level();
    charset_ = other->charset();
    if (other->file_name()) file_name_ = other->file_name();
    if (other->title()) title_ = other->title();
    start_time_ = other->start_time();
    start_tick_ = other->start_tick();
    encrypt_ = 0;
    cfg_mtime_ = 0;
}

template <typename CFG_HEAP, typename BASE>
void DongleLog_Cfg_T<CFG_HEAP, BASE>::read_numbers(CFG_HEAP& reg) {
    std::string v;
    if (reg.get_string_value("output", v) == 0 && !v.empty()) output_ = static_cast<int>(to_number(v));
    v.clear();
    if (reg.get_string_value("subjects", v) == 0 && !v.empty()) filter_ = static_cast<int>(to_number(v));
    v.clear();
    if (reg.get_string_value("maxsize", v) == 0 && !v.empty()) max_size_ = static_cast<size_t>(to_number(v));
    v.clear();
    if (reg.get_string_value("overwrite", v) == 0 && !v.empty()) overwrite_ = to_number(v) != 0;
    v.clear();
    if (reg.get_string_value("flush", v) == 0 && !v.empty()) flush_always_ = to_number(v) != 0;
    v.clear();
    if (reg.get_string_value("maxcount", v) == 0 && !v.empty()) max_count_ = static_cast<int>(to_number(v));
    v.clear();
    if (reg.get_string_value("mode", v) == 0 && !v.empty()) mode_ = static_cast<int>(to_number(v));
    v.clear();
    if (reg.get_string_value("head", v) == 0 && !v.empty()) has_head_ = to_number(v) != 0;
    v.clear();
    if (reg.get_string_value("locale", v) == 0 && !v.empty()) locale_ = v;
    v.clear();
    // A charset outside lgc_auto..lgc_wchar (0..2) is ignored and the previous one stays.
    if (reg.get_string_value("charset", v) == 0 && !v.empty()) {
        long cs = to_number(v);
        if (cs >= lgc_auto && cs <= lgc_wchar) charset_ = static_cast<DONGLELOG_CHARSET>(cs);
    }
}

template <typename CFG_HEAP, typename BASE>
void DongleLog_Cfg_T<CFG_HEAP, BASE>::read_names(CFG_HEAP& reg) {
    std::string lv, st, cl, v;
    reg.get_string_value("level", lv);
    reg.get_string_value("style", st);
    reg.get_string_value("console_level", cl);
    if (!lv.empty()) {
        int n = static_cast<int>(to_number(lv));
        // A non-zero number wins, e.g. "7" gives 7; "debug" parses as 0 and is looked up in
        // kLevelNames instead.
        level_ = n != 0 ? n : to_named(lv, kLevelNames, n);
    }
    // For style the name lookup starts from the numeric reading, so a number such as "61" is not
    // replaced by a level name.
    if (!st.empty()) style_ = to_named(st, kStyleNames, static_cast<int>(to_number(st)));
    if (!cl.empty()) {
        int n = static_cast<int>(to_number(cl));
        console_level_ = n != 0 ? n : to_named(cl, kLevelNames, n);
    } else if (!lv.empty()) {
        console_level_ = level_.load();
    }
    if (reg.get_string_value("title", v) == 0 && !v.empty()) title_ = v;
    v.clear();
    if (reg.get_string_value("file", v) == 0 && !v.empty()) file_name_ = v;
    reg.get_string_arr("include", includes_);
    reg.get_string_arr("exclude", excludes_);
}

template <typename CFG_HEAP, typename BASE>
int DongleLog_Cfg_T<CFG_HEAP, BASE>::read_config(const char* key, const char* cfg_file) {
    // The reader gets the path exactly as passed; the absolute form computed below is stored in
    // cfg_file_ and used for the modification time and by later calls that pass no file.
    if (key) section_ = key;
    CFG_HEAP reg;
    reg.open(section_.c_str(), cfg_file ? cfg_file : cfg_file_.c_str());
    if (cfg_file) cfg_file_ = cfg_file;
    // A relative name is joined to the folder returned by get_bin_path for module_; when cat_path
    // fails the relative name is kept.
    if (!KEST_DONGLELOG::is_abs_path(cfg_file_.c_str())) {
        char path[DONGLELOG_MAX_PATH + 1] = "";
        snprintf(path, sizeof(path), "%s", KEST_DONGLELOG::get_bin_path(module_).c_str());
        if (KEST_DONGLELOG::cat_path(path, cfg_file_.c_str(), '/')) cfg_file_ = path;
    }
    // Taken before reading, so config_changed reports only edits made after this read.
    cfg_mtime_ = KEST_DONGLELOG::file_mtime(cfg_file_.c_str());
    read_numbers(reg);
    read_names(reg);
    // A tiny limit would rotate on every line.
    if (max_size_ <= static_cast<size_t>(DONGLELOG_MAXMSGLEN - 1)) max_size_ = DONGLELOG_MAXMSGLEN;
    reg.close();
    return 0;
}

template <typename CFG_HEAP, typename BASE>
bool DongleLog_Cfg_T<CFG_HEAP, BASE>::is_output(const char* msg, const char* sub) const {
    auto hit = [msg, sub](const std::string& pattern) {
        return (sub && pattern == sub) || (msg && strstr(msg, pattern.c_str()) != nullptr);
    };
    for (const std::string& pattern : excludes_) {
        if (hit(pattern)) return false;
    }
    for (const std::string& pattern : includes_) {
        if (hit(pattern)) return true;
    }
    return includes_.empty();
}

template <typename CFG_HEAP, typename BASE>
bool DongleLog_Cfg_T<CFG_HEAP, BASE>::config_changed() {
    time_t mtime = KEST_DONGLELOG::file_mtime(cfg_file_.c_str());
    // Any difference counts, including a time earlier than the stored one.
    if (mtime == cfg_mtime_) return false;
    cfg_mtime_ = mtime;
    return true;
}

// The one combination that the header's extern template declares, so other files use this
// definition.
template class DongleLog_Cfg_T<DongleLog_Cfg_Heap_Reg, DongleLog_Cfg>;
