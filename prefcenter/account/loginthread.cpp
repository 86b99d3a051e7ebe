#include "loginthread.h"

#include <string>

#include "accountswitch.h"
#include "nimbo_api.h"
#include "swaplock.h"
#include "userfileswap.h"

void LoginThread::setValue(const QString& userName, const QString& password, int mode) {
    m_userName = userName;
    m_password = password;
    m_mode = mode;
    m_cancel = false;
}

void LoginThread::run() {
    // Another program's start must not take this swap for one a stopped
    // program left: it waits for a start that is finishing one.
    const SwapLock swapping = SwapLock::wait(UserFileSwap::home(), SwapLock::Swap);
    AccountSwitch account(m_cancel);
    if (m_mode == Login) {
        std::string message;
        std::string password = m_password.toStdString();
        m_password.fill(QChar(' '));
        m_password.clear();
        const int rc = account.login(m_userName, std::move(password), message);
        m_stored = account.accountStored();
        emit invoke_login(rc, QString::fromStdString(message));
    } else {
        const bool out = account.logout();
        m_failedFile = account.logoutFailure();
        emit invoke_logout(out ? 0 : NimboApi::kNotStored);
    }
}
