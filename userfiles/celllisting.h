// The cloud dictionaries a settings file lists: the ids in its group
// "celldict_set", as the dictionary page shows them and the input method is
// to have them loaded.
#pragma once

#include <QSet>
#include <QString>
#include <optional>

// None when the file is there but is not a settings file Qt reads (a folder,
// no access, a line it cannot parse): what it lists is not known. A file that
// is not there lists nothing.
std::optional<QSet<QString>> listedCellDicts(const QString& settings);

namespace userfiles {

// Ids come from the service (and from settings files it sent) and become
// file names and IPC paths: letters, digits, "_" and "-", at most 64
// characters.
bool isSafeDictionaryId(const QString& id);

}  // namespace userfiles
