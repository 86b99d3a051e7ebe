/*
 * Finds the running executable by reading the /proc/self/exe link, then derives its folder and
 * file name from that path. Each std::string overload fills a stack buffer through the char* form.
 * A file-scope buffer holds the install path that install_path sets. get_file_full_path tries a
 * data file name as given, then beside the executable, then under that install path.
 */
#include "sp_exe_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sp_path.h"
#include "sp_string.h"

namespace sp {

namespace {

// Empty until install_path is given a path; the whole process shares it.
char g_install_path[max_path] = "";

// All or nothing: when the text and its terminator do not fit, dst keeps what it had.
bool copy_if_fits(char* dst, size_t dst_size, const std::string& src) {
    if (src.size() + 1 > dst_size) return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

}  // namespace

IU_HANDLE mod_handle() { return nullptr; }

char* get_bin_pathname(char* pathname, size_t size, IU_HANDLE hmod) {
    if (!pathname || size == 0) return pathname;
    pathname[0] = 0;
    char buf[max_path + 1];
    // readlink writes no terminator and reads at most max_path bytes, so a result of exactly
    // max_path may have been cut.
    ssize_t ret = ::readlink("/proc/self/exe", buf, max_path);
    // A target of max_path bytes or more may have been cut; a cut path names something else.
    if (ret >= static_cast<ssize_t>(max_path) || (ret > 0 && static_cast<size_t>(ret) >= size)) {
        errno = ENAMETOOLONG;
    } else if (ret > 0) {
        std::memcpy(pathname, buf, static_cast<size_t>(ret));
        pathname[ret] = 0;
        return pathname;
    }
    // Reached on a read error, an empty result or a target that is too long; pathname stays empty.
    std::fprintf(stderr, "sp::get_bin_pathname | readlink failed, ret = %d, errno = %d.\n",
                 static_cast<int>(ret), errno);
    return pathname;
}

std::string get_bin_pathname(IU_HANDLE hmod) {
    char buf[max_path];
    return get_bin_pathname(buf, sizeof(buf), hmod);
}

char* get_bin_path(char* path, size_t size, IU_HANDLE hmod) {
    char buf[max_path];
    get_bin_pathname(buf, sizeof(buf), hmod);
    return pathname_to_path(path, size, buf, '/');
}

std::string get_bin_path(IU_HANDLE hmod) {
    char buf[max_path + 1];
    return get_bin_path(buf, sizeof(buf), hmod);
}

char* get_bin_name(char* name, size_t size, IU_HANDLE hmod) {
    char buf[max_path];
    get_bin_pathname(buf, sizeof(buf), hmod);
    return pathname_to_name(name, size, buf);
}

std::string get_bin_name(IU_HANDLE hmod) {
    char buf[max_path];
    return get_bin_name(buf, sizeof(buf), hmod);
}

const char* install_path(const char* path) {
    if (path) strsncpy(g_install_path, path, max_path);
    return g_install_path;
}

// path_name starts as file_name, so each lookup that finds nothing leaves the bare name. For
// "conf.ini" with the executable in "/opt/x/bin/", "/opt/x/bin/conf.ini" is tried before the
// install path.
char* get_file_full_path(char* path_name, size_t size, const char* file_name, const char* rel_path) {
    if (!path_name || size == 0) return path_name;
    strsncpy(path_name, file_name, size);
    if (!file_name || is_abs_path(file_name) || is_file_exist(file_name)) return path_name;

    char name[max_path];
    strsncpy(name, file_name, sizeof(name));
    std::string beside = cat_path(get_bin_path().c_str(), name, '/');
    if (is_file_exist(beside.c_str())) {
        copy_if_fits(path_name, size, beside);
        return path_name;
    }
    // Room for the install path, rel_path and the name, with their separators.
    char installed[2 * max_path + 4];
    strsncpy(installed, install_path(), sizeof(installed));
    // A join that does not fit leaves path_name as the bare file name.
    if (cat_path(installed, rel_path, '/') && cat_path(installed, name, '/'))
        copy_if_fits(path_name, size, installed);
    return path_name;
}

std::string get_file_full_path(const char* file_name, const char* rel_path) {
    char buf[2 * max_path + 4];
    return get_file_full_path(buf, sizeof(buf), file_name, rel_path);
}

// Works on the folder with its trailing slash. The search starts before that slash, so for a
// folder "/a/b/" it finds the slash at 2 and the result is "/a/".
std::string parent_path(const char* path) {
    bool from_bin = !path || std::strcmp(path, ".") == 0;
    std::string dir = from_bin ? get_bin_path() : pathname_to_path(path, '/');
    // "" and "/" have no parent, so the argument is returned unchanged.
    if (dir.size() <= 1) return path ? path : "";
    size_t slash = dir.rfind('/', dir.size() - 2);
    // A folder with no earlier slash, such as "b/", is kept whole.
    if (slash != std::string::npos) dir.resize(slash + 1);
    return dir;
}

}  // namespace sp
