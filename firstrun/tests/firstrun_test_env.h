// Shared by the wizard's tests: the settings file of this test process's
// private HOME, and a capture of Qt's messages.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdlib>
#include <ostream>

#include "qt_message_capture.h"

// Readable failure messages for Qt's text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace firstruntest {

// "inputmethod.ini" under the private HOME. XDG_CONFIG_HOME would move it
// elsewhere, so it is dropped before Qt first resolves the settings paths.
inline QString settingsPath() {
    unsetenv("XDG_CONFIG_HOME");
    return QDir::homePath() + "/.config/tavrin/inputmethod.ini";
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using testsupport::MessageCapture;

}  // namespace firstruntest
