/*
 * Prepares the process for the input-method module. It puts the module's library folder at the
 * front of LD_LIBRARY_PATH and keeps only the non-empty parts of the old value. It sets fcitx's
 * simplified/traditional add-on to the "Native" engine by loading that file whole and saving it
 * back, but only when the load succeeded or the file is absent. Two hooks do nothing, and the
 * split and replace calls pass straight to the sp helpers.
 */
#include "module_env.h"

#include <cstdlib>

#include "dongle_log.h"
#include "home_path.h"
#include "inifile.h"
#include "sp_path.h"
#include "sp_split.h"
#include "sp_string.h"

namespace {

const char kLibraryDir[] = "/usr/lib/kestime";
const char kChttransSection[] = "TraditionalChinese";
const char kChttransKey[] = "TransEngine";

// The old list without empty elements: each would make the dynamic linker
// search the current folder.
std::string withoutEmptyElements(const char* list) {
    std::string kept;
    const char* start = list;
    // Each pass takes one element from start up to the next ':' and drops it when empty; "a::b:"
    // gives "a:b", and ":" gives "".
    while (*start) {
        const char* end = start;
        while (*end && *end != ':') ++end;
        if (end != start) {
            if (!kept.empty()) kept += ':';
            kept.append(start, end);
        }
        // Steps past the colon, or stays on the terminator so the loop ends; a trailing colon
        // therefore adds no element.
        start = *end ? end + 1 : end;
    }
    return kept;
}

}  // namespace

void set_LD_LIBRARY_PATH() {
    std::string value = kLibraryDir;
    const char* old = getenv("LD_LIBRARY_PATH");
    std::string rest = old ? withoutEmptyElements(old) : std::string();
    // A separator is added only before a non-empty rest, so an unset or all-empty old value leaves
    // exactly the library folder, with no trailing empty element.
    if (!rest.empty()) value += ":" + rest;
    setenv("LD_LIBRARY_PATH", value.c_str(), 1);
    DONGLELOG_WARN("set_LD_LIBRARY_PATH | LD_LIBRARY_PATH:%s", value.c_str());
}

void setChttrans2Default() {
    std::string path = homeRelativePath(".config/fcitx/conf/fcitx-chttrans.config");
    inifile::IniFile ini;
    int rc = ini.Load(path);
    // A missing file counts as empty and goes on; any other parse error stops here.
    if (rc != 0 && rc != inifile::ERR_OPEN_FILE_FAILED) {
        // Rewriting now would replace the whole file by the lines before the bad one.
        DONGLELOG_ERROR("setChttrans2Default | Load(%s) ret:%d, %s; left unchanged", path.c_str(), rc,
                        ini.GetErrMsg().c_str());
        return;
    }
    // The open failed although the file exists (for example, no read permission); saving now would
    // replace its contents with the single key.
    if (rc == inifile::ERR_OPEN_FILE_FAILED && sp::is_file_exist(path.c_str())) {
        DONGLELOG_ERROR("setChttrans2Default | %s exists but cannot be read; left unchanged", path.c_str());
        return;
    }
    std::string engine;
    ini.GetStringValue(kChttransSection, kChttransKey, &engine);
    DONGLELOG_INFO("setChttrans2Default | TransEngine:%s", engine.c_str());
    // Only an empty value or "OpenCC" is changed; any other engine the user chose stays.
    if (engine.empty() || engine == "OpenCC") ini.SetStringValue(kChttransSection, kChttransKey, "Native");
    // The document is written back even when the engine was kept.
    rc = ini.SaveAs(path);
    if (rc != 0) {
        DONGLELOG_WARN("setChttrans2Default | SaveAs(%s) ret:%d, %s", path.c_str(), rc,
                       ini.GetErrMsg().c_str());
    }
}

void killsogouqimpnael() {}

void killkestimeqimpnael() {}

bool is_sogou_qimpanel_exist() { return sp::is_file_exist("/usr/bin/sogou-qimpanel"); }

int split_str(const char* str, std::vector<std::string>& subs_array, const char* spliter, bool trim,
              bool ignore_blank, bool supp_quote, bool trim_quote, bool supp_quanjiao) {
    return sp::split_str(str, subs_array, spliter, trim, ignore_blank, supp_quote, trim_quote, supp_quanjiao);
}

std::string str_replace(const char* str, const char* src, const char* dst, bool trim) {
    return sp::str_replace(str, src, dst, trim);
}
