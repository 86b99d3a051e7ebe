// The message a change that could not be saved brings up at once: which file,
// why, and that the change did not happen. Callers show what the file holds.
// Shared by every program that saves what the user changed.
#pragma once

#include <QString>

class QWidget;

namespace appcommon {

// Modal; `file` is the path (its name is shown), `reason` the system's words.
void showSaveFailure(QWidget* parent, const QString& file, const QString& reason);

}  // namespace appcommon
