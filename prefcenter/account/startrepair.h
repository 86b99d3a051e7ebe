// What a program stopped half-way (killed, the session ended, the power cut)
// left of the user files is finished at the start of whichever of our
// programs comes first, before it reads them: the input method's module,
// which starts with every session, the settings program and the panels.
#pragma once

#include <QString>
#include <QStringList>

namespace prefcenter {

// Finishes a login or logout of the account whose program was stopped
// (finishInterruptedSwap) and a cloud dictionary install stopped between its
// steps (CellInstall::finishStopped). Two starts at once do it once: the
// second waits for the first's file steps, then finds nothing left. A swap
// or an install still under way in a running settings program is its own and
// is left to it. A start that finds no record of a swap, no copy at a drop
// name and nothing staged does nothing more: no lock, no write. True when a
// swap was finished or undone; the cloud dictionaries put back or in place go
// into `cellDicts` when given.
bool finishAtStart(const QString& home, QStringList* cellDicts = nullptr);

}  // namespace prefcenter
