// Qt's INI writer rewrites a whole file from what its reader could parse, so a
// save drops the lines it could not read; such a file is first copied beside
// itself. Shared by the programs' settings files.
#pragma once

#include <QString>

namespace appcommon {

// Qt's INI reader finds a line it cannot parse in the file as it is on disk
// now. Run it before the next setValue of a settings object on the same file:
// Qt shares one copy of the file between them.
bool iniFileIsUnreadable(const QString& path);

// The file holds settings: it is there, not empty, names at least one key
// and Qt reads all of it (as it is on disk now: readSettingsOnDisk). A file
// that does not may be one a failed or stopped write left, not one whose
// settings the user removed.
bool iniFileReadsWhole(const QString& path);

// Copies the file to "<path>.unreadable-<local time>" (a temporary file, then a
// rename); the copy's path, or an empty string when it could not be copied.
QString keepUnreadableIniCopy(const QString& path);

}  // namespace appcommon
