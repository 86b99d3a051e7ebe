// A test-only program for the session test of backup and restore: it logs in
// through the online library (the login dialog lives elsewhere), or runs the
// account page's backup or restore with its real dialogs. Every modal dialog
// it shows is announced on stdout with its size and the centres of its
// buttons, so the test can click them on the screen.
//
//   account_sync_probe login <phone> <password>
//   account_sync_probe backup|restore <kind>...     (kinds 2, 4, 18)
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accountsync.h"
#include "appconfiguration.h"
#include "nimbo_api.h"
#include "nimbo_config.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int login(const char* phone, const char* password) {
    NimboConfig::initConfig();
    std::string message;
    const int rc = NimboApi::accountLogin(phone, password, message);
    say(QString("login rc=%1").arg(rc));
    return rc == 0 ? 0 : 1;
}

// Announces each newly shown modal dialog once.
void watchDialogs(QTimer* timer) {
    static QPointer<QWidget> last;
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible() || shown == last) return;
        last = shown;
        QString line =
            QString("modal %1 %2x%3").arg(shown->objectName()).arg(shown->width()).arg(shown->height());
        for (QPushButton* button : shown->findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->objectName().isEmpty()) continue;
            const QPoint centre = button->mapTo(shown, button->rect().center());
            line += QString(" %1=%2,%3").arg(button->objectName()).arg(centre.x()).arg(centre.y());
        }
        say(line);
    });
    timer->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "login") == 0) return login(argv[2], argv[3]);
    const bool backup = argc >= 3 && std::strcmp(argv[1], "backup") == 0;
    const bool restore = argc >= 3 && std::strcmp(argv[1], "restore") == 0;
    if (!backup && !restore) {
        std::fprintf(stderr, "usage: %s login <phone> <password> | backup|restore <kind>...\n", argv[0]);
        return 2;
    }
    std::vector<ZqAccountResourceType> kinds;
    for (int i = 2; i < argc; ++i) kinds.push_back(static_cast<ZqAccountResourceType>(std::atoi(argv[i])));

    NimboConfig::initConfig();
    AppConfiguration config;
    AccountSync sync(&config, nullptr);
    QObject::connect(&sync.dialog(), &UserUploadDialog::upload_result, [](int mode, bool ok) {
        say(QString("upload_result %1 %2").arg(mode).arg(ok ? 1 : 0));
    });
    QObject::connect(&sync, &AccountSync::cloudDictsResyncRequested, [] { say("resync requested"); });
    QObject::connect(&sync, &AccountSync::settingsReloaded, [] { say("settings reloaded"); });
    QTimer watcher;
    watchDialogs(&watcher);
    int ran = 0;
    QTimer::singleShot(0, [&] {
        ran = backup ? sync.backup(kinds) : sync.restore(kinds);
        say(QString("done %1").arg(ran));
        app.quit();
    });
    app.exec();
    return ran ? 0 : 1;
}
