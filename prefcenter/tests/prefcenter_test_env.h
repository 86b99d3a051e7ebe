// Shared by the settings program's tests: the raw lines of "inputmethod.ini"
// (what the module will read, not what a QSettings cache says), preset files
// and a capture of Qt's messages. Every test runs in its own process with its
// own HOME.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "qt_message_capture.h"

namespace prefcentertest {

inline QString iniPath() { return QDir::homePath() + "/.config/tavrin/inputmethod.ini"; }

// "group/key" -> the text after "=" as it stands in the file.
inline QMap<QString, QString> readIni() {
    QMap<QString, QString> out;
    QFile file(iniPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return out;
    }
    QString group;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2);
        } else if (line.contains('=')) {
            const int eq = line.indexOf('=');
            out.insert(group + "/" + line.left(eq), line.mid(eq + 1));
        }
    }
    return out;
}

// Writes a settings file before the window reads it (keys "group/key").
inline void presetIni(const QMap<QString, QString>& values) {
    QDir().mkpath(QDir::homePath() + "/.config/tavrin");
    QMap<QString, QStringList> groups;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int slash = it.key().indexOf('/');
        groups[it.key().left(slash)].append(it.key().mid(slash + 1) + "=" + it.value());
    }
    QFile file(iniPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        out << "[" << it.key() << "]\n" << it.value().join("\n") << "\n\n";
    }
}

// Keys whose value differs between two snapshots (added keys included).
inline QMap<QString, QString> changedKeys(const QMap<QString, QString>& before,
                                          const QMap<QString, QString>& after) {
    QMap<QString, QString> out;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value()) {
            out.insert(it.key(), it.value());
        }
    }
    return out;
}

// The bytes of "usercustom.bin" for a text: the mark, then UTF-16LE.
inline QByteArray utf16File(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// A file's bytes, "<missing>" when it cannot be read.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using testsupport::MessageCapture;

}  // namespace prefcentertest
