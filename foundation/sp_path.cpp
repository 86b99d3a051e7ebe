/*
 * Rewrites path text in which "/" and "\" both separate into the caller's separator, and builds
 * joining, level splitting, directory creation and the name parts on that normalised form.
 * normalize_path is the hub: cat_path, pathname_to_path and pathname_to_name run their input
 * through it first, so an existing directory picks up a trailing separator and is then treated as
 * a folder whole. Buffer forms work in stack buffers sized from max_path and copy back only what
 * fits. String forms copy at most max_path - 1 bytes into such a buffer and call the buffer form.
 * Existence tests use stat, so a symbolic link counts as what it points to.
 */
#include "sp_path.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "sp_convert.h"
#include "sp_string.h"

namespace sp {

namespace {

// Room for a path of max_path - 1 bytes that gains a trailing separator.
constexpr size_t kWorkSize = max_path + 1;
// Room for two such paths joined by one separator.
constexpr size_t kJoinSize = 2 * kWorkSize + 2;

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool stat_mode(const char* path, mode_t& mode) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) return false;
    mode = st.st_mode;
    return true;
}

// Copies src into dst only when all of it fits; a cut path would name something else.
bool copy_if_fits(char* dst, size_t dst_size, const char* src) {
    size_t len = std::strlen(src);
    if (len + 1 > dst_size) return false;
    std::memcpy(dst, src, len + 1);
    return true;
}

}  // namespace

// Reads and writes the same buffer, and w never passes r, so the output never outgrows the input
// and the loop needs no bound but the terminator. With '/', "a\\b//c" becomes "a/b/c" and "//x//y"
// becomes "//x/y".
int normalize_path(char* path, size_t path_size, char path_split) {
    if (!path || path_size == 0) return 0;
    char* base = (path[0] == '\\' && path[1] == '\\') ? path + 2 : path;
    // These are the bytes left after any "\\" prefix. The trailing separator is added only when w
    // + 2 <= room, which leaves space for it and the terminator.
    size_t room = path_size - static_cast<size_t>(base - path);
    size_t w = 0;
    bool prev_sep = false;
    for (size_t r = 0; base[r]; ++r) {
        char c = base[r];
        if (is_sep(c)) {
            // Keep the second of a leading pair ("//host"); drop any other doubled separator.
            if (prev_sep && w != 1) continue;
            c = path_split;
            prev_sep = true;
        } else {
            prev_sep = false;
        }
        base[w++] = c;
    }
    base[w] = 0;
    if (w > 0 && base[w - 1] != path_split && w + 2 <= room && is_dir_exist(base)) {
        base[w++] = path_split;
        base[w] = 0;
    }
    return static_cast<int>(w);
}

std::string normalize_path(const char* path, char path_split) {
    char buf[kWorkSize];
    strsncpy(buf, path ? path : "", max_path);
    normalize_path(buf, sizeof(buf), path_split);
    return buf;
}

char* cat_path(char* path, size_t path_size, const char* more, char path_split) {
    if (!path) return nullptr;
    if (!more) return path;
    // Bounding strnlen by path_size refuses a buffer with no terminator inside it. The max_path
    // limit on both inputs together keeps every copy below inside joined and tail.
    size_t path_len = ::strnlen(path, path_size);
    if (path_len == path_size || path_len + std::strlen(more) > max_path) return nullptr;

    char joined[kJoinSize];
    char tail[kWorkSize + 1];
    std::memcpy(joined, path, path_len + 1);
    normalize_path(joined, kWorkSize + 1, path_split);
    std::memcpy(tail, more, std::strlen(more) + 1);
    normalize_path(tail, sizeof(tail), path_split);

    size_t len = std::strlen(joined);
    const char* rest = tail;
    // An empty path takes tail as it is, so a leading separator in more survives: "" joined with
    // "/x" keeps "/x".
    if (len == 0) {
        std::memcpy(joined, tail, std::strlen(tail) + 1);
    } else {
        char end_sep = path_split == '/' ? '/' : '\\';
        if (joined[len - 1] != end_sep) joined[len++] = path_split;
        while (*rest == path_split || is_sep(*rest)) ++rest;
        std::memcpy(joined + len, rest, std::strlen(rest) + 1);
    }
    return copy_if_fits(path, path_size, joined) ? path : nullptr;
}

std::string cat_path(const char* path, const char* more, char path_split) {
    char buf[kJoinSize];
    strsncpy(buf, path ? path : "", max_path);
    // The join's result is not checked. When the join is refused, buf still holds the copied path,
    // and that is what comes back.
    cat_path(buf, sizeof(buf), more, path_split);
    return buf;
}

// dir_tree is appended to, not cleared. "c:\x\y" gives "c:\x" and "c:\x\y" because the scan starts
// past the drive. "a/b/" gives "a" and "a/b".
int path_to_dir_tree(const char* path, str_arr& dir_tree) {
    if (!path || !*path) return -1;
    size_t len = std::strlen(path);
    size_t start = 0;
    if (len > 2 && path[0] == '\\' && path[1] == '\\') {
        start = 2;  // "\\host" is one unit
    } else if (len > 2 && path[1] == ':') {
        start = 3;  // so is a drive "c:\"
    }
    for (size_t i = start; i < len; ++i) {
        if (is_sep(path[i])) dir_tree.emplace_back(path, i);
    }
    if (start < len && !is_sep(path[len - 1])) dir_tree.emplace_back(path);
    return 0;
}

int create_directory(const char* dir, bool fail_if_exist, bool recursive, unsigned mode) {
    if (!dir) return -1;
    if (is_dir_exist(dir)) return fail_if_exist ? -1 : 0;
    str_arr tree;
    int rc = path_to_dir_tree(dir, tree);
    if (rc != 0) return rc;
    // The empty level before a leading "/" is no level of its own.
    if (!tree.empty() && tree.front().empty()) tree.erase(tree.begin());
    // A relative "a/b" yields two levels and is refused here. "/a" yields one once the empty level
    // is dropped.
    if (!recursive && tree.size() > 1) return -1;
    for (const auto& entry : tree) {
        // Levels run shortest first, so each parent exists before its child is made. A level that
        // exists as a plain file makes mkdir fail with EEXIST, and that errno is returned.
        if (is_dir_exist(entry.c_str())) continue;
        if (::mkdir(entry.c_str(), static_cast<mode_t>(mode)) != 0) {
            const int err = errno;
            if (err == EEXIST && is_dir_exist(entry.c_str())) continue;
            return err;
        }
    }
    return 0;
}

// The directory bit alone decides (as for block devices and sockets, which carry it too).
bool is_file_exist(const char* path) {
    mode_t mode;
    return stat_mode(path, mode) && !(mode & 0x4000);
}

bool is_dir_exist(const char* path) {
    mode_t mode;
    return stat_mode(path, mode) && (mode & 0x4000);
}

bool is_file_exist(const wchar_t* path) { return path && is_file_exist(wchar2char(path).c_str()); }
bool is_dir_exist(const wchar_t* path) { return path && is_dir_exist(wchar2char(path).c_str()); }

// A ":" anywhere counts, so "a:b" is taken as absolute too.
bool is_abs_path(const char* path) {
    if (!path) return false;
    return path[0] == '/' || (path[0] == '\\' && path[1] == '\\') || std::strchr(path, ':');
}

// path and path_name may be one buffer, and then the copy is skipped. "/a/b.txt" gives "/a/" and
// "b.txt" gives "". An existing folder "/a/b" gains its separator while being normalised, so it
// comes back whole as "/a/b/".
char* pathname_to_path(char* path, size_t path_size, const char* path_name, char path_split) {
    if (!path || path_size == 0) return path;
    if (path != path_name) strsncpy(path, path_name ? path_name : "", path_size);
    normalize_path(path, path_size, path_split);
    char* last = std::strrchr(path, path_split);
    if (last) {
        last[1] = 0;
    } else {
        path[0] = 0;
    }
    return path;
}

std::string pathname_to_path(const char* path_name, char path_split) {
    char buf[kWorkSize];
    strsncpy(buf, path_name ? path_name : "", max_path);
    return pathname_to_path(buf, sizeof(buf), buf, path_split);
}

// Normalises with "/" whatever the input used. An existing directory gains a trailing "/", so its
// name comes back empty.
char* pathname_to_name(char* name, size_t name_size, const char* path_name) {
    if (!name || name_size == 0) return name;
    char buf[kWorkSize];
    strsncpy(buf, path_name ? path_name : "", max_path);
    normalize_path(buf, sizeof(buf), '/');
    const char* slash = std::strrchr(buf, '/');
    return strsncpy(name, slash ? slash + 1 : buf, name_size);
}

std::string pathname_to_name(const char* path_name) {
    char buf[kWorkSize];
    return pathname_to_name(buf, sizeof(buf), path_name);
}

// Cuts only the name part: "x.tar.gz" gives "x.tar", and ".profile" gives "".
char* pathname_to_noextname(char* name, size_t name_size, const char* path_name) {
    pathname_to_name(name, name_size, path_name);
    char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (dot) *dot = 0;
    return name;
}

std::string pathname_to_noextname(const char* path_name) {
    char buf[kWorkSize];
    return pathname_to_noextname(buf, sizeof(buf), path_name);
}

// The search covers the whole of path_name, folders included. The result points into path_name and
// lives only as long as it does.
const char* pathname_to_extname(std::nullptr_t, const char* path_name, bool no_dot) {
    const char* dot = path_name ? std::strrchr(path_name, '.') : nullptr;
    if (!dot) return nullptr;
    return no_dot ? dot + 1 : dot;
}

char* pathname_to_extname(char* ext, size_t ext_size, const char* path_name, bool no_dot) {
    const char* found = pathname_to_extname(nullptr, path_name, no_dot);
    return strsncpy(ext, found ? found : "", ext_size);
}

std::string pathname_to_extname(const char* path_name, bool no_dot) {
    char buf[kWorkSize];
    return pathname_to_extname(buf, sizeof(buf), path_name, no_dot);
}

}  // namespace sp
