#include "startup_thread.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "atomic_file.h"
#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "fixed_resources.h"
#include "module_paths.h"
#include "sp_file.h"
#include "sp_home.h"
#include "sp_path.h"

extern char** environ;

namespace {

std::thread* pThread = nullptr;

int copyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    if (sp::read_whole_file(from.c_str(), bytes) != 0) return -1;
    return replaceFileAtomically(to, bytes.data(), bytes.size());
}

int appendLine(const std::string& path, const std::string& line) {
    std::string text;
    sp::read_whole_file(path.c_str(), text);  // a missing file starts empty
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line + "\n";
    return replaceFileAtomically(path, text.data(), text.size());
}

void loadEngine(const std::string& home, const std::string& resDir) {
    DONGLELOG_INFO("threadFunc | Engine init");
    const int rc = e.Init(resDir.c_str());
    if (rc != 0) {
        DONGLELOG_ERROR("threadFunc | e.Init   ret:%d", rc);
        return;
    }
    DONGLELOG_INFO("threadFunc | e.Init   ret:%d", rc);

    std::vector<std::string> cloud;
    listDir(home + "/.config/tavrin/celldcits", cloud);
    DONGLELOG_INFO("threadFunc | listDir, thesaurus size: %d", static_cast<int>(cloud.size()));
    const std::vector<OrrResource> fixed =
        fixedResources(home, std::string(modpaths::resourceRoot()) + "/ime");
    int load = e.LoadResource(fixed.data(), static_cast<int>(fixed.size()));
    // Each cloud dictionary on its own, so one damaged download keeps no other out.
    const int cloudRc = e.LoadCloudDictionaries(cloud);
    if (load == 0) load = cloudRc;
    if (load != 0) {
        DONGLELOG_ERROR("threadFunc | e.LoadResource   ret:%d, home:%s", load, home.c_str());
    } else {
        DONGLELOG_INFO("threadFunc | e.LoadResource   ret:%d, home:%s", load, home.c_str());
    }
}

// Runs the background program with a fixed argument list (no shell) and waits.
void runBackgroundProgram(const char* program) {
    char* const argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        DONGLELOG_ERROR("Ret: %d, errMsg: %s", rc, "");
        return;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (status != 0)
        DONGLELOG_ERROR("Ret: %d, errMsg: %s", status, "");
    else
        DONGLELOG_INFO("threadFunc | %s ended, status:0", program);
}

}  // namespace

int listDir(std::string dir, std::vector<std::string>& files) {
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (struct dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (entry->d_type != DT_REG) continue;
        files.push_back(dir + "/" + name);
    }
    closedir(d);
    return 0;
}

std::vector<OrrResource> fixedResources(const std::string& home, const std::string& imeDir) {
    const std::string user = home + "/.config/tavrin/";
    return fixedResourceTable(imeDir, user + "userdict.bin", user + "usercustom.bin");
}

int prepareWorkingResources(const std::string& wubiDir, const std::string& resDir) {
    const int made = sp::create_directory(resDir.c_str(), false, true);
    if (made != 0) {
        DONGLELOG_ERROR("threadFunc | cannot make %s, errno:%d", resDir.c_str(), made);
        return -1;
    }
    int result = 0;
    std::vector<std::string> files;
    if (listDir(wubiDir, files) != 0) {
        DONGLELOG_ERROR("threadFunc | cannot open %s", wubiDir.c_str());
        result = -1;
    }
    for (const std::string& from : files) {
        const std::string to = resDir + from.substr(from.rfind('/'));
        if (copyFile(from, to) != 0) {
            DONGLELOG_ERROR("threadFunc | copy %s failed", from.c_str());
            result = -1;
        }
    }
    if (appendLine(resDir + "/orr.cfg", resDir) != 0) {
        DONGLELOG_ERROR("threadFunc | append to %s/orr.cfg failed", resDir.c_str());
        result = -1;
    }
    return result;
}

void threadFunc() {
    DONGLELOG_INFO("FcitxRimeCreate | LoadLibrary Before");
    const int lib = Engine::LoadLibrary(modpaths::engineLibrary());
    DONGLELOG_INFO("FcitxRimeCreate | LoadLibrary end, ret:%d", lib);

    const std::string home = sp::home_dir("~");
    const std::string resDir = home + "/.config/tavrin/res";
    DONGLELOG_INFO("threadFunc | Copy wubi resource      orrCfgPath:%s", resDir.c_str());
    if (home == "~") {
        // Without HOME there is no folder to copy into; the engine's creation on
        // the literal path then fails and the module runs without conversion.
        DONGLELOG_ERROR("threadFunc | HOME is not set, working resources not prepared");
    } else {
        prepareWorkingResources(std::string(modpaths::resourceRoot()) + "/wubi", resDir);
    }
    loadEngine(home, resDir);
    e_ok.store(true, std::memory_order_release);

    const char* program = modpaths::backgroundProgram();
    const long period = modpaths::backgroundPeriodSeconds();
    for (;;) {
        DONGLELOG_INFO("Thread function");
        if (program && *program) runBackgroundProgram(program);
        std::this_thread::sleep_for(std::chrono::seconds(period));
    }
}

void startStartupThread() {
    if (pThread) return;
    pThread = new std::thread(threadFunc);
    pThread->detach();
}
