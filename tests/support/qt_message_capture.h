// Shared by the Qt tests: a capture of Qt's debug lines, for the tests that
// check what the programs log.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects the text of every Qt message while alive. The lines stay readable
// after it ends, until the next capture starts.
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
    // How many lines hold part.
    static int count(const QString& part) {
        int n = 0;
        for (const QString& line : lines()) n += line.contains(part) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }
    QtMessageHandler previous_;
};

}  // namespace testsupport
