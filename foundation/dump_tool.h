// The crash-dump hook each program installs early at start: a crash writes a
// minidump into "/tmp", and the callback turns it into a ".core" file named by
// the local time in "~/.cache/tavrin/dump/<program>" through the outside
// converter "kestime-minidump" (or holding the dump itself without one).
#pragma once

#include <string>

namespace crashdump {
class ExceptionHandler;
class MinidumpDescriptor;
}  // namespace crashdump

class CTools {
public:
    // Home folder of the user's password-database entry (HOME is not consulted);
    // without an entry, HOME, and without HOME, "/tmp".
    static std::string get_current_user_dir();
};

class DumpTool {
public:
    // The process's instance, created on first use and never freed. No lock: called
    // on the main thread during start, before other threads exist.
    static DumpTool* getInstance();

    // Appends the program name ("inputmethod" when empty) to the dump folder,
    // creates the folder and installs the crash handler. Once per process; later
    // calls are ignored.
    void setAppName(const std::string& name);
    std::string getDumpFilePath();
    // The dump folder without a copy, for use while a crash is being handled.
    const char* dumpFolder() const { return m_path.c_str(); }

    static bool isDirExist(const std::string& path);
    // Creates the folder with its missing parents, mode 0755.
    static bool makePath(const std::string& path);

private:
    DumpTool();
    DumpTool(const DumpTool&) = delete;
    DumpTool& operator=(const DumpTool&) = delete;

    static DumpTool* tool;
    std::string m_path;
    std::string m_appName;
    crashdump::ExceptionHandler* eh;
};

// Runs in the crashed process once the minidump is written: stores the
// converter's output as the core file (the dump's own text when the converter
// is missing or writes nothing) and answers `succeeded`.
bool dumpCallback(const crashdump::MinidumpDescriptor& descriptor, void* context, bool succeeded);
