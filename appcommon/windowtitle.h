// Empties a DTK dialog's window title. Qt announces an empty title even when it
// is unchanged, and the dialog's title bar answers each announcement by setting
// the window title again, so a plain setWindowTitle("") never returns.
#pragma once

class QWidget;

void clearWindowTitle(QWidget* window);
