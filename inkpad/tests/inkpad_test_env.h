// Helpers of the panel's widget tests: synthetic pointer input and the
// settings of the test process's private home.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QWidget>

namespace inkpadtest {

inline void mouse(QWidget* w, QEvent::Type type, const QPoint& local,
                  Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, local, w->mapToGlobal(local), changed, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void press(QWidget* w, QPoint p) { mouse(w, QEvent::MouseButtonPress, p); }
inline void move(QWidget* w, QPoint p) { mouse(w, QEvent::MouseMove, p); }
inline void release(QWidget* w, QPoint p) { mouse(w, QEvent::MouseButtonRelease, p); }

// Press at `from`, move through `moves`, release at the last move.
inline void stroke(QWidget* w, QPoint from, const std::vector<QPoint>& moves) {
    press(w, from);
    for (const QPoint& p : moves) move(w, p);
    release(w, moves.empty() ? from : moves.back());
}

// Writes straight into this process's "inputmethod.ini".
inline void writeSetting(const QString& key, const QVariant& value) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod");
    settings.setValue(key, value);
    settings.sync();
}

}  // namespace inkpadtest
