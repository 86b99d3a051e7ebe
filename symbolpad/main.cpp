// symbolpad: the floating special-symbol panel. Start-up order only.
#include <DApplication>
#include <DWidgetUtil>
#include <QDebug>
#include <QIcon>

#include "dongle_log.h"
#include "dump_tool.h"
#include "loginit.h"
#include "mainwindow.h"
#include "panellook.h"
#include "programlog.h"
#include "quitonsignal.h"
#include "singleinstance.h"
#include "symboltables.h"
#include "usesymbolconf.h"

// Lets DTK widget names such as DApplication stand without their namespace.
DWIDGET_USE_NAMESPACE

int main(int argc, char** argv) {
    logInit();
    DumpTool::getInstance()->setAppName("symbolpad");

    DApplication a(argc, argv);
    usePanelLook();
    const QIcon icon(skinImage("im.png"));
    a.setWindowIcon(icon);
    a.setOrganizationName("tavrin");
    a.setApplicationName("symbolpad");
    a.setApplicationVersion("1.0");
    a.setAttribute(Qt::AA_UseHighDpiPixmaps);
    a.setProductIcon(icon);
    a.setProductName("kestime");
    a.setApplicationDescription("tavrin inputmethod app on linux.");
    openProgramLog();

    // A second start stops here with exit code 0, before the store or any window is set up.
    if (!claimSingleInstance("symbolpad")) {
        qDebug() << QStringLiteral("symbolpad is already running!");
        return 0;
    }

    // Must come before MainWindow, whose constructor loads the recently used row from this same
    // store.
    UseSymbolConf::instance()->initalizeConf();
    // Lives until exec returns, so SIGTERM, SIGHUP or SIGINT during the loop ends it through a
    // normal quit.
    QuitOnSignal quitOnSignal;

    MainWindow w;
    w.showAsPanel();
    Dtk::Widget::moveToCenter(&w);
    DONGLELOG_INFO("main | symbolpad window shown");
    return a.exec();
}
