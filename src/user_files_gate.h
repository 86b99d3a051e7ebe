// What the module may do with the user files (the settings, the user
// dictionary, the phrases, the cloud dictionaries) while what a stopped login,
// logout or install left of them waits for its repair: the files in place may
// be the account's copies that the repair takes out of use. Until the repair
// has run nothing of them is read or written; after a repair that failed they
// are read, and none is written until a repair succeeds. Shared by fcitx's
// main thread, the start-up thread and the thread that tries the repair again.
#pragma once

#include <mutex>

class UserFilesGate {
public:
    enum class State {
        Open,     // nothing left, or repaired: read and written as ever
        Pending,  // work left, the repair not run yet: neither read nor written
        Failed,   // the repair failed: read, never written
    };
    struct Change {
        State from;
        State to;
    };
    // What fcitx's main thread does for the settings since its last look.
    struct SettingsSteps {
        bool firstRead = false;      // read them: they were not read at create
        bool releaseWrites = false;  // write again, the changes held meanwhile first
    };

    static UserFilesGate& instance();

    // At create (fcitx's main thread): Pending when the look found work left,
    // else Open. The settings' writes are held from here while not Open.
    void begin(bool workLeft);
    // A repair ran, and `failed` or not. Once Open the gate stays so.
    Change repaired(bool failed);
    State state() const;
    bool mayRead() const { return state() != State::Pending; }
    bool mayWrite() const { return state() == State::Open; }
    // fcitx's main thread only: what to do since the last call, once each.
    SettingsSteps settingsSteps();

private:
    mutable std::mutex mutex_;
    State state_ = State::Open;
    // fcitx's main thread's own.
    bool settingsRead_ = true;
    bool writesHeld_ = false;
};
