// The built program started twice with the same TMPDIR: the second start
// writes "prefcenter is already running!" and ends with 0 while the first
// keeps running. The password database is redirected (nss_wrapper), so the
// crash-dump folder lands in the test's own home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

QProcessEnvironment programEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QDir::homePath();
    QFile passwd(home + "/passwd");
    passwd.open(QIODevice::WriteOnly | QIODevice::Truncate);
    passwd.write(
        QString("tester:x:%1:%2:tester:%3:/bin/sh\n").arg(getuid()).arg(getgid()).arg(home).toUtf8());
    passwd.close();
    QFile group(home + "/group");
    group.open(QIODevice::WriteOnly | QIODevice::Truncate);
    group.write(QString("tester:x:%1:\n").arg(getgid()).toUtf8());
    group.close();
    env.insert("NSS_WRAPPER_PASSWD", passwd.fileName());
    env.insert("NSS_WRAPPER_GROUP", group.fileName());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!env.value("LD_PRELOAD").contains("nss_wrapper")) {
        env.insert("LD_PRELOAD", "libnss_wrapper.so");
        // The sanitizer runtime must not insist on coming first when only nss_wrapper is preloaded.
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
    }
    return env;
}

}  // namespace

TEST(prefcenterSingleInstance, SecondStartReportsAndEnds) {
    const QProcessEnvironment env = programEnvironment();
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(PREFCENTER_BINARY, QStringList());
    ASSERT_TRUE(first.waitForStarted(20000));
    QByteArray firstOutput;
    // The window's settings store opens only after the instance key is held.
    const bool up = QTest::qWaitFor(
        [&] {
            firstOutput += first.readAll();
            return firstOutput.contains("AppConfiguration | settings file") ||
                   first.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(up && first.state() == QProcess::Running) << firstOutput.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(PREFCENTER_BINARY, QStringList());
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray secondOutput = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains("prefcenter is already running!")) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains("AppConfiguration | settings file"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first start installed its crash hook under the redirected home.
    EXPECT_TRUE(QDir(QDir::homePath() + "/.cache/tavrin/dump/prefcenter").exists());

    first.kill();
    EXPECT_TRUE(first.waitForFinished(20000));
}
