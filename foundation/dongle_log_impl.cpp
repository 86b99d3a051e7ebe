/*
 * Formats log messages, prefixes them and writes them through an output object to a rotating file
 * and to stdout, under one mutex. open copies the configuration, makes or borrows a lock and an
 * output object, and writes a header. Each donglelog_* entry formats into a stack buffer and
 * passes it to donglelog_msg_i, which rereads the configuration file at most once per
 * DONGLELOG_CFGCHECK_TIME seconds, applies the level and pattern filters, builds the prefix and
 * hands the line to write_line. write_line rotates through back_file when the next line would pass
 * max_size, naming a time-stamped backup and pruning old ones. close releases only what open
 * created.
 */
#include "dongle_log_impl.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dongle_log_utils.h"

// level_str indexes this with KEST_DONGLELOG::ln2 of the level plus one, and uses entry 0 for any
// index above 9.
const char DONGLELOG_LVLSTRS[10][16] = {"UNK", "CRT", "ERR", "WAN", "INF", "VBS", "DBG", "PRF", "TRC", "SPK"};

namespace {

const char kRule[] = "=============================================================\n";
const char kBackupExt[] = ".donglelog";

// Drops a multi-byte UTF-8 sequence left incomplete by a cut at `len`.
int utf8_cut(const char* text, int len) {
    // Walks back over at most four continuation bytes (10xxxxxx) before the cut, then checks
    // whether their lead byte got all its followers. For "é" (C3 A9) cut right after C3: back is
    // 0, C3 needs 1, so C3 is dropped; cut after A9: back is 1 and both bytes are kept.
    int at = len;
    int back = 0;
    while (at > 0 && back < 4 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) {
        --at;
        ++back;
    }
    // Only continuation bytes up to the start: there is no lead byte to judge, so the cut stays.
    if (at == 0) return len;
    unsigned char lead = static_cast<unsigned char>(text[at - 1]);
    if (lead < 0xC0) return len;  // plain ASCII or a stray continuation byte
    // A lead of F0 or above starts a 4-byte sequence needing 3 followers, E0 or above needs 2, C0
    // or above needs 1.
    int need = lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : 1);
    return back >= need ? len : at - 1;
}

// Formats into a buffer of `size` bytes; longer text is cut on a character
// boundary. Returns the length written.
int format_bounded(char* buf, int size, const char* fmt, va_list ap) {
    int n = vsnprintf(buf, static_cast<size_t>(size), fmt, ap);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    // vsnprintf returns the full length it wanted, so n >= size means the text was cut to size-1
    // bytes.
    if (n < size) return n;
    // For example, with size 8 the text holds 7 bytes; if byte 7 is the lead of a 2-byte
    // character, n becomes 6.
    n = utf8_cut(buf, size - 1);
    buf[n] = '\0';
    return n;
}

std::string format_string(const char* fmt, ...) DONGLELOG_PRINTF_CHECK(1, 2);
// A va_list cannot be read twice, so the length is measured on a copy first; the buffer gets room
// for the terminator, which resize then drops. A format error (n < 0) returns an empty string.
std::string format_string(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0) vsnprintf(&out[0], out.size(), fmt, ap);
    va_end(ap);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

unsigned now_millis() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // The cast keeps the low 32 bits of the millisecond count, so the value wraps; it is only used
    // as the start tick.
    return static_cast<unsigned>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

void apply_locale(const char* locale) {
    // "null" only queries the locale, "empty" takes the environment's locale through "", and any
    // other text goes to setlocale as is.
    if (!locale || !*locale || strcmp(locale, "skip") == 0) return;
    if (strcmp(locale, "null") == 0)
        setlocale(LC_ALL, nullptr);
    else if (strcmp(locale, "empty") == 0)
        setlocale(LC_ALL, "");
    else
        setlocale(LC_ALL, locale);
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

#define DONGLELOG_IMPL_T template <typename IO, typename LOCK, typename CFG>
#define DONGLELOG_IMPL DongleLog_Impl_T<IO, LOCK, CFG>

// The default configuration writes "kest.log"; the lock and the output object come only from open.
DONGLELOG_IMPL_T
DONGLELOG_IMPL::DongleLog_Impl_T()
    : config_("kest.log", "Running Information", lgm_text),
      donglelog_io_(nullptr),
      call_delete_io_(false),
      lock_(nullptr),
      call_delete_lock_(false),
      last_ltime_(0),
      alloc_console_(false) {}

DONGLELOG_IMPL_T
DONGLELOG_IMPL::~DongleLog_Impl_T() { DONGLELOG_IMPL::close(); }

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::open(const CFG* cfg_p, DongleLog_IO* io_impl, void* rev) {
    // A reopen first drops the earlier lock and output object. Values from io_impl's configuration
    // are copied, then a given cfg replaces all of them by assignment.
    close();
    if (io_impl && io_impl->config()) config_.set(io_impl->config());
    if (cfg_p) config_ = *cfg_p;
    // start_tick comes from the clock only when no start time is set; cur_time receives both.
    if (config_.start_time() == 0) config_.start_tick(now_millis());
    apply_locale(config_.locale());

    if (io_impl && io_impl->mutex()) {
        lock_ = io_impl->mutex();
        call_delete_lock_ = false;
    } else {
        // For example, title "Running Information" gives
        // "Kest_DongleLogger_Mutex_Running_Information". A failed open is only printed and the
        // lock is still used.
        std::string name = std::string("Kest_DongleLogger_Mutex_") + config_.title();
        std::replace(name.begin(), name.end(), ' ', '_');
        LOCK* made = new LOCK;
        int rc = made->open(name.c_str());
        if (rc != 0)
            printf("DongleLog_Impl_T::open open lock name %s failed, error = %d.\n", name.c_str(), rc);
        lock_ = made;
        call_delete_lock_ = true;
    }
    // Without file output no output object is made, so donglelog_io_ stays null and file writes
    // are skipped; the lock still exists for console output.
    if (!(config_.output() & lgo_file)) return 0;

    DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
    if (io_impl) {
        donglelog_io_ = io_impl;
        call_delete_io_ = false;
    } else {
        // An output object the engine makes shares the engine's lock, and the log folder is
        // created before the file is opened.
        IO* made = new IO;
        made->mutex(lock_);
        donglelog_io_ = made;
        call_delete_io_ = true;
        const std::string dir = KEST_DONGLELOG::pathname_to_path(config_.file_name(), '/');
        if (!dir.empty()) KEST_DONGLELOG::create_directory(dir.c_str(), false, true);
    }
    // On failure the engine-made output object is kept, so close still closes and deletes it.
    int rc = donglelog_io_->open(config_.file_name(), lock_, config_.mode(), rev);
    if (rc != 0) return rc;
    if (config_.has_head()) write_head(true);
    // The output object gets a pointer to config_, which lives as long as this engine.
    donglelog_io_->config(&config_);
    return 0;
}

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::close() {
    if (donglelog_io_) {
        DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
        // Only an output object this engine made gets a tail and is closed and deleted; a borrowed
        // one is only forgotten, and the lock follows the same rule.
        if (call_delete_io_) {
            if (config_.has_head()) write_tail(true);
            donglelog_io_->close();
            delete static_cast<IO*>(donglelog_io_);
        }
        donglelog_io_ = nullptr;
        call_delete_io_ = false;
    }
    if (lock_ && call_delete_lock_) {
        lock_->close(false);
        delete static_cast<LOCK*>(lock_);
    }
    lock_ = nullptr;
    call_delete_lock_ = false;
    return 0;
}

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::lock(int time_out) { return lock_ ? lock_->acquire(time_out) : -1; }

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::unlock() { return lock_ ? lock_->release() : -1; }

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::flush() {
    DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
    if (donglelog_io_) donglelog_io_->flush();
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::log_v(int bit, bool flush_after, const char* fmt, va_list ap) {
    // A disabled level skips formatting but still reaches donglelog_msg_i, which runs the periodic
    // configuration check before dropping the line.
    if (config_.output() == 0) return;
    char msg[DONGLELOG_MAXMSGLEN];
    msg[0] = '\0';
    if ((config_.level() & bit) && fmt) format_bounded(msg, sizeof(msg), fmt, ap);
    donglelog_msg_i(nullptr, bit, 0, msg);
    if (flush_after) flush();
}

// Each entry fixes its level bit and whether to flush; error and warning flush after each line,
// while the others depend on flush_always or a later flush.
#define DONGLELOG_ENTRY(name, bit, flush_after)       \
    DONGLELOG_IMPL_T                                  \
    void DONGLELOG_IMPL::name(const char* fmt, ...) { \
        va_list ap;                                   \
        va_start(ap, fmt);                            \
        log_v(bit, flush_after, fmt, ap);             \
        va_end(ap);                                   \
    }

DONGLELOG_ENTRY(donglelog_error, lgl_error, true)
DONGLELOG_ENTRY(donglelog_warn, lgl_warning, true)
DONGLELOG_ENTRY(donglelog_info, lgl_info, false)
DONGLELOG_ENTRY(donglelog_debug, lgl_debug, false)
DONGLELOG_ENTRY(donglelog_trace, lgl_trace, false)

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::build_prefix(char* line, int size, const char* sub, int lvl, int style) {
    int n = 0;
    // add keeps n at most size-1 even when snprintf reports the uncut length, so later appends
    // start at the terminator.
    auto add = [&](const char* fmt, auto value) {
        if (n < size) n += snprintf(line + n, static_cast<size_t>(size - n), fmt, value);
        if (n >= size) n = size - 1;
    };
    // Plain texts are copied: formatting costs more than the line itself. The
    // same cut as snprintf's.
    auto put = [&](const char* text) {
        while (n < size - 1 && *text) line[n++] = *text++;
        if (n < size) line[n] = '\0';
    };
    char tm[128];
    if (style & (lgs_time | lgs_time_hms)) {
        put("[");
        // Only lgs_time_hms without lgs_time asks cur_time for the short form.
        put(cur_time(tm, false, (style & lgs_time) == 0));
        put("]");
    }
    if (style & lgs_level) {
        put("[");
        put(level_str(lvl));
        put("]");
    }
    // Process and thread ids print in hex with at least 4 digits; the subject is padded or cut to
    // exactly 8 characters, e.g. "net" gives "[net     ]".
    if (style & lgs_precessid) add("[Px%04x]", static_cast<unsigned>(KEST_DONGLELOG::getpid()));
    if (style & lgs_threadid) add("[Tx%04x]", KEST_DONGLELOG::thr_self());
    if ((style & lgs_subject) && sub) add("[%-8.8s]", sub);
    if (n > 0) put(" ");
    return n;
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::donglelog_msg_i(const char* sub, int lvl, int style, const char* msg) {
    check_config();
    // A style of 0 means the configured style.
    if (style == 0) style = config_.style();
    if (!msg) msg = "";
    if (config_.output() == 0 || (config_.level() & lvl) == 0) return;
    if (!config_.is_output(msg, sub)) return;

    char line[DONGLELOG_MAXMSGLEN];
    int len = build_prefix(line, sizeof(line), sub, lvl, style);
    // Room for the text, keeping one byte for an added line feed.
    const bool crlf = (style & lgs_crlf) != 0;
    // One byte is kept for the terminator and, with lgs_crlf, one for the line feed; e.g. a
    // 30-byte prefix with crlf leaves 20480-1-30-1 = 20448 bytes of text.
    int room = static_cast<int>(sizeof(line)) - 1 - len - (crlf ? 1 : 0);
    int text_len = static_cast<int>(strlen(msg));
    if (text_len > room) text_len = utf8_cut(msg, room > 0 ? room : 0);
    if (text_len < 0) text_len = 0;
    memcpy(line + len, msg, static_cast<size_t>(text_len));
    len += text_len;
    // A line feed is added only when the line does not already end in '\n' or '\r'.
    if (crlf && (len == 0 || (line[len - 1] != '\n' && line[len - 1] != '\r'))) line[len++] = '\n';
    line[len] = '\0';
    write_line(line, len, lvl);
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::write_line(const char* line, int len, int lvl) {
    const bool wide = config_.charset() == lgc_wchar;
    if (config_.output() & lgo_file) {
        DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
        try {
            if (donglelog_io_) {
                // Rotation comes before the write; e.g. with a 10485760 limit, a file at 10485700
                // and a 100-byte line, the file is rotated first.
                if (donglelog_io_->size() + static_cast<size_t>(len) > config_.max_size()) back_file();
                if (config_.encrypt() != 0) {
                    // Encrypted lines are written with their terminator (len+1 bytes), whatever
                    // the charset.
                    std::vector<char> raw(line, line + len + 1);
                    encrypt(raw.data(), len + 1);
                    donglelog_io_->write(raw.data(), len + 1);
                } else if (wide) {
                    donglelog_io_->write(KEST_DONGLELOG::char2wchar(line, nullptr).c_str());
                } else {
                    donglelog_io_->write(line);
                }
                if (config_.flush_always()) donglelog_io_->flush();
            }
        } catch (...) {
            puts("\nDongleLog_Impl_T<IO, LOCK, CFG>::donglelog_msg_i catch exception CATCHED.");
        }
    }
    // The console has its own level mask and is written outside the lock.
    if ((config_.output() & lgo_console) && (config_.console_level() & lvl)) {
        // The line is data, never a format.
        if (wide)
            printf("%ls", KEST_DONGLELOG::char2wchar(line, nullptr).c_str());
        else
            fwrite(line, 1, static_cast<size_t>(len), stdout);
    }
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::donglelog_msg_i(const char* sub, int lvl, int style, const wchar_t* msg) {
    // Wide text is narrowed before filtering, so the patterns match the converted text.
    const std::string narrow = KEST_DONGLELOG::wchar2char(msg, nullptr);
    donglelog_msg_i(sub, lvl, style, narrow.c_str());
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::donglelog_msg_i(int lvl, const char* msg) {
    donglelog_msg_i(static_cast<const char*>(nullptr), lvl, 0, msg);
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::donglelog_msg_i(int lvl, const wchar_t* msg) {
    donglelog_msg_i(static_cast<const char*>(nullptr), lvl, 0, msg);
}

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::write(const void* data, int len) {
    DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
    if (!donglelog_io_) return -1;
    if (config_.encrypt() != 0 && data && len > 0) {
        std::vector<char> raw(static_cast<const char*>(data), static_cast<const char*>(data) + len);
        encrypt(raw.data(), len);
        return donglelog_io_->write(raw.data(), len);
    }
    return donglelog_io_->write(data, len);
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::write_bound(char sep) {
    DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
    // The 80-character rule is written only while the output object reports a handle, and is
    // flushed at once.
    if (!donglelog_io_ || !donglelog_io_->handle()) return;
    std::string bound(80, sep);
    bound += '\n';
    donglelog_io_->write(bound.c_str());
    donglelog_io_->flush();
}

DONGLELOG_IMPL_T
char* DONGLELOG_IMPL::subject(int sub, char* buf, int len) {
    // Prints `sub` in hex, right-aligned in 8 columns; a buffer of 8 bytes or less is left
    // unchanged.
    if (buf && len > 8) snprintf(buf, static_cast<size_t>(len), "%8x", static_cast<unsigned>(sub));
    return buf;
}

DONGLELOG_IMPL_T
const char* DONGLELOG_IMPL::level_str(int lvl) {
    int index = KEST_DONGLELOG::ln2(static_cast<unsigned>(lvl)) + 1;
    if (index > 9) index = 0;
    return DONGLELOG_LVLSTRS[index];
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::encrypt(char* data, int len) {
    const char key = static_cast<char>(config_.encrypt() & 0xFF);
    if (!data || key == 0) return;
    // Each byte is XORed with the low byte of the encrypt setting, so applying this twice gives
    // the data back.
    for (int i = 0; i < len; ++i) data[i] = static_cast<char>(data[i] ^ key);
}

DONGLELOG_IMPL_T
bool DONGLELOG_IMPL::sub_output(int sub) {
    // Subjects 0..31 select bits of the filter, and any other subject passes; e.g. the default -1
    // passes all subjects, while 5 passes only 0 and 2 of that range.
    if (sub > 31 || sub < 0) return true;
    return (static_cast<unsigned>(config_.filter()) >> sub) & 1u;
}

DONGLELOG_IMPL_T
bool DONGLELOG_IMPL::sub_output(const char*) { return true; }

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::write_banner(const std::string& text) {
    // Banners are skipped for style lgs_none, which the binary modes set in the constructor.
    if (!donglelog_io_ || config_.style() == lgs_none) return;
    if (config_.charset() == lgc_wchar)
        donglelog_io_->write(KEST_DONGLELOG::char2wchar(text.c_str(), nullptr).c_str());
    else
        donglelog_io_->write(text.c_str());
    donglelog_io_->flush();
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::write_head(bool new_file) {
    char tm[128];
    cur_time(tm, false, false);
    const std::string app = KEST_DONGLELOG::mod_path_name(nullptr);
    std::string mod = KEST_DONGLELOG::mod_path_name(config_.module());
    // A module that is the application itself is not listed twice; an empty path prints a single
    // space.
    if (mod == app) mod.clear();
    const std::string app_time = app.empty() ? " " : KEST_DONGLELOG::file_mtime_str(app.c_str(), nullptr);
    const std::string mod_time = mod.empty() ? " " : KEST_DONGLELOG::file_mtime_str(mod.c_str(), nullptr);
    const int pid = KEST_DONGLELOG::getpid();
    write_banner(
        format_string("%s\tTavrin donglelog file\n\tSubject :    %s\n\t%s-Time :    %s\n"
                      "\tApplication: %s %s\n\tModule:      %s %s\n\tPID: %d (0x%04x) Version: %s\n%s",
                      kRule, config_.title(), new_file ? "Created" : "Continued", tm, app.c_str(),
                      app_time.c_str(), mod.c_str(), mod_time.c_str(), pid, static_cast<unsigned>(pid),
                      KEST_DONGLELOG::mod_version(app.c_str()).c_str(), kRule));
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::write_tail(bool end_file) {
    char tm[128];
    cur_time(tm, false, false);
    const int pid = KEST_DONGLELOG::getpid();
    write_banner(format_string("%s\t%s %s-Time: %s\n\tPID: %d (0x%04x)\n%s", kRule, config_.title(),
                               end_file ? "End" : "Continue", tm, pid, static_cast<unsigned>(pid), kRule));
}

// "<folder>/<name without extension>_<local time>.donglelog". The extension
// is looked for in the name only, so a dot in a folder name cannot move the
// backup out of the log folder. A second rotation within the same time stamp
// gets "_0001", "_0002"... which sorts after the first and still matches the
// pruning pattern, instead of replacing the first backup.
DONGLELOG_IMPL_T
std::string DONGLELOG_IMPL::backup_name() {
    const char* fname = config_.file_name();
    char tm[128];
    cur_time(tm, true, false);
    const std::string stem = KEST_DONGLELOG::pathname_to_path(fname, '/') +
                             KEST_DONGLELOG::pathname_to_noextname(fname, '/') + "_" + tm;
    std::string name = stem + kBackupExt;
    // Each candidate is checked with access, and the loop stops at the first free suffix.
    for (int n = 1; exists(name); ++n) {
        char suffix[32];
        snprintf(suffix, sizeof(suffix), "_%04d", n);
        name = stem + suffix + kBackupExt;
    }
    return name;
}

// Keeps the oldest backup (the first of the session it belongs to) and
// deletes the next oldest, at most one per rotation.
DONGLELOG_IMPL_T
void DONGLELOG_IMPL::prune_backups() {
    std::string dir = KEST_DONGLELOG::pathname_to_path(config_.file_name(), '/');
    if (dir.empty()) dir = "./";
    // Matches only the backups of this log, e.g. "app_*.donglelog" for "app.log".
    const std::string pattern =
        KEST_DONGLELOG::pathname_to_noextname(config_.file_name(), '/') + "_*" + kBackupExt;
    std::vector<std::string> list;
    KEST_DONGLELOG::find_files(dir.c_str(), pattern.c_str(), list, false);
    std::sort(list.begin(), list.end());
    // For example, with max_count 20 and 20 backups found, the first in sorted order is spared and
    // the second is deleted, leaving 19 before this rotation adds one.
    if (list.empty() || list.size() < static_cast<size_t>(config_.max_count())) return;
    // When a single backup is found it is the one deleted, since there is no second.
    if (list.size() > 1) list.erase(list.begin());
    unlink(list.front().c_str());
}

DONGLELOG_IMPL_T
int DONGLELOG_IMPL::back_file() {
    // With overwrite the backup target is the log's own file name instead of a new time-stamped
    // one.
    const std::string bname = config_.overwrite() ? std::string(config_.file_name()) : backup_name();
    if (config_.max_count() > 0) prune_backups();
    // The tail goes into the old file before the backup and the head into the new one after it;
    // write_line already holds the lock.
    if (config_.has_head()) write_tail(false);
    int rc = donglelog_io_ ? donglelog_io_->backup(bname.c_str()) : 0;
    if (config_.has_head()) write_head(false);
    return rc;
}

DONGLELOG_IMPL_T
char* DONGLELOG_IMPL::cur_time(char* tmbuf, bool no_path_char, bool sht_fmt) {
    return KEST_DONGLELOG::cur_time(tmbuf, no_path_char, sht_fmt, config_.start_time(), config_.start_tick());
}

DONGLELOG_IMPL_T
void DONGLELOG_IMPL::check_config() {
    const time_t now = KEST_DONGLELOG::now();
    // This test reads last_ltime_ without the lock, which keeps most calls off it; a check happens
    // only after more than 10 seconds, and two threads that both pass the test check in turn.
    if (now - last_ltime_.load() <= DONGLELOG_CFGCHECK_TIME) return;
    DongleLog_Mutex_Guard<DongleLog_Mutex> guard(lock_);
    if (config_.config_changed()) {
        // The file is read into a copy, and only output, level (which also sets the console
        // level), flush and style are copied back; these are the atomic fields that other threads
        // read without the lock.
        CFG fresh = config_;
        fresh.read_config();
        config_.output(fresh.output());
        config_.level(fresh.level());
        config_.flush_always(fresh.flush_always());
        config_.style(fresh.style());
    }
    // Updated even when nothing changed, so the next look waits another full interval.
    last_ltime_ = now;
}

// The one instantiation that other files link against.
template class DongleLog_Impl_T<sr_donglelog_IO, DongleLog_Thread_Mutex, sr_donglelog_Cfg>;
