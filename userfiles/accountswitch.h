// The account's login and logout as they move the user files: a login sets
// the user's files aside for the account's copies, a logout (or the undo of
// a login the user was told had failed) brings them back. Each step is on
// the swap's record before it is taken, so a program stopped anywhere leaves
// work that the next start finishes (finishAtStart). No thread of its own:
// the caller's worker runs it, holding the swap's lock (SwapLock::Swap).
#pragma once

#include <QString>
#include <atomic>
#include <string>

#include "swapjournal.h"

class AccountSwitch {
public:
    // `cancel` gives up the online calls under way (from any thread); the
    // files are swapped back at once all the same.
    explicit AccountSwitch(const std::atomic<bool>& cancel) : m_cancel(cancel) {}

    // Logs in and puts the account's copies in place of the user's files:
    // the result code (after a login that stood: the download's) and the
    // service's message text in `message`. The password is wiped.
    int login(const QString& userName, std::string password, std::string& message);
    // Whether the last login stored the account (and moved the user files
    // aside): one that stood, or one that failed and could not be undone.
    bool accountStored() const { return m_stored; }
    // The logoff and the swap back of what the record names; false when the
    // logout could not be finished (the account then stays logged in unless
    // it was forgotten, and the next start goes on).
    bool logout();
    // The file the last logout could not write or finish, once it reported
    // failure; empty after one that finished.
    QString logoutFailure() const { return m_failedFile; }

private:
    // After a login that stood: the user's files aside, the account's copies
    // in, the record at stage In; 0, or why the login cannot stand.
    int takeAccountCopies(SwapJournal& journal, std::string& message);

    const std::atomic<bool>& m_cancel;
    bool m_stored = false;
    QString m_failedFile;
};
