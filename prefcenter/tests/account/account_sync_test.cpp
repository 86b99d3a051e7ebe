// Backup and restore against the fake online service: the progress box's
// outcomes (every kind tried, failures reported, the time stamp of a
// success), the time-out that drops the late result, and the account page's
// confirmations with the kinds in order and the reload after a restore.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "accountflight.h"
#include "accountpage.h"
#include "accountsync.h"
#include "appconfiguration.h"
#include "fake_nimbo.h"
#include "mainwindow.h"
#include "onlinecalls.h"
#include "prefcenter_test_env.h"
#include "test_support.h"
#include "useruploaddialog.h"

using namespace prefcentertest;

namespace {

// The resource kinds of one transfer, in the order they are passed.
typedef std::vector<ZqAccountResourceType> Kinds;

// SetUp writes this as nimbo.ini, giving every test a stored account before any transfer starts.
const char kAccountState[] = "[common]\nuid=SID-9\nuserId=UID-9\nusername=alice\nnickname=A\n";
// Matches a time stamp such as "2024-01-02 03:04:05", the form FailedBackupKeepsTheLastStamp
// presets.
const char kStampPattern[] = "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$";

std::string configDir() { return QDir::homePath().toStdString() + "/.config/tavrin"; }
// Kind 2 maps to userdict.bin, 4 to usercustom.bin, and anything else, in practice 18, to
// inputmethod.ini. The same numbers appear as sortidlist and type values in the requests.
std::string localPath(int kind) {
    const char* name = kind == 2 ? "userdict.bin" : kind == 4 ? "usercustom.bin" : "inputmethod.ini";
    return configDir() + "/" + name;
}

template <typename T>
T* child(QWidget* parent, const char* name) {
    // A missing child is reported as a test failure naming it, but nullptr is still returned.
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs `act` on the next modal dialog other than `previous` once exec() shows it.
void onModal(std::function<void(QWidget*)> act, QWidget* previous = nullptr, int tries = 0) {
    // exec() blocks the caller, so the action is scheduled first. It then polls every 10 ms, up to
    // 3000 tries (about 30 s), for a visible modal that is not `previous`. Passing the
    // confirmation as `previous` lets a second onModal, registered inside the first action, wait
    // for the progress box instead of acting on the confirmation again.
    QTimer::singleShot(10, [=] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || shown == previous || !shown->isVisible()) {
            if (tries < 3000) {
                onModal(act, previous, tries + 1);
            } else {
                ADD_FAILURE() << "no modal dialog appeared";
            }
            return;
        }
        act(shown);
    });
}

// What a confirmation showed; its left button is pressed when `accept`.
struct Confirmation {
    QString title, content, left, right;
};

void answerConfirmation(QWidget* sure, Confirmation* seen, bool accept) {
    // All four texts are read before either button is pressed.
    seen->title = child<QLabel>(sure, "label")->text();
    seen->content = child<QLabel>(sure, "label_3")->text();
    seen->left = child<QPushButton>(sure, "pushButton_2")->text();
    seen->right = child<QPushButton>(sure, "pushButton_3")->text();
    QTest::mouseClick(child<QPushButton>(sure, accept ? "pushButton_2" : "pushButton_3"), Qt::LeftButton);
}

// Waits for the transfer's end in the open progress box, keeps its text and closes it with "确定".
void closeWhenDone(QWidget* box, QString* text) {
    auto* dialog = qobject_cast<UserUploadDialog*>(box);
    ASSERT_NE(dialog, nullptr);
    // The OK button must be disabled when the box appears; this is checked once, before the wait.
    EXPECT_FALSE(child<QPushButton>(box, "pushButton")->isEnabled());
    // The wait runs inside the box's exec() loop, so the transfer's events keep being delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 60000));
    *text = child<QLabel>(box, "label_6")->text();
    // Pressing the button ends the box's exec(), returning control to the code that opened it.
    QTest::mouseClick(child<QPushButton>(box, "pushButton"), Qt::LeftButton);
}

class AccountSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directories and the account file exist before the fake starts. Only the resource
        // host and the certificate are pointed at the fake.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(configDir())));
        ASSERT_TRUE(QDir().mkpath(QDir::homePath() + "/.cache/tavrin/ime"));
        testsupport::writeFile(configDir() + "/nimbo.ini", kAccountState);
        ASSERT_TRUE(fake_.start()) << fake_.error();
        host_ = std::make_unique<testsupport::ScopedEnv>("NIMBO_RESOURCE_HOST", fake_.httpsHost().c_str());
        ca_ = std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str());
    }
    void TearDown() override {
        // Any request the fake found against its rules fails the test and is printed in full.
        Json::Value violations = fake_.violations();
        EXPECT_EQ(violations.size(), 0u) << violations.toStyledString();
    }

    void writeAllLocal() {
        // Each of the three local files has its own content, so a restore that wrote one would be
        // noticed. The custom file's literal is given explicit lengths so its embedded zero bytes
        // are kept.
        testsupport::writeFile(localPath(2), std::string(300, '\x07'));
        testsupport::writeFile(localPath(4),
                               std::string("\xFF\xFE", 2) + std::string("a\0=\0001\0,\0x\0\n\0", 12));
        testsupport::writeFile(localPath(18), "[common]\ninput_mode=1\n");
    }
    std::vector<Json::Value> requestsOf(const std::string& cmd) {
        // Keeps the fake's order of requests, which the tests compare against.
        std::vector<Json::Value> out;
        for (const Json::Value& r : fake_.requests())
            if (r["cmd"].asString() == cmd) out.push_back(r);
        return out;
    }
    // Runs one transfer on a bare box (not shown) and waits for its outcome.
    void runTransfer(UserUploadDialog& box, int mode, Kinds kinds) {
        // Mode 1 uploads and any other value downloads. busy() right after the call shows the
        // transfer started, and the second wait bounds it at 60 s.
        if (mode == 1) {
            box.upload(kinds);
        } else {
            box.download(kinds);
        }
        ASSERT_TRUE(box.busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box.busy(); }, 60000));
    }

    // Only a bound against a fault: a busy machine can take more than a second for
    // the fake's first byte. Tests of a stalled service set a short one.
    testsupport::ScopedEnv stall_{"NIMBO_LOW_SPEED_TIME", "60"};
    FakeNimbo fake_;
    std::unique_ptr<testsupport::ScopedEnv> host_;
    std::unique_ptr<testsupport::ScopedEnv> ca_;
};

// ---- the progress box ---------------------------------------------------------

struct TransferCase {
    // One progress-box case: the command the transfer uses, the fake's script for it, how many
    // requests it makes, and the expected signal flag and label_6 text.
    const char* name;
    int mode;
    Kinds kinds;
    const char* cmd;
    const char* replies;  // script of cmd
    size_t calls;         // requests of cmd the transfer makes
    bool ok;
    const char* text;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class AccountSyncTransfer : public AccountSyncTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(AccountSyncTransfer, ShowsAndReports) {
    const TransferCase& c = GetParam();
    // Local files are written first so a backup has something to send.
    writeAllLocal();
    ASSERT_TRUE(fake_.script(c.cmd, c.replies));
    UserUploadDialog box;
    // upload_result carries the mode and the success flag, which are compared with the case after
    // exactly one emission.
    QSignalSpy results(&box, &UserUploadDialog::upload_result);
    runTransfer(box, c.mode, c.kinds);

    EXPECT_EQ(requestsOf(c.cmd).size(), c.calls);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0][0].toInt(), c.mode);
    EXPECT_EQ(results[0][1].toBool(), c.ok);
    EXPECT_EQ(child<QLabel>(&box, "label_6")->text(), QString::fromUtf8(c.text));
    EXPECT_FALSE(child<QLabel>(&box, "label_6")->isHidden());
    EXPECT_FALSE(child<QLabel>(&box, "label_5")->isHidden());
    // label_5 shows dh.png after success and ch.png after failure. label_3 is hidden, and the OK
    // button is enabled again in its coloured style.
    EXPECT_TRUE(child<QLabel>(&box, "label_5")->styleSheet().contains(c.ok ? "dh.png" : "ch.png"));
    EXPECT_TRUE(child<QLabel>(&box, "label_3")->isHidden());
    EXPECT_TRUE(child<QPushButton>(&box, "pushButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&box, "pushButton")->styleSheet().contains("rgb(25, 135, 246)"));
}

// Backup makes one 1010 request per kind, while restore makes a single 1009 request for all kinds,
// hence 3 and 2 calls against 1. In BackupAllStored a single scripted entry answers all three
// requests. In BackupFirstKindFails one refusal among three requests fails the whole transfer.
INSTANTIATE_TEST_SUITE_P(
    Sync, AccountSyncTransfer,
    ::testing::Values(TransferCase{"BackupAllStored",
                                   1,
                                   {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION},
                                   "1010",
                                   R"([{"kind": "store"}])",
                                   3,
                                   true,
                                   "账号同步成功"},
                      // The first kind fails; the other two are still sent.
                      TransferCase{
                          "BackupFirstKindFails",
                          1,
                          {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION},
                          "1010",
                          R"([{"kind": "reply", "code": "100500", "desc": "busy"}, {"kind": "store"}])",
                          3,
                          false,
                          "账号同步失败"},
                      TransferCase{"BackupLastKindRefused",
                                   1,
                                   {RES_USER_DICT, RES_USER_CONFIGURATION},
                                   "1010",
                                   R"([{"kind": "store"}, {"kind": "status500"}])",
                                   2,
                                   false,
                                   "账号同步失败"},
                      TransferCase{"RestoreStatusNot200",
                                   2,
                                   {RES_USER_DICT, RES_USER_CUSTOM},
                                   "1009",
                                   R"([{"kind": "status500"}])",
                                   1,
                                   false,
                                   "账号同步失败"},
                      TransferCase{"RestoreStored",
                                   2,
                                   {RES_USER_CONFIGURATION},
                                   "1009",
                                   R"([{"items": [{"type": "18", "content": "[common]\ninput_mode=2\n"}]}])",
                                   1,
                                   true,
                                   "账号同步成功"}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

TEST_F(AccountSyncTest, BackupSendsEachKindAloneInOrder) {
    // Each 1010 request carries one kind in sortidlist, in the order given: 2, 4, 18.
    writeAllLocal();
    UserUploadDialog box;
    runTransfer(box, 1, {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION});
    std::vector<Json::Value> sent = requestsOf("1010");
    ASSERT_EQ(sent.size(), 3u);
    const char* expected[] = {"2", "4", "18"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i]["param"]["sortidlist"].asString(), expected[i]);
}

// Refused, or answered with a link to a file that is not there (404): the box
// says the restore failed, and the user's file is as it was.
TEST_F(AccountSyncTest, FailedRestoreLeavesLocalFiles) {
    // Runs two plans in turn: a refused 1009, and a 1009 whose item points to a missing file.
    // Before each plan, the local files are rewritten and inputmethod.ini's content is kept for
    // comparison.
    for (const char* plan :
         {R"([{"kind": "status500"}])", R"([{"items": [{"type": "18", "missing": true}]}])"}) {
        writeAllLocal();
        const std::string before = testsupport::readFile(localPath(18));
        ASSERT_TRUE(fake_.script("1009", plan));
        UserUploadDialog box;
        QSignalSpy results(&box, &UserUploadDialog::upload_result);
        runTransfer(box, 2, {RES_USER_CONFIGURATION});
        EXPECT_EQ(child<QLabel>(&box, "label_6")->text(), "账号同步失败") << plan;
        ASSERT_EQ(results.size(), 1) << plan;
        EXPECT_FALSE(results.at(0).at(1).toBool()) << plan;
        EXPECT_EQ(testsupport::readFile(localPath(18)), before) << plan;
    }
}

// ---- the program closed during a transfer ----

struct CloseCase {
    // One way to close during a transfer: the mode and command, the fake's plan, and whether the
    // linked files are slowed.
    const char* name;
    int mode;
    const char* cmd;
    const char* plan;
    bool slowLine;  // the linked files come at 1 byte a second
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class AccountSyncClose : public AccountSyncTest, public ::testing::WithParamInterface<CloseCase> {};

// The window destroyed while the service holds a backup's answer, or while a
// restore's linked files crawl in: the transfer is given up, so the window
// goes at once (the library's limits are far beyond the test's, so a transfer
// not given up would hang it), and the restore writes none of the user's files.
TEST_P(AccountSyncClose, WindowGoesAndTheTransferIsGivenUp) {
    const CloseCase& c = GetParam();
    // With both limits at 9999 s, the library would not end the exchange by itself. A prompt
    // window.reset() therefore shows the transfer was given up.
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "9999");
    testsupport::ScopedEnv total("NIMBO_CALL_TIMEOUT", "9999");
    writeAllLocal();
    ASSERT_TRUE(fake_.script(c.cmd, c.plan));
    if (c.slowLine) ASSERT_TRUE(fake_.paceDictionaries(1, 1.0));
    auto window = std::make_unique<MainWindow>();
    // The window has written its defaults into the settings by now.
    std::vector<std::string> before;
    // The saved contents follow kind order 2, 4, 18, matching the comparison loop at the end.
    for (int kind : {2, 4, 18}) before.push_back(testsupport::readFile(localPath(kind)));
    Kinds kinds{RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
    UserUploadDialog& box = window->accountSync().dialog();
    ASSERT_TRUE(c.mode == 1 ? box.upload(kinds) : box.download(kinds));
    // The held backup is in flight once the fake holds one answer. The slow restore is in flight
    // once any request path starts with /udfile/.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!c.slowLine) return fake_.heldAnswers() == 1;
            for (const Json::Value& r : fake_.requests())
                if (r["path"].asString().rfind("/udfile/", 0) == 0) return true;
            return false;
        },
        30000));
    window.reset();
    // The shared AccountFlight must be free right after the window is gone, without any wait.
    EXPECT_FALSE(AccountFlight::instance().busy());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(testsupport::readFile(localPath(i == 0 ? 2 : i == 1 ? 4 : 18)), before[i]);
    // The held answer is released last so the fake is not left holding it; the slow restore holds
    // nothing.
    if (!c.slowLine) EXPECT_TRUE(fake_.releaseHeld());
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, AccountSyncClose,
    ::testing::Values(CloseCase{"HeldBackup", 1, "1010", R"([{"hold": true}, {"kind": "store"}])", false},
                      CloseCase{"SlowRestore", 2, "1009",
                                R"([{"items": [{"type": "2", "content": "ACCOUNT dict"},
                                    {"type": "4", "content": "ACCOUNT custom"},
                                    {"type": "18", "content": "[common]\ninput_mode=2\n"}]}])",
                                true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(AccountSyncTest, TimeOutShowsItsTextAndDropsTheLateResult) {
    // A 1 s stall limit lets the library give up the hanging request soon after the test's own
    // time-out.
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "1");
    writeAllLocal();
    ASSERT_TRUE(fake_.script("1010", R"([{"kind": "hang"}])"));
    UserUploadDialog box;
    QSignalSpy results(&box, &UserUploadDialog::upload_result);
    Kinds kinds{RES_USER_CONFIGURATION};
    box.upload(kinds);
    // The worker must be running before the time-out is forced by calling upload_timeout directly.
    ASSERT_TRUE(box.worker().isRunning());
    box.upload_timeout();

    // The box stops being busy and shows the time-out text and failure icon at once, before the
    // worker ends.
    EXPECT_FALSE(box.busy());
    EXPECT_EQ(child<QLabel>(&box, "label_6")->text(), "账号同步超时");
    EXPECT_TRUE(child<QLabel>(&box, "label_5")->styleSheet().contains("ch.png"));
    EXPECT_TRUE(child<QPushButton>(&box, "pushButton")->isEnabled());
    // The stalled exchange is given up by the library; its result, posted
    // before the worker ended, comes late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.worker().isFinished(); }, 60000));
    // Delivers the result the worker posted. The box must drop it, so no upload_result is emitted
    // and the text stays.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(results.size(), 0);
    EXPECT_EQ(child<QLabel>(&box, "label_6")->text(), "账号同步超时");
    EXPECT_TRUE(child<QLabel>(&box, "label_2")->isHidden());
    // "确定" closes with acceptance after a time-out too.
    onModal(
        [](QWidget* shown) { QTest::mouseClick(child<QPushButton>(shown, "pushButton"), Qt::LeftButton); });
    // exec() returning 1 means the dialog was accepted.
    EXPECT_EQ(box.exec(), 1);
}

// A transfer asked for while a timed-out one still holds the worker is
// refused, not queued; once the worker has returned a new one starts.
TEST_F(AccountSyncTest, TransferRefusedWhileATimedOutOneRuns) {
    writeAllLocal();
    // The first 1010 request hangs; the second gets the stored answer.
    ASSERT_TRUE(fake_.script("1010", R"([{"kind": "hang"}, {"kind": "store"}])"));
    UserUploadDialog box;
    QSignalSpy results(&box, &UserUploadDialog::upload_result);
    Kinds kinds{RES_USER_CONFIGURATION};
    {
        // Only the hanging transfer is given up soon after its data stops; the
        // next one keeps the fixture's limit, as a busy machine can keep the
        // fake from answering for seconds.
        testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "1");
        // Inside this scope the first upload starts and is timed out at once. A second upload is
        // then refused while the worker still holds AccountFlight.
        ASSERT_TRUE(box.upload(kinds));
        box.upload_timeout();
        EXPECT_FALSE(box.upload(kinds));
        EXPECT_FALSE(box.busy());
        EXPECT_EQ(child<QLabel>(&box, "label_6")->text(), "账号同步超时");
        // The scope is left only after AccountFlight is free, so the 1 s limit applies to the
        // hanging request alone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AccountFlight::instance().busy(); }, 60000));
    }
    // The timed-out transfer emitted nothing.
    EXPECT_EQ(results.size(), 0);

    // With the flight free, the same box starts again, and its request gets the stored answer.
    ASSERT_TRUE(box.upload(kinds));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.busy(); }, 60000));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(child<QLabel>(&box, "label_6")->text(), "账号同步成功");
    // The fake records the stalled request only once it lets it go: this is the second.
    EXPECT_EQ(requestsOf("1010").size(), 1u);
}

TEST(AccountSyncPictures, AnimationAndIconsAreCompiledIn) {
    // The box is built before the QMovie and QImage loads. The checked sizes are 84 by 84 for the
    // animation's first frame and 320 by 200 for the box.
    UserUploadDialog box;  // registers the pictures
    QMovie movie(":/res/logining.gif");
    ASSERT_TRUE(movie.isValid());
    EXPECT_GT(movie.frameCount(), 1);
    EXPECT_TRUE(movie.jumpToFrame(0));
    EXPECT_EQ(movie.currentImage().size(), QSize(84, 84));
    EXPECT_FALSE(QImage(":/res/dh.png").isNull());
    EXPECT_FALSE(QImage(":/res/ch.png").isNull());
    EXPECT_EQ(box.size(), QSize(320, 200));
    EXPECT_EQ(child<QLabel>(&box, "label")->text(), "用户词同步");
    EXPECT_EQ(child<QLabel>(&box, "label_3")->text(), "正在同步...");
}

// ---- the account page's confirmations -------------------------------------------

TEST(AccountSyncKinds, ChosenInServiceOrder) {
    struct {
        bool dict, custom, settings;
        Kinds kinds;
    } cases[] = {
        {false, false, false, {}},
        {true, true, true, {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION}},
        {false, true, true, {RES_USER_CUSTOM, RES_USER_CONFIGURATION}},
        {true, false, true, {RES_USER_DICT, RES_USER_CONFIGURATION}},
        {false, false, true, {RES_USER_CONFIGURATION}},
    };
    // Whatever flags are set, the kinds come out in the fixed order dict, custom, settings; no
    // flags give an empty list.
    for (const auto& c : cases) EXPECT_EQ(AccountSync::chosenKinds(c.dict, c.custom, c.settings), c.kinds);
}

// A stand-in for the account page: the six boxes and the two time labels.
class AccountSyncPage : public AccountSyncTest {
protected:
    // The six boxes and two labels are created under page_ by name. In the tests below,
    // checkBox_28 and checkBox_30 choose dict and settings for backup, while checkBox_16,
    // checkBox_18 and checkBox_21 choose dict, custom and settings for restore. Both labels start
    // as "无" so a changed one stands out.
    void SetUp() override {
        AccountSyncTest::SetUp();
        for (const char* name :
             {"checkBox_16", "checkBox_18", "checkBox_21", "checkBox_28", "checkBox_29", "checkBox_30"}) {
            auto* box = new QCheckBox(&page_);
            box->setObjectName(name);
        }
        for (const char* name : {"label_39", "label_40"}) {
            auto* label = new QLabel("无", &page_);
            label->setObjectName(name);
        }
        page_.show();
    }
    void tick(std::initializer_list<const char*> names) {
        for (const char* name : names) child<QCheckBox>(&page_, name)->setChecked(true);
    }

    QWidget page_;
    AppConfiguration config_;
    // Declared after page_ and config_, so both exist when sync_ is built with their addresses,
    // and sync_ is destroyed first.
    AccountSync sync_{&config_, &page_};
};

struct EmptyChoiceCase {
    const char* name;
    bool backup;
    const char* content;
};

void PrintTo(const EmptyChoiceCase& c, std::ostream* os) { *os << c.name; }

class AccountSyncEmptyChoice : public AccountSyncPage,
                               public ::testing::WithParamInterface<EmptyChoiceCase> {};

TEST_P(AccountSyncEmptyChoice, OnlyAsksForAKind) {
    Confirmation seen;
    // The confirmation is answered with its left button. With no kind chosen, the call still
    // returns false and nothing is sent.
    onModal([&](QWidget* sure) { answerConfirmation(sure, &seen, true); });
    EXPECT_FALSE(GetParam().backup ? sync_.backup(Kinds{}) : sync_.restore(Kinds{}));
    EXPECT_EQ(seen.title, "账户同步");
    EXPECT_EQ(seen.content, QString::fromUtf8(GetParam().content));
    EXPECT_EQ(seen.left, "确定");
    EXPECT_EQ(seen.right, "取消");
    EXPECT_FALSE(sync_.dialog().busy());
    EXPECT_TRUE(fake_.requests().empty()) << fake_.requests().toStyledString();
}

INSTANTIATE_TEST_SUITE_P(Sync, AccountSyncEmptyChoice,
                         ::testing::Values(EmptyChoiceCase{"Backup", true, "请选择您需要备份的用户数据"},
                                           EmptyChoiceCase{"Restore", false, "请选择您需要恢复的用户数据"}),
                         [](const ::testing::TestParamInfo<EmptyChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AccountSyncPage, DeclinedBackupSendsNothing) {
    tick({"checkBox_28"});
    Confirmation seen;
    onModal([&](QWidget* sure) { answerConfirmation(sure, &seen, false); });
    // Without arguments, backup() takes its kinds from the ticked boxes; declining leaves 1010
    // unsent.
    sync_.backup();
    EXPECT_EQ(seen.left, "确认备份");
    EXPECT_EQ(seen.right, "取消备份");
    EXPECT_EQ(seen.content,
              "您正在执行备份操作，备份后您的云<br>端数据将被本地覆盖，为避免数据丢<br>"
              "失，请确认是否继续？");
    EXPECT_TRUE(requestsOf("1010").empty());
}

TEST_F(AccountSyncPage, ConfirmedBackupSendsTheTickedKindsAndStampsTheTime) {
    writeAllLocal();
    // checkBox_16 is a restore box, so only checkBox_28 and checkBox_30 reach the backup, giving
    // kinds 2 and 18.
    tick({"checkBox_28", "checkBox_30", "checkBox_16"});
    Confirmation seen;
    QString outcome;
    onModal([&](QWidget* sure) {
        // The inner onModal is registered inside the confirmation's action, with the confirmation
        // as `previous`, so it waits for the progress box that opens after acceptance.
        onModal([&](QWidget* box) { closeWhenDone(box, &outcome); }, sure);
        answerConfirmation(sure, &seen, true);
    });
    EXPECT_TRUE(sync_.backup());
    EXPECT_EQ(outcome, "账号同步成功");
    std::vector<Json::Value> sent = requestsOf("1010");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["param"]["sortidlist"].asString(), "2");
    EXPECT_EQ(sent[1]["param"]["sortidlist"].asString(), "18");

    // A successful backup writes the upload stamp to the ini and shows it in label_40. The restore
    // label and the download stamp stay untouched.
    const QString stamp = readIni().value("user_info/upload_last_time");
    EXPECT_TRUE(QRegularExpression(kStampPattern).match(stamp).hasMatch()) << stamp.toStdString();
    EXPECT_EQ(child<QLabel>(&page_, "label_40")->text(), "最新备份: " + stamp);
    EXPECT_EQ(child<QLabel>(&page_, "label_39")->text(), "无");
    EXPECT_TRUE(readIni().value("user_info/download_last_time").isEmpty());
}

TEST_F(AccountSyncPage, FailedBackupKeepsTheLastStamp) {
    writeAllLocal();
    // A stamp preset in the configuration must survive the failed backup, and label_40 keeps its
    // initial text.
    config_.writeConfigurationByNode("user_info/upload_last_time", "2024-01-02 03:04:05");
    ASSERT_TRUE(
        fake_.script("1010", R"([{"kind": "reply", "code": "100500", "desc": "busy"}, {"kind": "store"}])"));
    tick({"checkBox_28", "checkBox_29"});
    QString outcome;
    onModal([&](QWidget* sure) {
        onModal([&](QWidget* box) { closeWhenDone(box, &outcome); }, sure);
        // Presses the left button directly, accepting without recording the texts.
        QTest::mouseClick(child<QPushButton>(sure, "pushButton_2"), Qt::LeftButton);
    });
    sync_.backup();
    EXPECT_EQ(outcome, "账号同步失败");
    EXPECT_EQ(readIni().value("user_info/upload_last_time"), "2024-01-02 03:04:05");
    EXPECT_EQ(child<QLabel>(&page_, "label_40")->text(), "无");
}

TEST_F(AccountSyncPage, ClosedRestoreReloadsThenAsksForResyncAndRefresh) {
    writeAllLocal();
    // The restored settings set input_mode to 2 and change upload_data_userdict. This lets the
    // test check both the order of signals and the reloaded configuration.
    ASSERT_TRUE(fake_.script(
        "1009",
        R"([{"items": [{"type": "18", "content": "[common]\ninput_mode=2\n[user_info]\nupload_data_userdict=false\n"}]}])"));
    tick({"checkBox_21"});
    QStringList order;
    // The resync handler records input_mode as it is at that moment. "resync:2" shows the
    // configuration was already reloaded when cloudDictsResyncRequested fired, before
    // settingsReloaded.
    QObject::connect(&sync_, &AccountSync::cloudDictsResyncRequested,
                     [&] { order << "resync:" + config_.m_configMap.value("common/input_mode").toString(); });
    QObject::connect(&sync_, &AccountSync::settingsReloaded, [&] { order << "refresh"; });
    Confirmation seen;
    QString outcome;
    onModal([&](QWidget* sure) {
        onModal([&](QWidget* box) { closeWhenDone(box, &outcome); }, sure);
        answerConfirmation(sure, &seen, true);
    });
    EXPECT_TRUE(sync_.restore());
    EXPECT_EQ(seen.left, "确认恢复");
    EXPECT_EQ(seen.right, "取消恢复");
    EXPECT_EQ(seen.content,
              "您正在执行恢复操作，恢复后您的本<br>地数据将被本地覆盖，为避免数据丢<br>"
              "失，请确认是否继续？");
    EXPECT_EQ(outcome, "账号同步成功");
    ASSERT_EQ(requestsOf("1009").size(), 1u);
    // Restoring settings alone sends one 1009 request with type "18".
    EXPECT_EQ(requestsOf("1009")[0]["param"]["type"].asString(), "18");
    EXPECT_EQ(order, QStringList({"resync:2", "refresh"}));
    EXPECT_EQ(config_.m_configMap.value("user_info/upload_data_userdict").toString(), "false");
    const QString stamp = readIni().value("user_info/download_last_time");
    EXPECT_TRUE(QRegularExpression(kStampPattern).match(stamp).hasMatch()) << stamp.toStdString();
    EXPECT_EQ(child<QLabel>(&page_, "label_39")->text(), "最新恢复: " + stamp);
}

// "确定" after a failed restore still reloads: some files may have been replaced.
TEST_F(AccountSyncPage, FailedRestoreStillReloadsWithoutAStamp) {
    writeAllLocal();
    ASSERT_TRUE(fake_.script("1009", R"([{"kind": "status500"}])"));
    tick({"checkBox_16", "checkBox_18"});
    int refreshes = 0;
    QObject::connect(&sync_, &AccountSync::settingsReloaded, [&] { ++refreshes; });
    QString outcome;
    onModal([&](QWidget* sure) {
        onModal([&](QWidget* box) { closeWhenDone(box, &outcome); }, sure);
        QTest::mouseClick(child<QPushButton>(sure, "pushButton_2"), Qt::LeftButton);
    });
    sync_.restore();
    EXPECT_EQ(outcome, "账号同步失败");
    EXPECT_EQ(refreshes, 1);
    // The two restore kinds travel in one 1009 request as the comma-joined type "2,4".
    EXPECT_EQ(requestsOf("1009")[0]["param"]["type"].asString(), "2,4");
    // The failure writes no download stamp, although settingsReloaded still fired once.
    EXPECT_TRUE(readIni().value("user_info/download_last_time").isEmpty());
}

// The settings window's account page asks its own sync: each button opens the
// account confirmation; declined, nothing reaches the service.
TEST_F(AccountSyncTest, WindowButtonsAskTheirConfirmation) {
    MainWindow window;
    // Building the window asks the dictionary catalogue (answered off the GUI
    // thread); the buttons add nothing.
    ASSERT_TRUE(QTest::qWaitFor([] { return OnlineCalls::process()->pending() == 0; }, 60000));
    // Taken after the pending calls drain, so the snapshot already includes whatever building the
    // window sent.
    const Json::Value atStart = fake_.requests();
    for (bool backup : {true, false}) {
        Confirmation seen;
        onModal([&](QWidget* sure) { answerConfirmation(sure, &seen, false); });
        if (backup) {
            // Emitting the page's request signals drives the window's own AccountSync; each
            // confirmation is declined.
            emit window.accountPage()->backupRequested();
        } else {
            emit window.accountPage()->restoreRequested();
        }
        EXPECT_EQ(seen.title, "账户同步") << backup;
        EXPECT_FALSE(window.accountSync().dialog().busy());
    }
    // The whole request list must equal the snapshot, so any new request fails the test, not only
    // 1009 or 1010.
    EXPECT_EQ(fake_.requests(), atStart) << fake_.requests().toStyledString();
}

}  // namespace
