/*
 * Brings the module in line with the installed cloud dictionaries after the list is reloaded.
 * changes() compares two lists as sets of ids. messages() turns that result into messages ordered
 * by id, each with its path. run() reads the list, refreshes it, reads it again and drops removals
 * if the record check fails. It then sets each message's flags and passes the message to the
 * sender.
 */
#include "celldictresync.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <iterator>

void CellDictResync::setSource(ListFn list, RefreshFn refresh) {
    m_list = std::move(list);
    m_refresh = std::move(refresh);
}

QMap<QString, QString> CellDictResync::changes(const QList<InstalledCellDict>& before,
                                               const QList<InstalledCellDict>& after) {
    QSet<QString> was;
    for (const InstalledCellDict& d : before) was.insert(d.id);
    QSet<QString> is;
    for (const InstalledCellDict& d : after) is.insert(d.id);
    QMap<QString, QString> map;
    // An id in both lists sends nothing, however often either list names it.
    for (const QString& id : is) {
        if (!was.contains(id)) map.insert(id, "addRes");
    }
    for (const QString& id : was) {
        if (!is.contains(id)) map.insert(id, "delRes");
    }
    return map;
}

QList<CellDictMessage> CellDictResync::messages(const QList<InstalledCellDict>& before,
                                                const QList<InstalledCellDict>& after) {
    const QMap<QString, QString> map = changes(before, after);
    QList<CellDictMessage> out;
    // QMap's order is QString's operator<: plain comparison of the id texts.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // An added id takes its path from the new list and a removed id from the old one; with
        // duplicate ids, the first match's path is used.
        const QList<InstalledCellDict>& from = it.value() == "addRes" ? after : before;
        QString path;
        for (const InstalledCellDict& d : from) {
            if (d.id == it.key()) {
                path = d.path;
                break;
            }
        }
        out.append({it.key(), path, it.value()});
    }
    return out;
}

QList<CellDictMessage> CellDictResync::run() {
    // Without a list source, both reads are empty and nothing is sent.
    const QList<InstalledCellDict> before = m_list ? m_list() : QList<InstalledCellDict>();
    if (m_refresh) m_refresh();
    const QList<InstalledCellDict> after = m_list ? m_list() : QList<InstalledCellDict>();
    QMap<QString, QString> map = changes(before, after);
    // Without a record check, the record counts as whole.
    const bool whole = !m_recordCheck || m_recordCheck();
    if (!whole) {
        // A removal sent to the module deletes the dictionary's file for good.
        for (auto it = map.begin(); it != map.end();) {
            it = it.value() == "delRes" ? map.erase(it) : std::next(it);
        }
        qWarning().noquote() << "CellDictResync::run | the installed list was read from a settings file "
                                "that does not read whole; no cloud dictionary removed";
    }
    // The map is used only for this log line; the sent messages are rebuilt by messages() and
    // filtered the same way.
    QStringList text;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        text.append(it.key() + ":" + it.value());
    }
    qDebug().noquote() << "cell dict changed, value={" + text.join(", ") + "}";
    QList<CellDictMessage> out;
    for (const CellDictMessage& m : messages(before, after)) {
        if (whole || m.command != "delRes") out.append(m);
    }
    for (CellDictMessage& m : out) {
        if (m.command == "addRes") {
            // An added id whose file exists gets withId false and loads from that file; if the
            // file is missing, withId is true and the module fetches the dictionary by id.
            m.withId = !QFileInfo::exists(m.path);
        } else {
            m.keepFile = m_keep && m_keep(m);
        }
        if (m_send) m_send(m);
    }
    return out;
}
