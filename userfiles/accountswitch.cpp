#include "accountswitch.h"

#include <QDateTime>
#include <QDebug>
#include <vector>

#include "accountstate.h"
#include "nimbo_api.h"
#include "userfileswap.h"

int AccountSwitch::login(const QString& userName, std::string password, std::string& message) {
    m_stored = false;
    const QString home = UserFileSwap::home();
    // A record left from before is dealt with as a start does: what it names
    // comes back, and one that does not read is set aside.
    SwapJournal earlier;
    if (SwapJournal::read(home, &earlier) != SwapJournal::Read::None) {
        userfiles::finishInterruptedSwap(home);
    }
    // What is to be set aside is on record before the account is stored: a
    // stop from here on is undone at the next start.
    SwapJournal journal = UserFileSwap::plan(home, QDateTime::currentDateTime());
    if (SwapJournal::read(home, &earlier) != SwapJournal::Read::None || !journal.write(home)) {
        qWarning().noquote() << "AccountSwitch::login | the swap cannot be put on record, no login";
        return NimboApi::kNotStored;
    }
    // The library wipes the copy it is handed.
    int rc = NimboApi::accountLogin(userName.toStdString(), std::move(password), message, m_cancel);
    qDebug().noquote()
        << QString("user login, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    if (rc != 0) {
        // Nothing stored, nothing moved.
        SwapJournal::remove(home);
    } else {
        m_stored = true;
        rc = takeAccountCopies(journal, message);
        if (rc != 0) {
            // The user is told the login failed, so nothing of it may stay: the
            // user's files come back and the account is forgotten.
            qWarning().noquote() << "AccountSwitch::login | the account's copies are not all in place, rc="
                                 << rc << ", login undone";
            // Where even that cannot be done (a disk with no room, not even
            // within the files), the account stays logged in as "nimbo.ini"
            // holds it, and the window shows so; the next start with room
            // undoes it.
            m_stored = !logout() && userfiles::accountStoredOnDisk();
            if (m_stored) {
                qWarning().noquote() << "AccountSwitch::login | the login cannot be undone,"
                                     << "the account stays logged in";
            }
        }
    }
    return rc;
}

int AccountSwitch::takeAccountCopies(SwapJournal& journal, std::string& message) {
    const QString home = UserFileSwap::home();
    const bool moved = UserFileSwap::moveAside(journal, home, QDateTime::currentDateTime());
    journal.stage = SwapJournal::Fetch;
    // The record now says where each file is, moved or not.
    if (!journal.write(home) || !moved) {
        // The account's copies would overwrite a file that has no copy elsewhere.
        qWarning().noquote() << "AccountSwitch::login | user files not all set aside, nothing downloaded";
        message.clear();
        return NimboApi::kNotStored;
    }
    qDebug().noquote() << "user common data backup success";
    std::vector<ZqAccountResourceType> types{RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
    message.clear();
    int rc = NimboApi::downloadUserdata(types, message, m_cancel);
    qDebug().noquote() << QString("login success, download user data, rc=%1, errormsg=%2")
                              .arg(rc)
                              .arg(QString::fromStdString(message));
    if (rc == NimboApi::kNotDelivered) {
        // A copy the service failed to give is the account's loss, not the
        // user's: the login stands with what came (the library logged which).
        qWarning().noquote()
            << "AccountSwitch::login | some of the account's copies did not come, login stands";
        rc = 0;
    }
    if (rc != 0) {
        return rc;
    }
    if (!UserFileSwap::standInDictionary(home)) return NimboApi::kNotStored;
    journal.stage = SwapJournal::In;
    if (!journal.write(home)) {
        // Not on record as logged in, the next start would undo it.
        return NimboApi::kNotStored;
    }
    return 0;
}

bool AccountSwitch::logout() {
    // The library forgets the account whatever the service answers, so the
    // user's own files come back whatever it answered too: left aside, they
    // would stay out of reach once the page shows nobody logged in. The
    // record says so first: a program stopped from here on finishes the
    // logout at its next start. One that cannot say so (a full disk) leaves
    // the account logged in with its copies in use, as the record has it.
    const QString home = UserFileSwap::home();
    m_failedFile.clear();
    SwapJournal journal;
    const SwapJournal::Read record = userfiles::recordOfSwap(home, &journal);
    if (record == SwapJournal::Read::Damaged) {
        // Still damaged: it could not be set aside, or nothing could be put on
        // record in its place (a full disk). Logged out without it, the
        // account's copies would stay in use and the user's files set aside
        // with nothing left to name them.
        qWarning().noquote() << "AccountSwitch::logout | the damaged record of the swap cannot be replaced,"
                             << "the account stays logged in";
        m_failedFile = SwapJournal::path(home);
        return false;
    }
    const bool found = record == SwapJournal::Read::Ok;
    const SwapJournal before = journal;
    if (found && !UserFileSwap::prepareLogout(journal, home)) {
        qWarning().noquote() << "AccountSwitch::logout | the swap back cannot be put on record,"
                             << "the account stays logged in";
        m_failedFile = SwapJournal::path(home);
        return false;
    }
    if (userfiles::accountStored()) {
        std::string message;
        const int rc = NimboApi::accountLogout(message, m_cancel);
        qDebug().noquote()
            << QString("user logout, rc=%1, errormsg=%2").arg(rc).arg(QString::fromStdString(message));
    } else {
        qDebug().noquote() << "AccountSwitch::logout | no account session stored, none to end at the service";
        userfiles::forgetAccountLocally();
    }
    if (userfiles::accountStoredOnDisk()) {
        // Brought back, the user's files would be taken for the account's.
        qWarning().noquote() << "AccountSwitch::logout | the account cannot be forgotten,"
                             << "it stays logged in with its copies in use";
        // Nothing has moved: the record says logged in again, so the next start
        // reads what the page shows rather than a logout to finish. The logout's
        // record replaced a shorter one, so this needs no room on the full disk.
        if (found && before.stage == SwapJournal::In && before.rewriteInPlace(home)) {
            qWarning().noquote() << "AccountSwitch::logout | the record says logged in again";
        }
        m_failedFile = home + "/.config/tavrin/nimbo.ini";
        return false;
    }
    if (!found) {
        qWarning().noquote()
            << "AccountSwitch::logout | no record of a swap, the user files stay as they are";
        return true;
    }
    if (!UserFileSwap::restore(journal) || !UserFileSwap::finish(home)) {
        qWarning().noquote() << "AccountSwitch::logout | the user files are not all back, the next start"
                             << "goes on";
        m_failedFile = SwapJournal::path(home);
        return false;
    }
    qDebug().noquote() << "user common data resume success";
    return true;
}
