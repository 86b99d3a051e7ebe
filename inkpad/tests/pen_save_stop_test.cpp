// 确定 in the pen dialog with the disk filling before each call that changes a
// file of the settings folder, in turn: a process of its own per stop point
// (a preloaded step counter holds it there while the small tmpfs is filled).
// Whatever the stop, "inputmethod.ini" holds the four new pen settings or the
// four old ones, the failure message shows exactly when the old ones stayed,
// and the pen and the dialog show what the file holds.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSettings>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "full_disk.h"
#include "pendialog.h"
#include "pendialog_ui.h"
#include "penstyle.h"
#include "save_failure_notice.h"

extern char** environ;

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

const char kProbe[] = "inkpadPenSaveStopProbe.SaveStoppedThere";

// The four settings as text: colour, width, pen lift, delay.
struct Pen {
    QString color, width, lift, delay;
    bool operator==(const Pen& o) const {
        return color == o.color && width == o.width && lift == o.lift && delay == o.delay;
    }
};

std::ostream& operator<<(std::ostream& os, const Pen& p) {
    return os << "colour " << p.color.toStdString() << ", width " << p.width.toStdString() << ", pen lift "
              << p.lift.toStdString() << ", delay " << p.delay.toStdString();
}

// A first start's settings, and the choices 确定 stores over them.
const Pen kOld = {"1", "0", "false", "2"};
const Pen kNew = {"6", "2", "true", "5"};

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

Pen inFile(const QString& path) {
    QSettings file(path, QSettings::IniFormat);
    const auto text = [&](const char* key) { return file.value(key).toString(); };
    return {text("handwriting/paint_color"), text("handwriting/paint_width"),
            text("handwriting/pen_lifting_screen_enable"), text("handwriting/pen_lifting_screen_time")};
}

Pen drawnBy(PenStyle& pen) {
    int delay = 0;
    bool lift = false;
    pen.getOnScreenEnable(delay, lift);
    return {QString::number(pen.getPenColor()), QString::number(pen.getPenWidth()), flag(lift),
            QString::number(delay)};
}

Pen shownBy(Dialog& d) {
    Ui_Dialog* ui = d.form();
    return {QString::number(d.selectedColor()), QString::number(ui->comboBox->currentIndex()),
            flag(ui->checkBox->isChecked()), QString::number(ui->comboBox_2->currentIndex() + 1)};
}

struct ProbeEnd {
    bool stopped = false;  // the stop point was reached and the disk filled there
    bool passed = false;
};

// The probe case in a process of its own, its settings in `configHome`,
// held before file call `stop`; the disk is filled while it is held.
ProbeEnd runProbe(const std::string& configHome, long stop, testsupport::FullDisk& disk) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(entry);
    }
    const char* preload = getenv("LD_PRELOAD");
    env.push_back(std::string("LD_PRELOAD=") + (preload && *preload ? std::string(preload) + ":" : "") +
                  KESTIME_FILE_STEP_STOP);
    env.push_back("XDG_CONFIG_HOME=" + configHome);
    env.push_back("KESTIME_STEP_FOLDER=" + configHome + "/tavrin");
    env.push_back("KESTIME_PEN_STOP=" + std::to_string(stop));
    std::vector<std::string> words = {"/proc/self/exe", std::string("--gtest_filter=") + kProbe};
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    fflush(stdout);
    ProbeEnd end;
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return end;
    int status = 0;
    const auto wait = [&](int options) {
        while (waitpid(child, &status, options) < 0 && errno == EINTR) {
        }
    };
    wait(WUNTRACED);
    if (WIFSTOPPED(status)) {
        end.stopped = true;
        disk.fill();
        kill(child, SIGCONT);
        wait(0);
    }
    end.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return end;
}

}  // namespace

// Every stop point in turn, until 确定 and the program's end pass them all.
TEST(inkpadPenSaveStops, TheFileHoldsAllFourOrNoneAndThePanelShowsIt) {
    const std::string root = QDir::homePath().toStdString() + "/pen-stops";
    int stops = 0;
    for (long stop = 1;; ++stop) {
        SCOPED_TRACE(testing::Message() << "disk full before file call " << stop);
        const std::string configHome = root + "/" + std::to_string(stop);
        const std::string folder = configHome + "/tavrin";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        testsupport::FullDisk disk(folder, testsupport::FullDisk::kRoomy);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const ProbeEnd end = runProbe(configHome, stop, disk);
        EXPECT_TRUE(end.passed) << "the probe failed (its output is above)";
        // Also after the program's end, as the next start reads it.
        const Pen file = inFile(QString::fromStdString(folder + "/inputmethod.ini"));
        EXPECT_TRUE(file == kOld || file == kNew) << file;
        if (!end.stopped) {
            EXPECT_EQ(file, kNew) << "with room all along";
            break;
        }
        ++stops;
        ASSERT_LT(stop, 1000) << "the save never ends";
    }
    EXPECT_GT(stops, 0);
}

// The probe: a first start's pen settings, the new choices, then 确定 with the
// step counter holding the process before the chosen file call.
TEST(inkpadPenSaveStopProbe, SaveStoppedThere) {
    const char* stop = getenv("KESTIME_PEN_STOP");
    if (!stop) GTEST_SKIP() << "run by the sweep above in a process of its own";
    using Arm = void (*)(long, const char*);
    using Hold = void (*)(long);
    const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "kestime_step_arm"));
    const auto hold = reinterpret_cast<Hold>(dlsym(RTLD_DEFAULT, "kestime_step_hold"));
    ASSERT_TRUE(arm && hold) << "the step counter is not preloaded";
    PenStyle pen;
    const QString path = pen.configuration().m_settings->fileName();
    ASSERT_EQ(inFile(path), kOld);
    Dialog d(nullptr, &pen);
    d.show();
    d.form()->pushButton_9->click();  // red
    d.form()->comboBox->setCurrentIndex(2);
    d.form()->checkBox->setChecked(true);
    d.form()->comboBox_2->setCurrentIndex(4);
    ASSERT_EQ(shownBy(d), kNew);

    arm(0, nullptr);
    hold(std::atol(stop));
    const savefailuretest::Notice notice =
        savefailuretest::answerSaveFailure([&] { d.form()->pushButton_2->click(); }, 0);
    const Pen file = inFile(path);
    EXPECT_TRUE(file == kOld || file == kNew) << file;
    EXPECT_EQ(notice.shown, file == kOld) << "the message says the change did not land";
    EXPECT_EQ(drawnBy(pen), file);
    EXPECT_EQ(shownBy(d), file);
}
