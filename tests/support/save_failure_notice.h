// The message a failed save brings up (appcommon's "saveFailureDialog"), seen
// as the user sees it: its text, its buttons, and whether every text is whole.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "suredialog.h"
#include "widget_text_check.h"

namespace savefailuretest {

struct Notice {
    bool shown = false;
    QString content;
    bool cancelShown = true;
    QString lookProblems;  // texts that are cut or cannot be drawn
    bool floatsOnTop = false;
    QImage picture;  // the message as drawn, for a look at it
};

// Runs `action` (which may open the message and wait in it) and the event loop
// until the message was up (or `waitMs` passed); notes it and closes it with
// its one button.
inline Notice answerSaveFailure(const std::function<void()>& action = {}, int waitMs = 5000) {
    Notice notice;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&notice] {
        auto* dialog = qobject_cast<SureDialog*>(QApplication::activeModalWidget());
        if (notice.shown || !dialog || dialog->objectName() != "saveFailureDialog") return;
        notice.shown = true;
        notice.content = dialog->findChild<QLabel*>("label_3")->text();
        notice.cancelShown = dialog->findChild<QPushButton*>("pushButton_3")->isVisible();
        notice.lookProblems = textcheck::describe(textcheck::checkWidgetTexts(dialog));
        notice.floatsOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        notice.picture = dialog->grab().toImage();
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
    poll.start(10);
    if (action) action();
    QElapsedTimer clock;
    clock.start();
    while (!notice.shown && clock.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // What the message's end leaves queued.
    QCoreApplication::processEvents();
    return notice;
}

}  // namespace savefailuretest
