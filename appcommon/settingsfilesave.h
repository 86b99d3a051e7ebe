// What comes before Qt's settings object writes one of the user's INI files
// (it saves under "<file>.lock" through a temporary "<file>.XXXXXX"): the file
// and its folder made the user's alone, a lock its owner left behind taken
// over, and what stopped saves left behind removed.
#pragma once

#include <QString>

namespace appcommon {

// Before every save of `path` through QSettings, and once at start. The folder
// becomes 0700 and the file 0600 (an empty one when missing, which Qt reads
// as no keys); an existing folder or file of another's, or a link, is left as
// it is and the save goes on as before.
void prepareSettingsSave(const QString& path);

// A lock file no live program holds, left empty or half-written by a program
// stopped while it took the lock, is removed, so Qt takes the lock at once
// instead of after its 30-second stale time; true when one was removed. A
// lock that names its owner is Qt's to judge; an empty one younger than a
// moment may be one being written now and is looked at again first.
bool takeOverAbandonedLock(const QString& lockPath);

// Under the settings lock, so no save of another program is under way:
// Qt's temporary copies of `path` that a stopped save left, the second names
// its check kept (SettingsFileKeeper), and the folder's
// temporaries of the foundation's atomic writes whose writer is gone. The
// number removed.
int removeStoppedSaveLeftovers(const QString& path);

}  // namespace appcommon
