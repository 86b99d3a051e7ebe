// Shared by the Qt tests: a capture of Qt's debug lines. Each test runs in its
// own process, so HOME may change before QSettings first resolves its paths.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "test_support.h"

namespace appcommontest {

// Collects the text of every Qt message while alive.
class MessageCapture {
public:
    MessageCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(previous_); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }
    QtMessageHandler previous_;
};

}  // namespace appcommontest
