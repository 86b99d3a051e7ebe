#include "startup.h"

#include <DTitlebar>
#include <DWidgetUtil>
#include <QDebug>

#include "accountstate.h"
#include "mainwindow.h"
#include "navigation.h"
#include "userfileswap.h"

MainWindow* openMainWindow(const QStringList& arguments) {
    // Before the window reads the settings: they may be the ones to come back.
    prefcenter::finishInterruptedSwap(UserFileSwap::home());
    auto* window = new MainWindow;
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->show();
    window->titlebar()->hide();
    Dtk::Widget::moveToCenter(window);
    qDebug().noquote() << "openMainWindow | window shown";
    if (prefcenter::startsWithLogin(arguments)) {
        window->showLogin();
    }
    return window;
}
