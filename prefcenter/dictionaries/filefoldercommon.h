// The store behind a dictionary table. Every changing operation writes the
// change through before it returns; keys are decimal text.
#pragma once

#include <QString>
#include <QVector>

#include "userdict.h"

class FileFolderCommon {
public:
    virtual void init() = 0;
    virtual QVector<UserDict>& getUserDict() = 0;
    virtual int addUserDict(QString first, QString second, QString third) = 0;
    virtual void deleteUserDict(QString key) = 0;
    virtual void updateUserDict(QString first, QString second, QString third, QString key) = 0;
    virtual void save() = 0;
    virtual void refresh() = 0;
    // True once after a change found the file replaced and applied itself to
    // the file read anew, or could not be written and the store read the file
    // back: the table then shows the store again.
    virtual bool takeReloaded() { return false; }
    // Reads the backing data again only when it changed since the store last
    // read or wrote it; true when it did (the entries are then new).
    virtual bool refreshIfChanged() {
        refresh();
        return true;
    }

    // The file a change could not be written to, and why; empty when the
    // last change was written. Taken once.
    struct SaveFailure {
        QString file;
        QString reason;
    };
    virtual SaveFailure takeSaveFailure() { return {}; }

    // The entry at `index` of the list is listed but not there (a cloud
    // dictionary whose file is missing), as of the last read.
    virtual bool isMissing(int /*index*/) const { return false; }

    // The table that owns a store deletes it through this interface.
    virtual ~FileFolderCommon() = default;
};
