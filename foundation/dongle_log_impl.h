// The logging engine: formats level-tagged lines, writes them to the log file
// and the console, rotates and prunes the file, and follows changes of its
// configuration file while the program runs.
#pragma once

#include <cstdarg>
#include <ctime>
#include <string>

#include "dongle_log_atomic.h"
#include "dongle_log_cfg.h"
#include "dongle_log_defs.h"
#include "dongle_log_io.h"
#include "dongle_log_mutex.h"

#define DONGLELOG_PRINTF_CHECK(fmt_at, args_at) __attribute__((format(printf, fmt_at, args_at)))

// Level tags, indexed by ln2(level) + 1.
extern const char DONGLELOG_LVLSTRS[10][16];

template <typename IO, typename LOCK, typename CFG>
class DongleLog_Impl_T {
public:
    DongleLog_Impl_T();
    virtual ~DongleLog_Impl_T();
    DongleLog_Impl_T(const DongleLog_Impl_T&) = delete;
    DongleLog_Impl_T& operator=(const DongleLog_Impl_T&) = delete;

    // 0, or the system error number when the log file cannot be opened (the
    // engine then works without a file).
    virtual int open(const CFG* cfg_p, DongleLog_IO* io_impl = nullptr, void* rev = nullptr);
    virtual int close();
    virtual int lock(int time_out = -1);
    virtual int unlock();
    virtual void donglelog_msg_i(const char* sub, int lvl, int style, const char* msg);
    virtual void donglelog_msg_i(const char* sub, int lvl, int style, const wchar_t* msg);
    virtual void donglelog_msg_i(int lvl, const char* msg);
    virtual void donglelog_msg_i(int lvl, const wchar_t* msg);
    virtual int write(const void* data, int len);
    virtual void write_bound(char sep);
    virtual char* subject(int sub, char* buf, int len);
    virtual const char* level_str(int lvl);
    virtual void encrypt(char* data, int len);
    virtual bool sub_output(int sub);
    virtual bool sub_output(const char* sub);
    virtual void write_head(bool new_file);
    virtual void write_tail(bool end_file);
    virtual int back_file();
    virtual char* cur_time(char* tmbuf, bool no_path_char, bool sht_fmt);
    virtual void check_config();

    // True when logging is on and the level mask shares a bit with `level`.
    bool donglelog_enable(int level) const { return config_.output() != 0 && (config_.level() & level) != 0; }
    void flush();

    // Error and warning lines are flushed at once.
    void donglelog_error(const char* fmt, ...) DONGLELOG_PRINTF_CHECK(2, 3);
    void donglelog_warn(const char* fmt, ...) DONGLELOG_PRINTF_CHECK(2, 3);
    void donglelog_info(const char* fmt, ...) DONGLELOG_PRINTF_CHECK(2, 3);
    void donglelog_debug(const char* fmt, ...) DONGLELOG_PRINTF_CHECK(2, 3);
    void donglelog_trace(const char* fmt, ...) DONGLELOG_PRINTF_CHECK(2, 3);

    const CFG& config() const { return config_; }

private:
    void log_v(int bit, bool flush_after, const char* fmt, va_list ap);
    int build_prefix(char* line, int size, const char* sub, int lvl, int style);
    void write_line(const char* line, int len, int lvl);
    std::string backup_name();
    void prune_backups();
    void write_banner(const std::string& text);

    CFG config_;
    DongleLog_IO* donglelog_io_;
    bool call_delete_io_;
    DongleLog_Mutex* lock_;
    bool call_delete_lock_;
    DongleLog_Atomic<time_t> last_ltime_;
    bool alloc_console_;
};

// The one composition every deliverable uses.
typedef DongleLog_Uni_Type<DongleLog_IO_FILE,
                           __DONGLELOG_TOK_DongleLog_IO_FILE_sr_donglelogDongleLog_IO_FILE__>
    sr_donglelog_IO;
typedef DongleLog_Impl_T<sr_donglelog_IO, DongleLog_Thread_Mutex, sr_donglelog_Cfg> sr_donglelog_Impl;
extern template class DongleLog_Impl_T<sr_donglelog_IO, DongleLog_Thread_Mutex, sr_donglelog_Cfg>;
