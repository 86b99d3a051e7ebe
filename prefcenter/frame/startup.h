// What main does once the application exists: the window, frameless and
// centred, on the account page with its login action when asked for.
#pragma once

#include <QStringList>

class MainWindow;

MainWindow* openMainWindow(const QStringList& arguments);
