// After a login, a logout or a restore the installed cloud dictionaries may
// differ from what the module has loaded: each one that appeared is sent as
// "addRes", each one that went away as "delRes", in ascending order of the id
// texts. One that appeared is loaded from its file where that is here (a
// dictionary the logout put back loads offline) and fetched by its id where
// not. The installed list, the keeper of the files and the sender are
// supplied by their owners.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

struct InstalledCellDict {
    QString id;
    QString path;
};

struct CellDictMessage {
    QString id;
    QString path;
    QString command;  // "addRes" or "delRes"
    // "addRes": the module fetches the dictionary by its id (no file here).
    bool withId = true;
    // "delRes": the file is kept (set aside with the user's files, or left
    // in place), not deleted.
    bool keepFile = false;

    bool operator==(const CellDictMessage& o) const {
        return id == o.id && path == o.path && command == o.command && withId == o.withId &&
               keepFile == o.keepFile;
    }
};

class CellDictResync {
public:
    // The installed dictionaries as currently known, in id order.
    using ListFn = std::function<QList<InstalledCellDict>()>;
    // Reads the installed list again from the (reloaded) settings.
    using RefreshFn = std::function<void()>;
    // Sends one message to the module.
    using SendFn = std::function<void(const CellDictMessage&)>;
    // After the refresh: the record the list was read from reads whole.
    using RecordCheckFn = std::function<bool()>;
    // Before a removal is sent: true when the dictionary's file is to stay
    // (it took it out of the way itself, or must leave it where it is).
    using KeepFn = std::function<bool(const CellDictMessage&)>;

    void setSource(ListFn list, RefreshFn refresh);
    // A record that does not read whole (empty, cut short, unreadable) lists
    // no dictionary only because it lists nothing: then none is removed.
    void setRecordCheck(RecordCheckFn check) { m_recordCheck = std::move(check); }
    void setSender(SendFn send) { m_send = std::move(send); }
    // Without one, every removal deletes the file.
    void setKeeper(KeepFn keep) { m_keep = std::move(keep); }

    // The list before, the refresh, the list after, then one message per
    // changed id, each removal after the keeper had its say. Returns what
    // was sent.
    QList<CellDictMessage> run();

    // id -> command: ids only after get "addRes", ids only before "delRes".
    static QMap<QString, QString> changes(const QList<InstalledCellDict>& before,
                                          const QList<InstalledCellDict>& after);
    // The messages of `changes` in ascending id text order, each with its path.
    static QList<CellDictMessage> messages(const QList<InstalledCellDict>& before,
                                           const QList<InstalledCellDict>& after);

private:
    ListFn m_list;
    RefreshFn m_refresh;
    SendFn m_send;
    RecordCheckFn m_recordCheck;
    KeepFn m_keep;
};
