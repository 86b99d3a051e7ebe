#include "programlog.h"

#include <DLog>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include "privatefolder.h"

bool prepareProgramLogFile(const QString& file) {
    const QFileInfo info(file);
    return makePrivateFolder(info.absolutePath().toStdString()) &&
           makePrivateFile(info.absoluteFilePath().toStdString());
}

void openProgramLog() {
    Dtk::Core::DLogManager::registerConsoleAppender();
    // The first stamped line: how long a start took is read from the program's own log.
    qDebug().noquote() << "openProgramLog |" << QCoreApplication::applicationName() << "starts";
    const QString file = Dtk::Core::DLogManager::getlogFilePath();
    if (!prepareProgramLogFile(file)) {
        qWarning().noquote() << "openProgramLog | the log" << file << "cannot be kept private, not written";
        return;
    }
    Dtk::Core::DLogManager::registerFileAppender();
}

QString loggableText(const QString& text) {
    // Read at each use, as the module reloads it: the setting may change while a panel stays open.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod");
    if (settings.value("common/print_decoding_log", false).toBool()) return text;
    return QString("<%1 bytes>").arg(text.toUtf8().size());
}
