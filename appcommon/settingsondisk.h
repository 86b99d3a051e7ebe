// Qt keeps what it parsed of a settings file for the whole process, shared by
// every settings object on the path, and parses the file again only when its
// size or modification time differ from what it read: a file renamed into
// place with the size and time of the one it replaced (a copy set aside and
// brought back, two saves within one tick of a coarse file clock) is taken
// for the one read before. A reader that does not share the program's own
// settings object (the swap of the user files reads the settings before that
// object opens them, and again while they are swapped) reads the file as it
// is on the disk now through these, and leaves no parse of it behind for that
// object to take for the file.
#pragma once

#include <QString>
#include <functional>

class QSettings;
class QTextCodec;

namespace appcommon {

// Runs `read` on a settings reader of what the open file `fd` holds now, a
// copy of its own that no other reader shares. Read with `codec` when given
// (a writer's, whose texts are in the file as that codec wrote them). False
// when the open file cannot be copied or named (no free descriptor, no /proc).
bool readSettingsOnDisk(int fd, QTextCodec* codec, const std::function<void(QSettings&)>& read);
// The same for the file at `path` (a link followed); false when it cannot be
// opened. Where no copy can be made (no memory for one, a limit on the size
// of the process's files) Qt reads the path itself, so the reader still gets
// its answer; what Qt keeps of the file then could be taken for a file of the
// same size and time put in its place later.
bool readSettingsOnDisk(const QString& path, const std::function<void(QSettings&)>& read);

}  // namespace appcommon
