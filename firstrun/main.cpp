// firstrun: the first-run settings wizard.
#include <DApplication>
#include <DTitlebar>
#include <DWidgetUtil>
#include <QDebug>
#include <QIcon>

#include "dump_tool.h"
#include "firstrunresources.h"
#include "programlog.h"
#include "singleinstance.h"
#include "startrepairnotice.h"
#include "widget.h"

DWIDGET_USE_NAMESPACE

int main(int argc, char* argv[]) {
    // Set before the application object exists. The instance test expects the crash-dump folder
    // .cache/tavrin/dump/firstrun under the home.
    DumpTool::getInstance()->setAppName("firstrun");

    DApplication app(argc, argv);
    // Registers the wizard's compiled resources before the ":/images" icons below are loaded from
    // them.
    initFirstrunResources();
    app.setOrganizationName("tavrin");
    app.setApplicationName("firstrun");
    app.setApplicationVersion("1.0");
    app.setWindowIcon(QIcon(":/images/im.png"));
    app.setAttribute(Qt::AA_UseHighDpiPixmaps);
    app.setProductIcon(QIcon(":/images/im.png"));
    app.setProductName("kestime");
    app.setApplicationDescription("tavrin inputmethod app on linux.");

    openProgramLog();

    // A second start in the session prints this message and returns 0 without reading settings.
    // The instance test checks both the text and the exit code.
    if (!claimSingleInstance("firstrun")) {
        qDebug() << "firstrun is already running!";
        return 0;
    }
    // Before the window reads the settings: they may be the ones to come back.
    appcommon::repairUserFilesAtStart();

    Widget window;
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    window.show();
    // The title bar is hidden after show, and the window is centred last, once its size is
    // settled.
    window.titlebar()->hide();
    moveToCenter(&window);
    return app.exec();
}
