/*
 * Starts the settings program. It names the crash dump, creates the application with its icon,
 * names and description, and opens the program log. If another instance already holds the claim,
 * it exits with 0. Otherwise it runs the main window and returns that window's result.
 */
#include <DApplication>
#include <QDebug>
#include <QIcon>

#include "dump_tool.h"
#include "prefcenterresources.h"
#include "programlog.h"
#include "singleinstance.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    DumpTool::getInstance()->setAppName("prefcenter");
    auto* app = new Dtk::Widget::DApplication(argc, argv);
    initPrefcenterResources();
    app->setWindowIcon(QIcon(":/res/im.png"));
    app->setOrganizationName("tavrin");
    app->setApplicationName("prefcenter");
    app->setApplicationVersion("1.0");
    app->setAttribute(Qt::AA_UseHighDpiPixmaps);
    app->setProductIcon(QIcon(":/res/im.png"));
    app->setProductName("kestime");
    app->setApplicationDescription("tavrin inputmethod app on linux.");
    openProgramLog();

    if (!claimSingleInstance("prefcenter")) {
        qDebug("prefcenter is already running!");
        // The application is deleted on both exits, and a second launch returns 0, so it does not
        // count as a failure.
        delete app;
        return 0;
    }

    const int result = runMainWindow(app->arguments());
    // The account and dictionary workers have given up by now: what is left is quick.
    qDebug().noquote() << "main | prefcenter ends";
    delete app;
    return result;
}
