// The dictionary page against a large phrase file. For each size the program
// runs itself once more (a fresh process, so memory figures are its own), in a
// private home whose "usercustom.bin" holds that many phrases, and prints:
//   start   building and showing the window (the file is read),
//   open    the navigation press that enters the dictionary page, painted,
//   add     one phrase added through the page, painted,
//   delete  the first phrase deleted through the page, painted,
//   edit    the first phrase changed through the page, painted,
// each in milliseconds (the window answers nothing meanwhile), and the
// resident memory after the delete and at its peak, in MB.
//
//     prefcenter_phrase_bench [size ...]      (default 10000 30000 100000)
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstring>
#include <functional>
#include <vector>

#include "appbuttonlabel.h"
#include "dictionarypage.h"
#include "mainwindow.h"
#include "navigation.h"
#include "private_home.h"

namespace {

const char kMark[] = "phrase_page_bench:";

class BenchWindow : public MainWindow {
public:
    using MainWindow::eventFilter;
};

// "aa=1,词组0" .. as UTF-16LE with its mark: abbreviations in letters, positions 1..9.
QByteArray phraseFile(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        QString abbreviation;
        for (int n = i; abbreviation.size() < 4; n /= 26) abbreviation.prepend(QChar('a' + n % 26));
        text += abbreviation + '=' + QString::number(i % 9 + 1) + ',' + QString::fromUtf8("词组") +
                QString::number(i) + '\n';
    }
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// VmRSS or VmHWM of this process, in MB.
double memoryMb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(strlen(field)) + 1).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return -1;
}

double timedMs(QWidget& window, const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents();
    window.repaint();
    return timer.nsecsElapsed() / 1e6;
}

void press(BenchWindow& window, int page) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    window.eventFilter(window.findChild<AppButtonLabel*>(prefcenter::pageEntry(page).label), &event);
}

int measureOne(int argc, char** argv, int count) {
    const std::string home = privatehome::enterPrivateHome(KESTIME_BINARY_DIR "/test-tmp");
    const QString folder = QString::fromStdString(home) + "/.config/tavrin";
    QDir().mkpath(folder);
    QFile file(folder + "/usercustom.bin");
    if (!file.open(QIODevice::WriteOnly) || file.write(phraseFile(count)) < 0) return 1;
    file.close();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    BenchWindow* window = nullptr;
    const double start = [&] {
        QElapsedTimer timer;
        timer.start();
        window = new BenchWindow;
        window->show();
        QApplication::processEvents();
        window->repaint();
        return timer.nsecsElapsed() / 1e6;
    }();
    auto* page = static_cast<DictionaryPage*>(window->page(prefcenter::DictionaryPage));
    const double open = timedMs(*window, [&] { press(*window, prefcenter::DictionaryPage); });
    const double add = timedMs(*window, [&] { page->addUserDict("zzzz", "1", QString::fromUtf8("新词")); });
    const double del = timedMs(*window, [&] { page->notify_delete_table(1); });
    const double edit = timedMs(*window, [&] {
        // The editor opens modally; OK is pressed as soon as it is up.
        QTimer::singleShot(0, [] {
            if (QWidget* editor = QApplication::activeModalWidget())
                editor->findChild<QPushButton*>("pushButton_2")->click();
        });
        page->notify_update_table(1);
    });
    const double rss = memoryMb("VmRSS:");
    // The libraries print to the same output; the figures carry a mark.
    printf("%s %d %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", kMark, count, start, open, add, del, edit, rss,
           memoryMb("VmHWM:"));
    delete window;
    QDir(QString::fromStdString(home)).removeRecursively();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> original(argv, argv + argc + 1);
    privatehome::ensurePreloads(original.data(), KESTIME_GUI_TEST_PRELOAD, KESTIME_GUI_TEST_LSAN_OPTIONS);
    if (argc == 3 && QByteArray(argv[1]) == "--one") return measureOne(argc, argv, atoi(argv[2]));
    // The window's own log lines would drown the figures.
    setenv("QT_LOGGING_RULES", "*.debug=false", 0);

    QStringList sizes;
    for (int i = 1; i < argc; ++i) sizes << argv[i];
    if (sizes.isEmpty()) sizes = QStringList{"10000", "30000", "100000"};
    printf("%8s %10s %10s %10s %10s %10s %9s %9s\n", "phrases", "start ms", "open ms", "add ms", "delete ms",
           "edit ms", "rss MB", "peak MB");
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    for (const QString& size : sizes) {
        const QByteArray command = QByteArray(self) + " --one " + QByteArray::number(size.toInt());
        FILE* one = popen(command.constData(), "r");
        QByteArray out;
        char buffer[256];
        while (one && fgets(buffer, sizeof buffer, one)) out += buffer;
        QStringList f;
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith(kMark))
                f = QString::fromUtf8(line.mid(int(strlen(kMark)))).trimmed().split(' ');
        }
        if (!one || pclose(one) != 0 || f.size() != 8) {
            printf("%8s failed\n", qPrintable(size));
            continue;
        }
        printf("%8s %10s %10s %10s %10s %10s %9s %9s\n", qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[2]),
               qPrintable(f[3]), qPrintable(f[4]), qPrintable(f[5]), qPrintable(f[6]), qPrintable(f[7]));
        fflush(stdout);
    }
    return 0;
}
