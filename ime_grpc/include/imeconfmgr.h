// The port file "server.ini": the module publishes the IPC server's port in it
// and every panel reads it before each connection attempt.
#pragma once

#include <string>

// The port file's path: $HOME/.config/tavrin/server.ini, under the password
// database's home when HOME is unset or empty; the literal
// "~/.config/tavrin/server.ini" only when neither names a home. Creates the
// folder under a home (never through a shell).
std::string getImeCfgPath();

class ImeConfMgr {
public:
    static ImeConfMgr& instance();

    // The stored port; 0 when the file, the section or the key is missing or
    // the value does not start with digits.
    int loadLocalPort();
    // Writes the port (keeping the rest of the file), atomically.
    // 0 on success, -1 when the port is not a valid one or the file could not be written.
    int saveLocalPort(const int& port);

private:
    ImeConfMgr() = default;
    ImeConfMgr(const ImeConfMgr&) = delete;
    ImeConfMgr& operator=(const ImeConfMgr&) = delete;
};
