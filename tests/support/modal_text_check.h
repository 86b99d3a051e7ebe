// The text check of a modal dialog that an action opens and runs with exec():
// the dialog is checked while it is shown and then rejected, so the action
// returns as if the user had cancelled.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <vector>

#include "widget_text_check.h"

namespace textcheck {

// The problems of the first modal dialog `open` shows; `shown` tells whether
// one was shown at all. A non-empty `screenshot` names a PNG file for the dialog.
// `prepare`, when given, brings the shown dialog into the state to check.
inline std::vector<TextProblem> checkModalDialog(const std::function<void()>& open, bool* shown = nullptr,
                                                 const QString& screenshot = QString(),
                                                 const std::function<void(QDialog*)>& prepare = {}) {
    std::vector<TextProblem> problems;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen) return;
        seen = true;
        QApplication::processEvents();
        if (prepare) {
            prepare(dialog);
            QApplication::processEvents();
        }
        problems = checkWidgetTexts(dialog);
        if (!screenshot.isEmpty()) dialog->grab().save(screenshot);
        dialog->reject();
    });
    poll.start(5);
    open();
    poll.stop();
    if (shown) *shown = seen;
    return problems;
}

}  // namespace textcheck
