// The built program started twice in the same session: the second start says
// so and ends with 0 while the first keeps running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "firstrun_test_env.h"

namespace {

constexpr char kNssWrapper[] = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";

// The programs find their home through the password database: nss_wrapper
// gives this user the test's private HOME, so the real home stays untouched.
QProcessEnvironment programEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QDir::homePath();
    const QString passwd = home + "/passwd";
    const QString group = home + "/group";
    firstruntest::writeFile(
        passwd, QString("tester:x:%1:%2:tester:%3:/bin/sh\n").arg(getuid()).arg(getgid()).arg(home).toUtf8());
    firstruntest::writeFile(group, QString("tester:x:%1:\n").arg(getgid()).toUtf8());
    const QString preload = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", preload.isEmpty() ? kNssWrapper : preload + ":" + kNssWrapper);
    env.insert("NSS_WRAPPER_PASSWD", passwd);
    env.insert("NSS_WRAPPER_GROUP", group);
    // The sanitizer runtime need not come first when nss_wrapper is preloaded;
    // full stacks let the suppression below recognise the platform plugin.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS",
               (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0:fast_unwind_on_malloc=0");
    // Qt's offscreen platform plugin does not free its screen at exit; leaks of
    // our own code still fail the sanitizer build.
    const QString suppressions = home + "/lsan-suppressions";
    firstruntest::writeFile(suppressions, "leak:libqoffscreen.so\n");
    const QString lsan = env.value("LSAN_OPTIONS");
    env.insert("LSAN_OPTIONS", (lsan.isEmpty() ? "" : lsan + ":") + "suppressions=" + suppressions);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_CACHE_HOME");
    return env;
}

TEST(firstrunInstance, SecondStartSaysAlreadyRunningAndExitsZero) {
    ASSERT_TRUE(QFile::exists(kNssWrapper));
    const QProcessEnvironment env = programEnvironment();

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(FIRSTRUN_BINARY, QStringList());
    ASSERT_TRUE(first.waitForStarted(-1)) << first.errorString().toStdString();
    // The window reads the settings only after the instance key is held.
    QByteArray firstOutput;
    while (!firstOutput.contains("AppConfiguration | settings file") && first.waitForReadyRead(60000)) {
        firstOutput += first.readAll();
    }
    ASSERT_TRUE(firstOutput.contains("AppConfiguration | settings file")) << firstOutput.toStdString();
    EXPECT_FALSE(firstOutput.contains("already running"));

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(FIRSTRUN_BINARY, QStringList());
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray secondOutput = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains("firstrun is already running!")) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains("AppConfiguration")) << secondOutput.toStdString();

    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(60000)) {
        first.kill();
        first.waitForFinished(-1);
    }
    // The settings and the crash-dump folder went to the private home.
    EXPECT_TRUE(QFile::exists(QDir::homePath() + "/.config/tavrin/inputmethod.ini"));
    EXPECT_TRUE(QDir(QDir::homePath() + "/.cache/tavrin/dump/firstrun").exists());
}

}  // namespace
