#include "startup.h"

#include <DTitlebar>
#include <DWidgetUtil>
#include <QApplication>
#include <QDebug>

#include "mainwindow.h"
#include "navigation.h"
#include "startrepairnotice.h"

MainWindow* openMainWindow(const QStringList& arguments) {
    // Before the window reads the settings: they may be the ones to come back.
    appcommon::repairUserFilesAtStart();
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

int runMainWindow(const QStringList& arguments) {
    MainWindow* window = openMainWindow(arguments);
    // A "login" start runs its dialog before this loop: a close pressed as the
    // dialog ended quit only the dialog's loop, and this one would wait for
    // ever behind the hidden windows, keeping every later start out.
    if (window->closed()) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    const int result = QApplication::exec();
    delete window;
    return result;
}
