// gui_probe: a test-only DTK program that shows the GUI test support works.
#include <DApplication>
#include <QTimer>
#include <cstdio>

#include "dump_tool.h"
#include "probewindow.h"

namespace {

// Flushes each line so a test reading the pipe sees it at once.
void say(const QString& line) {
    printf("%s\n", line.toUtf8().constData());
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    DumpTool::getInstance()->setAppName("gui_probe");
    Dtk::Widget::DApplication app(argc, argv);
    app.setApplicationName("gui_probe");
    // False when another copy already holds the key; this copy then prints the message and exits
    // with 0.
    if (!app.setSingleInstance(app.applicationName())) {
        say(app.applicationName() + " is already running!");
        return 0;
    }
    ProbeWindow window;
    QObject::connect(&window, &ProbeWindow::reported, &say);
    window.show();
    // A zero timer runs once the event loop has started, after show, so readyLine reports the
    // laid-out geometry.
    QTimer::singleShot(0, &window, [&window] { say(window.readyLine()); });
    return app.exec();
}
