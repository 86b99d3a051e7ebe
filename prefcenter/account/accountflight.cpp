/*
 * Keeps the one running account operation of the process and announces each change through
 * changed. begin takes the slot only while it is idle, and end frees it only for the operation
 * holding it, so a stray end from another operation leaves the running one in place.
 */
#include "accountflight.h"

#include <QDebug>

AccountFlight& AccountFlight::instance() {
    static AccountFlight flight;
    return flight;
}

bool AccountFlight::begin(Operation op) {
    if (m_current != None) {
        qDebug().noquote() << "AccountFlight::begin | operation" << op << "refused, operation" << m_current
                           << "still runs";
        return false;
    }
    m_current = op;
    qDebug().noquote() << "AccountFlight::begin | account busy:" << busyText(op);
    emit changed(op);
    return true;
}

void AccountFlight::end(Operation op) {
    if (m_current != op) return;
    m_current = None;
    qDebug().noquote() << "AccountFlight::end | account operation" << op << "ended";
    emit changed(None);
}

QString AccountFlight::busyText(Operation op) {
    switch (op) {
        case Login:
            return tr("正在登录...");
        case Logout:
            return tr("正在退出登录...");
        case Backup:
            return tr("正在备份...");
        case Restore:
            return tr("正在恢复...");
        case Register:
            return tr("正在注册...");
        case Recover:
            return tr("正在找回密码...");
        case None:
            break;
    }
    return QString();
}
