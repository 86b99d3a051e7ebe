// Configuration of a logging engine: built in code by the owner of a log,
// then overridden by an optional INI-like file whose section is re-read
// while the program runs.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "dongle_log_atomic.h"
#include "dongle_log_defs.h"

class DongleLog_Cfg {
public:
    virtual const char* file_name() const = 0;
    virtual const char* title() const = 0;
    virtual const char* cfg_file() const = 0;
    virtual const char* locale() const = 0;
    virtual size_t max_size() const = 0;
    virtual bool overwrite() const = 0;
    virtual int output() const = 0;
    virtual int level() const = 0;
    virtual int style() const = 0;
    virtual int filter() const = 0;
    virtual bool flush_always() const = 0;
    virtual int max_count() const = 0;
    virtual int mode() const = 0;
    virtual bool has_head() const = 0;
    virtual void* module() const = 0;
    virtual int console_level() const = 0;
    virtual DONGLELOG_CHARSET charset() const = 0;
    virtual time_t start_time() const = 0;
    virtual unsigned start_tick() const = 0;

protected:
    ~DongleLog_Cfg() = default;
};

class DongleLog_Cfg_Heap {};

// Reads keys of one section of the configuration file. Keeps no file open:
// every lookup reads the file anew.
class DongleLog_Cfg_Heap_Reg : public DongleLog_Cfg_Heap {
public:
    DongleLog_Cfg_Heap_Reg() = default;
    virtual ~DongleLog_Cfg_Heap_Reg() = default;

    int open(const char* section, const char* file);
    // -1 when the file cannot be read, else 0 whether or not the key was
    // found; `value` is assigned only for a non-empty value.
    int get_string_value(const char* key, std::string& value, const char* sub = nullptr);
    // The value split at ";" and ",", appended to `arr`.
    int get_string_arr(const char* key, std::vector<std::string>& arr);
    int close();

private:
    std::string root_;
    std::string file_;
    void* handle_ = nullptr;
    bool ini_ = false;
};

template <typename CFG_HEAP = DongleLog_Cfg_Heap_Reg, typename BASE = DongleLog_Cfg>
class DongleLog_Cfg_T : public BASE {
public:
    DongleLog_Cfg_T(const char* file_name = nullptr, const char* title = nullptr, int mode = lgm_text);
    DongleLog_Cfg_T(const DongleLog_Cfg_T&) = default;
    DongleLog_Cfg_T& operator=(const DongleLog_Cfg_T&) = default;
    virtual ~DongleLog_Cfg_T() = default;

    // Copies the values of another configuration through its getters.
    void set(const DongleLog_Cfg* other);

    const char* file_name() const override { return file_name_.c_str(); }
    const char* title() const override { return title_.c_str(); }
    const char* cfg_file() const override { return cfg_file_.c_str(); }
    const char* locale() const override { return locale_.c_str(); }
    size_t max_size() const override { return max_size_; }
    bool overwrite() const override { return overwrite_; }
    int output() const override { return output_; }
    int level() const override { return level_; }
    int style() const override { return style_; }
    int filter() const override { return filter_; }
    bool flush_always() const override { return flush_always_; }
    int max_count() const override { return max_count_; }
    int mode() const override { return mode_; }
    bool has_head() const override { return has_head_; }
    void* module() const override { return module_; }
    int console_level() const override { return console_level_; }
    DONGLELOG_CHARSET charset() const override { return charset_; }
    time_t start_time() const override { return start_time_; }
    unsigned start_tick() const override { return start_tick_; }
    int encrypt() const { return encrypt_; }
    const char* section() const { return section_.c_str(); }
    const std::vector<std::string>& includes() const { return includes_; }
    const std::vector<std::string>& excludes() const { return excludes_; }

    void file_name(const char* v) {
        if (v) file_name_ = v;
    }
    void title(const char* v) {
        if (v) title_ = v;
    }
    void max_size(size_t v) { max_size_ = v; }
    void max_count(int v) {
        if (v > 0) max_count_ = v;
    }
    void output(int v) { output_ = v; }
    // The console copy follows the file's level.
    void level(int v) {
        level_ = v;
        console_level_ = v;
    }
    void style(int v) { style_ = v; }
    void flush_always(bool v) { flush_always_ = v; }
    void module(void* v) { module_ = v; }
    void start_tick(unsigned v) { start_tick_ = v; }
    void overwrite(bool v) { overwrite_ = v; }
    void has_head(bool v) { has_head_ = v; }
    void console_level(int v) { console_level_ = v; }
    void include(const char* pattern) {
        if (pattern && *pattern) includes_.push_back(pattern);
    }
    void exclude(const char* pattern) {
        if (pattern && *pattern) excludes_.push_back(pattern);
    }

    // Reads section `key` of `cfg_file` (or the remembered ones) over the
    // current values; always 0.
    int read_config(const char* key = nullptr, const char* cfg_file = nullptr);
    // Include and exclude patterns for the text `msg` of subject `sub`.
    bool is_output(const char* msg, const char* sub) const;
    // True once for every change of the configuration file's modification time.
    bool config_changed();

private:
    void read_numbers(CFG_HEAP& reg);
    void read_names(CFG_HEAP& reg);

    std::string file_name_;
    std::string title_;
    size_t max_size_ = DONGLELOG_MAXSIZE;
    int max_count_ = DONGLELOG_MAXCOUNT;
    DongleLog_Atomic<int> output_{lgo_file};
    DongleLog_Atomic<int> level_{lgl_low};
    DongleLog_Atomic<int> style_{lgs_all};
    int filter_ = -1;
    bool overwrite_ = false;
    DongleLog_Atomic<bool> flush_always_{false};
    bool has_head_ = true;
    bool synch_time_ = false;
    void* module_ = nullptr;
    std::vector<std::string> includes_;
    std::vector<std::string> excludes_;
    std::string cfg_file_;
    std::string section_ = "donglelogger";
    time_t cfg_mtime_ = 0;
    int mode_ = lgm_text;
    int encrypt_ = 0;
    std::string locale_ = ".ACP";
    DongleLog_Atomic<int> console_level_{lgl_low};
    DONGLELOG_CHARSET charset_ = lgc_auto;
    time_t start_time_ = 0;
    unsigned start_tick_ = 0;
};

typedef DongleLog_Cfg_T<DongleLog_Cfg_Heap_Reg, DongleLog_Cfg> sr_donglelog_Cfg;
extern template class DongleLog_Cfg_T<DongleLog_Cfg_Heap_Reg, DongleLog_Cfg>;
