/*
 * Helpers of the logging engine: time stamps taken from one clock reading, which a function
 * installed by set_clock can replace; a process id cached per process and reset in forked
 * children; path helpers that treat '/' and '\\' alike; string splitting and trimming; wildcard
 * directory listing; and narrow/wide conversions that copy byte by byte when the locale rejects
 * the text. Path helpers work in place on buffers of DONGLELOG_MAX_PATH + 1 characters or on
 * std::string copies.
 */
#include "dongle_log_utils.h"

#include <dirent.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "sp_path.h"
#include "sp_wildcard.h"

namespace KEST_DONGLELOG {

namespace {

// Null means the system clock. It is atomic so that set_clock may run while other threads are
// logging.
std::atomic<clock_fn> g_clock{nullptr};

bool is_sep(char c) { return c == '/' || c == '\\'; }

}  // namespace

void set_clock(clock_fn clock) { g_clock.store(clock); }

static void read_clock(time_t* secs, int* millis) {
    clock_fn clock = g_clock.load();
    if (clock) {
        clock(secs, millis);
        return;
    }
    // Seconds and milliseconds from one reading: two readings would give a line
    // written across a second boundary a time up to a second off.
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    *secs = tv.tv_sec;
    *millis = static_cast<int>(tv.tv_usec / 1000);
}

time_t now() {
    time_t secs = 0;
    int millis = 0;
    read_clock(&secs, &millis);
    return secs;
}

// Three formats: no_path gives date and time with only '-' and '_', fit for a file name; sht_fmt
// gives the time of day; otherwise a date with a two-digit year. Except for file names, the
// milliseconds follow after a space, e.g. "09:05:07 042". The last two parameters are not used.
char* cur_time(char* times, bool no_path, bool sht_fmt, time_t, unsigned) {
    time_t secs = 0;
    int millis = 0;
    read_clock(&secs, &millis);
    struct tm tmv;
    localtime_r(&secs, &tmv);
    const char* fmt = no_path ? "%Y-%m-%d_%H-%M-%S" : (sht_fmt ? "%H:%M:%S" : "%y/%m/%d-%H:%M:%S");
    size_t n = strftime(times, 100, fmt, &tmv);
    // A file name takes the second only: the rotation numbers repeats itself.
    if (!no_path) snprintf(times + n, 128 - n, " %03d", millis);
    return times;
}

namespace {

// Every line shows the process id: asked once, and again in a forked child.
std::atomic<int> cachedPid{0};

void forgetPid() { cachedPid.store(0, std::memory_order_relaxed); }

}  // namespace

// The id is cached only once the fork handler is registered, because only that handler can clear
// it in a child. Without the handler, every call asks the system, so a forked child never shows
// its parent's id.
int getpid() {
    int pid = cachedPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static const bool registered = pthread_atfork(nullptr, nullptr, forgetPid) == 0;
        pid = static_cast<int>(::getpid());
        if (registered) cachedPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// pthread_t is an integer handle on Linux; the line shows its low 32 bits.
unsigned thr_self() { return static_cast<unsigned>(pthread_self()); }

std::string mod_path_name(void*) { return std::string(); }

std::string mod_version(const char*) { return std::string(); }

// mod_path_name always returns an empty string, and an empty name has no separator, so this
// returns an empty string. cat_path then treats a relative log name as the whole path.
std::string get_bin_path(void* module) { return pathname_to_path(mod_path_name(module).c_str(), '/'); }

// Returns the smallest e with 2^e >= n: 0 and 1 give 0, 8 gives 3, 9 gives 4. The level tags are
// indexed by this value plus one.
int ln2(unsigned long n) {
    int e = 0;
    unsigned long p = 1;
    while (p < n) {
        p <<= 1;
        ++e;
    }
    return e;
}

// Works in place: every '/' or '\\' becomes path_split, and each run of separators collapses to
// one. For example, "a\\\\b//c" becomes "a/b/c". A trailing separator is kept. Returns the new
// length.
int normalize_path(char* path, char path_split) {
    if (!path) return 0;
    char* out = path;
    for (const char* in = path; *in; ++in) {
        if (is_sep(*in)) {
            if (out > path && out[-1] == path_split) continue;
            *out++ = path_split;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return static_cast<int>(out - path);
}

// Fails with null, leaving path untouched, when the two lengths before normalising exceed
// DONGLELOG_MAX_PATH. No separator is inserted, so path must already end in one, as get_bin_path's
// result does: "logs/" with "/x.log" gives "logs/x.log". An empty path takes the tail as it is.
char* cat_path(char* path, const char* more, char path_split) {
    if (!path) return nullptr;
    if (!more) more = "";
    if (strlen(path) + strlen(more) > static_cast<size_t>(DONGLELOG_MAX_PATH)) return nullptr;
    char tail[DONGLELOG_MAX_PATH + 1];
    snprintf(tail, sizeof(tail), "%s", more);
    normalize_path(tail, path_split);
    int len = normalize_path(path, path_split);
    if (len == 0) {
        memcpy(path, tail, strlen(tail) + 1);
        return path;
    }
    const char* rest = tail[0] == path_split ? tail + 1 : tail;
    memmove(path + len, rest, strlen(rest) + 1);
    return path;
}

// A leading '/', a leading "\\\\" or a colon anywhere all count as absolute.
bool is_abs_path(const char* path) {
    if (!path) return false;
    return path[0] == '/' || (path[0] == '\\' && path[1] == '\\') || strchr(path, ':') != nullptr;
}

// The string is shortened after normalising because collapsed separators leave the old length. The
// folder keeps its trailing separator: "a\\b/c.log" gives "a/b/". A name with no separator gives
// an empty string.
std::string pathname_to_path(const char* path_name, char path_split) {
    if (!path_name) return std::string();
    std::string p(path_name);
    normalize_path(&p[0], path_split);
    p.resize(strlen(p.c_str()));
    size_t at = p.rfind(path_split);
    return at == std::string::npos ? std::string() : p.substr(0, at + 1);
}

// "a/b/c.log" gives "c.log". A name with no separator is returned whole.
std::string pathname_to_name(const char* path_name, char path_split) {
    if (!path_name) return std::string();
    std::string p(path_name);
    normalize_path(&p[0], path_split);
    p.resize(strlen(p.c_str()));
    size_t at = p.rfind(path_split);
    return at == std::string::npos ? p : p.substr(at + 1);
}

// Only the part from the last dot is dropped: "c.tar.log" gives "c.tar".
std::string pathname_to_noextname(const char* path_name, char path_split) {
    std::string name = pathname_to_name(path_name, path_split);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Returns 0 both for a missing file and for a failed stat.
time_t file_mtime(const char* file) {
    struct stat st;
    if (!file || ::stat(file, &st) != 0) return 0;
    return st.st_mtime;
}

std::string file_mtime_str(const char* file, const char* fmt) {
    time_t t = file_mtime(file);
    if (t == 0) return std::string();
    struct tm tmv;
    localtime_r(&t, &tmv);
    char buf[128];
    size_t n = strftime(buf, sizeof(buf), fmt ? fmt : "%Y-%m-%d %H:%M:%S", &tmv);
    return std::string(buf, n);
}

// Each character of spliter separates pieces. With supp_quote, a separator inside matching quotes
// is kept, and so are the quotes themselves. Each piece is cut to DONGLELOG_MAX_PIECE - 1
// characters. With ignore_blank, pieces are trimmed and empty ones dropped; otherwise a trailing
// separator yields a final empty piece. Results are appended to subs_array, and the return value
// is always 0. For example, "a, 'b,c'" split on "," with trim and supp_quote gives "a" and
// "'b,c'".
int split_str(const char* str, std::vector<std::string>& subs_array, const char* spliter, bool trim,
              bool ignore_blank, bool supp_quote) {
    if (!str || !*str) return 0;
    if (!spliter) spliter = "";
    std::string piece;
    char quote = 0;
    auto finish = [&]() {
        if (piece.size() > static_cast<size_t>(DONGLELOG_MAX_PIECE - 1))
            piece.resize(DONGLELOG_MAX_PIECE - 1);
        if (trim || ignore_blank) trim_str(piece, ' ');
        if (!(ignore_blank && piece.empty())) subs_array.push_back(piece);
        piece.clear();
    };
    for (const char* p = str; *p; ++p) {
        if (supp_quote && (*p == '"' || *p == '\'')) {
            if (quote == 0)
                quote = *p;
            else if (quote == *p)
                quote = 0;
        } else if (quote == 0 && strchr(spliter, *p)) {
            finish();
            continue;
        }
        piece += *p;
    }
    finish();
    return 0;
}

// Control characters below 32 are trimmed along with trim_char, so tabs and line ends go as well.
static bool is_trimmed(unsigned char c, char trim_char) {
    return c < 32 || c == static_cast<unsigned char>(trim_char);
}

// Shifts the kept text to the start of the buffer and returns its length. A string made only of
// trimmed characters becomes empty.
int trim_str(char* pstr, char trim_char) {
    if (!pstr) return 0;
    size_t len = strlen(pstr);
    size_t begin = 0;
    while (begin < len && is_trimmed(pstr[begin], trim_char)) ++begin;
    while (len > begin && is_trimmed(pstr[len - 1], trim_char)) --len;
    memmove(pstr, pstr + begin, len - begin);
    pstr[len - begin] = '\0';
    return static_cast<int>(len - begin);
}

void trim_str(std::string& str, char trim_char) {
    size_t begin = 0;
    size_t len = str.size();
    while (begin < len && is_trimmed(str[begin], trim_char)) ++begin;
    while (len > begin && is_trimmed(str[len - 1], trim_char)) --len;
    str = str.substr(begin, len - begin);
}

bool is_dir_exist(const char* dir) {
    struct stat st;
    return dir && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

bool match_string(const char* pattern, const char* str) {
    return sp::match_string(pattern, str, sp::TailStar::may_be_empty);
}

// Names are appended straight to dir, so dir must end in a separator; recursion passes full + "/".
// The filter applies to folders too, so only matching folders are entered, and their errors are
// ignored. A failed stat stops the listing with -1; a failed opendir returns errno. Results are
// appended to flist.
int find_files(const char* dir, const char* filter, std::vector<std::string>& flist, bool recursive) {
    if (!dir) return EINVAL;
    DIR* d = opendir(dir);
    if (!d) return errno;
    int rc = 0;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (!match_string(filter, e->d_name)) continue;
        std::string full = std::string(dir) + e->d_name;
        normalize_path(&full[0], '/');
        full.resize(strlen(full.c_str()));
        struct stat st;
        if (::stat(full.c_str(), &st) != 0) {
            rc = -1;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            if (recursive) find_files((full + "/").c_str(), filter, flist, recursive);
            continue;
        }
        flist.push_back(full);
    }
    closedir(d);
    return rc;
}

// Appends each prefix that ends just before a separator, then the whole path unless it ends in
// one: "/a/b" gives "/a" and "/a/b". With "c:\\x" the first entry is "c:". dir_tree is not cleared
// first.
int path_to_dir_tree(const char* path, std::vector<std::string>& dir_tree) {
    if (!path || !*path) return -1;
    size_t len = strlen(path);
    size_t start = 0;
    // A network prefix or a drive letter is one unit, not a level.
    if (len >= 2 && path[0] == '\\' && path[1] == '\\')
        start = 2;
    else if (len >= 2 && path[1] == ':')
        start = 2;
    for (size_t i = start; i < len; ++i) {
        if (is_sep(path[i]) && i > 0) dir_tree.emplace_back(path, i);
    }
    if (!is_sep(path[len - 1])) dir_tree.emplace_back(path, len);
    return 0;
}

int create_directory(const char* dir, bool fail_if_exist, bool recursive) {
    return sp::create_directory(dir, fail_if_exist, recursive, DONGLELOG_DIR_MODE);
}

int strcasecmp(const char* str1, const char* str2) { return ::strcasecmp(str1, str2); }

std::string& strlwr(std::string& str) {
    for (char& c : str) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return str;
}

// When the locale rejects the text, each byte is widened to its unsigned value, up to count. A
// null wcstr only counts. A terminator is written only when there is room.
size_t mbstowcs(wchar_t* wcstr, const char* mbstr, size_t count) {
    size_t n = ::mbstowcs(wcstr, mbstr, count);
    if (n != static_cast<size_t>(-1)) return n;
    // Not valid in the current locale: widen byte by byte.
    for (n = 0; n < count && mbstr[n]; ++n) {
        if (wcstr) wcstr[n] = static_cast<wchar_t>(static_cast<unsigned char>(mbstr[n]));
    }
    if (wcstr && n < count) wcstr[n] = L'\0';
    return n;
}

// In the fallback, each wide unit is narrowed by truncation to a char.
size_t wcstombs(char* mbstr, const wchar_t* wcstr, size_t count) {
    size_t n = ::wcstombs(mbstr, wcstr, count);
    if (n != static_cast<size_t>(-1)) return n;
    for (n = 0; n < count && wcstr[n]; ++n) {
        if (mbstr) mbstr[n] = static_cast<char>(wcstr[n]);
    }
    if (mbstr && n < count) mbstr[n] = '\0';
    return n;
}

std::wstring char2wchar(const char* str, int* cvt_chrs) {
    if (!str) str = "";
    // A byte never yields more than one wide unit.
    std::wstring out(strlen(str) + 1, L'\0');
    size_t n = mbstowcs(&out[0], str, out.size());
    if (n >= out.size()) n = out.size() - 1;
    out.resize(n);
    if (cvt_chrs) *cvt_chrs = static_cast<int>(n);
    return out;
}

std::string wchar2char(const wchar_t* str, int* cvt_chrs) {
    if (!str) str = L"";
    // MB_LEN_MAX bytes per wide character is the most any multibyte encoding needs, so the
    // conversion never runs out of room.
    std::string out(wcslen(str) * MB_LEN_MAX + 1, '\0');
    size_t n = wcstombs(&out[0], str, out.size());
    if (n >= out.size()) n = out.size() - 1;
    out.resize(n);
    if (cvt_chrs) *cvt_chrs = static_cast<int>(n);
    return out;
}

}  // namespace KEST_DONGLELOG
