// Shared by the Qt tests: a capture of Qt's debug lines, and QSettings pointed
// at the HOME a test gives itself.
#pragma once

#include <stdlib.h>

#include <QSettings>
#include <QString>

#include "qt_message_capture.h"
#include "test_support.h"

namespace appcommontest {

using testsupport::MessageCapture;

// QSettings resolves the user's settings folder from XDG_CONFIG_HOME or HOME
// once per process. The first test of a process leaves that to Qt; a later
// one (the program run whole) points QSettings at its own folder as Qt would
// have resolved it, instead of the folder of the test that ran first.
inline void settingsFollowTheEnvironment() {
    static bool resolvedBefore = false;
    if (resolvedBefore) {
        const char* xdg = getenv("XDG_CONFIG_HOME");
        const QString folder = xdg && *xdg ? QString(xdg) : QString(getenv("HOME")) + "/.config";
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
    resolvedBefore = true;
}

}  // namespace appcommontest
