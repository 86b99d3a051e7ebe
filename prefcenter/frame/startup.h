// What main does once the application exists: first it finishes what a
// stopped program left of the user files (a login, a logout or a cloud
// dictionary install) and tells the running module of the cloud dictionaries
// it put back or removed (repairUserFilesAtStart), then the window,
// frameless and centred, on the account page with its login action when asked for.
#pragma once

#include <QStringList>

class MainWindow;

MainWindow* openMainWindow(const QStringList& arguments);
// Opens the window, runs the program's event loop until the close button ends
// it and deletes the window; the loop's exit code.
int runMainWindow(const QStringList& arguments);
