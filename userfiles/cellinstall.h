// The install of a downloaded cloud dictionary in steps that a stop at any
// moment leaves whole: the unpacked file is staged beside the dictionary
// folder (in "celldcits.install", which the input method does not load), the
// settings record it, and only then it goes into the folder in one rename. A
// start after a stop finds the staged file and finishes what was begun: in
// place when the settings list it, gone when they do not. So the folder never
// holds a dictionary the settings do not list, nor a temporary file of one.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class CellInstall {
public:
    // The staging folder beside `cellFolder`, the dictionary folder.
    static QString stagingFolder(const QString& cellFolder);
    // Writes the dictionary `id` as staged; false, with why in `error`, when
    // it could not be (nothing is left then).
    static bool stage(const QString& cellFolder, const QString& id, const std::string& bytes, QString* error);
    // Once staged: `record` writes the settings' entry of the dictionary
    // (false when it could not), and only then the staged file goes in place
    // of "<id>.bin" in one rename. Where the entry was not written the staged
    // file goes; where the file could not be put in place, it goes too and
    // `unrecord` takes the entry back. False (logged) when it is not in place.
    static bool install(const QString& cellFolder, const QString& id, const std::function<bool()>& record,
                        const std::function<void()>& unrecord);
    // At a start, while no program installs (SwapLock::Installs): each whole
    // staged file that `settings` lists in its group "celldict_set" goes in
    // place, any other staged file goes, and so do the temporary files of a
    // write that was stopped. Nothing moves while the settings do not read.
    // The paths of the dictionaries put in place.
    static QStringList finishStopped(const QString& cellFolder, const QString& settings);
};
