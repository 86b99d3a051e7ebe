// inkpad: the floating handwriting panel. Start-up order only.
#include <DApplication>
#include <DTitlebar>
#include <DWidgetUtil>
#include <QDebug>

#include "dump_tool.h"
#include "mainwindow.h"
#include "panellook.h"
#include "programlog.h"
#include "singleinstance.h"
#include "startrepairnotice.h"

DWIDGET_USE_NAMESPACE

int main(int argc, char** argv) {
    DumpTool::getInstance()->setAppName("inkpad");

    DApplication a(argc, argv);
    usePanelLook();
    a.setOrganizationName("tavrin");
    a.setApplicationName("inkpad");
    a.setApplicationVersion("1.0");
    a.setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Every pen point counts: moves that queued up while the panel was busy
    // would otherwise reach the writing area merged into one, cutting corners.
    // Set after the application, which turns the merging on.
    a.setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    a.setProductName("kestime");
    a.setApplicationDescription("tavrin inputmethod app on linux.");
    openProgramLog();

    if (!claimSingleInstance("inkpad")) {
        qDebug() << "inkpad is already running!";
        return 0;
    }
    // Before the window reads the settings: they may be the ones to come back.
    appcommon::repairUserFilesAtStart();

    MainWindow w;
    w.show();
    w.titlebar()->hide();
    Dtk::Widget::moveToCenter(&w);
    qDebug() << "main | inkpad window shown";
    return a.exec();
}
