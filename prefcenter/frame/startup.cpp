#include "startup.h"

#include <DTitlebar>
#include <DWidgetUtil>

#include "mainwindow.h"
#include "navigation.h"

MainWindow* openMainWindow(const QStringList& arguments) {
    auto* window = new MainWindow;
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->show();
    window->titlebar()->hide();
    Dtk::Widget::moveToCenter(window);
    if (prefcenter::startsWithLogin(arguments)) {
        window->showLogin();
    }
    return window;
}
