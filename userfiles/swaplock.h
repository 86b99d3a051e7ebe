// Who may move the user files now, among the programs of one user: locks on
// parts of "account-swap.lock" beside the files. Each is a lock of its own
// open file (not of the process), so two holders in one process exclude each
// other as well, and it ends with its holder, however the program ends.
// - Swap: a login, a logout or the undo of a login runs in the settings
//   program, its online calls included.
// - StartRepair: a program's start finishes what a stopped one left
//   (finishAtStart), or the settings program sets a cloud dictionary of the
//   user's aside (CellDictAside); file steps only, never the network.
// - Installs: the settings program may have a cloud dictionary staged and
//   not recorded yet.
#pragma once

#include <QString>

class SwapLock {
public:
    enum Part { Swap = 0, StartRepair = 1, Installs = 2 };
    enum State {
        // This object holds the part.
        Held,
        // Another holder has it (taken without waiting only).
        Busy,
        // There is no lock to take: no folder of the user files, or no file
        // could be made there (a full disk). Logged when the folder is there.
        Unavailable,
    };

    SwapLock() = default;
    ~SwapLock() { release(); }
    SwapLock(SwapLock&& other) noexcept;
    SwapLock& operator=(SwapLock&& other) noexcept;
    SwapLock(const SwapLock&) = delete;
    SwapLock& operator=(const SwapLock&) = delete;

    // Waits for `part` of the lock beside the user files under `home`.
    static SwapLock wait(const QString& home, Part part);
    // Takes `part` only when no one holds it.
    static SwapLock take(const QString& home, Part part);

    State state() const { return state_; }
    void release();

private:
    static SwapLock lock(const QString& home, Part part, bool wait);

    int fd_ = -1;
    State state_ = Unavailable;
};
