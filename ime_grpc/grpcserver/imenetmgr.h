// Finds a free local TCP port for the panel IPC server.
#pragma once

class ImeNetMgr {
public:
    static ImeNetMgr& instance();

    // A kernel-chosen port that no socket uses; 0 when none was found within
    // kMaxTries (the caller must not publish or listen on 0).
    int getInvalidLocalPort();

    static constexpr int kMaxTries = 20;

private:
    ImeNetMgr() = default;
    ImeNetMgr(const ImeNetMgr&) = delete;
    ImeNetMgr& operator=(const ImeNetMgr&) = delete;

    // A port the kernel chose for a throw-away socket, or 0.
    int getLocalPort();
    // 0 when the port is seen in use, -1 otherwise.
    int getConnectState(int port);
};
