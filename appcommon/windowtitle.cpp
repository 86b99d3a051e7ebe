#include "windowtitle.h"

#include <DTitlebar>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

void clearWindowTitle(QWidget* window) {
    const QSignalBlocker blocker(window);
    window->setWindowTitle(QString());
    // The title bar missed the (blocked) announcement; empty its text directly.
    const auto bars = window->findChildren<Dtk::Widget::DTitlebar*>();
    for (Dtk::Widget::DTitlebar* bar : bars) {
        bar->setTitle(QString());
    }
}
