/*
 * Holds one process-wide gate: any thread reads or changes the state under the mutex, while only
 * fcitx's main thread touches the two settings flags. begin sets both at create, repaired moves
 * the state after each run, and settingsSteps turns the state into one-time steps for the main
 * thread.
 */
#include "user_files_gate.h"

UserFilesGate& UserFilesGate::instance() {
    static UserFilesGate gate;
    return gate;
}

void UserFilesGate::begin(bool workLeft) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = workLeft ? State::Pending : State::Open;
    settingsRead_ = !workLeft;
    writesHeld_ = workLeft;
}

UserFilesGate::Change UserFilesGate::repaired(bool failed) {
    std::lock_guard<std::mutex> lock(mutex_);
    // For example, Pending with `failed` set goes from Pending to Failed, and a gate already Open
    // never leaves Open.
    const Change change{state_, (state_ == State::Open || !failed) ? State::Open : State::Failed};
    state_ = change.to;
    return change;
}

UserFilesGate::State UserFilesGate::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

UserFilesGate::SettingsSteps UserFilesGate::settingsSteps() {
    // The usual case, at every key: read and written as ever, no lock taken.
    if (settingsRead_ && !writesHeld_) return SettingsSteps();
    const State now = state();
    SettingsSteps steps;
    steps.firstRead = !settingsRead_ && now != State::Pending;
    steps.releaseWrites = writesHeld_ && now == State::Open;
    settingsRead_ = settingsRead_ || steps.firstRead;
    writesHeld_ = writesHeld_ && !steps.releaseWrites;
    return steps;
}
