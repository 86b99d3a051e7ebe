// The registration and password-recovery dialogs against the fake online
// service: the form's checks, the code request and its countdown, the code
// check, the operation with its time limit, the result pages, and closing
// while a worker is out. Each test runs in its own process with its own HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "accountflight.h"
#include "accountformdialog.h"
#include "lookforpwddialog.h"
#include "nimbo_api.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "prefcenterresources.h"
#include "userregdialog.h"

namespace {

// Both numbers pass the phone validator. Password recovery seeds an account for each of them. The
// second number is used as a phone that was never sent a code.
const char kPhone[] = "13812345678";
const char kOtherPhone[] = "13912345678";

// One parameter of the suite: which dialog is tested, the service command of its operation, and
// the texts it shows.
struct Kind {
    const char* name;
    bool registration;
    const char* operationCmd;  // the service command of the operation
    const char* button;
    const char* timedOut;
    const char* succeeded;
    const char* failed;
};

const Kind kRegister{"Register", true, "102", "注       册", "注册超时", "注册成功", "注册失败"};
// This lets gtest print the parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const Kind kLookfor{"Lookfor", false, "104", "确       定", "操作超时", "密码找回成功", "密码找回失败"};

// Records the addresses the desktop would have opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // The slot name matches the "open" passed to setUrlHandler, so QDesktopServices can call it by
    // name.
    void open(const QUrl& url) { opened.append(url); }
};

// The service library logs in once per process: each case runs in a process of its own.
class AccountDialogs : public NimboTestFixture, public ::testing::WithParamInterface<Kind> {
protected:
    AccountDialogs() : NimboTestFixture({"NIMBO_ACCOUNT_HOST"}, kTls) {}

    void SetUp() override {
        NimboTestFixture::SetUp();
        initPrefcenterResources();
        // Only password recovery needs existing accounts. Both get "old123", which the success
        // test later expects to stop working.
        if (!GetParam().registration) {
            ASSERT_TRUE(fake_.seedAccounts(R"([{"username": "13812345678", "password": "old123"},
                                               {"username": "13912345678", "password": "old123"}])"));
        }
        dialog_ = makeDialog();
        // The dialog is shown so that isVisible on its children reflects the dialog's own choice
        // of what to show.
        dialog_->show();
    }

    void TearDown() override {
        if (dialog_) {
            // The dialog is destroyed before the fixture's own teardown runs.
            dialog_.reset();
        }
        NimboTestFixture::TearDown();
    }

    std::unique_ptr<AccountFormDialog> makeDialog() {
        if (GetParam().registration) return std::make_unique<UserRegDialog>();
        return std::make_unique<LookforPwdDialog>();
    }

    template <class T>
    T* child(const char* name) {
        T* found = dialog_->findChild<T*>(name);
        // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value; a missing child fails the test and returns null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLabel* label(const char* name) { return child<QLabel>(name); }
    QLineEdit* field(const char* name) { return child<QLineEdit>(name); }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    // isVisible is true only when the widget and all its ancestors are shown.
    bool shown(const char* name) { return child<QWidget>(name)->isVisible(); }
    QString shownText(const char* name) {
        QLabel* l = label(name);
        // The "<hidden>" marker lets the case tables compare a hidden label and a shown text in
        // one string.
        return l->isVisible() ? l->text() : QString("<hidden>");
    }

    // Lets the workers finish and their queued results arrive.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->workersRunning(); }, 60000));
        QCoreApplication::processEvents();
        // The second round delivers events that were posted while the first round ran.
        QCoreApplication::processEvents();
    }

    int requestsOf(const char* cmd) {
        int n = 0;
        // Each request whose command matches adds one through the bool.
        for (const Json::Value& r : fake_.requests()) n += r["cmd"].asString() == cmd;
        return n;
    }

    // Asks for a code for `phone`; returns the code the fake sent (empty if none).
    std::string requestCode(const char* phone) {
        field("lineEdit")->setText(phone);
        button("pushButton_2")->click();
        settle();
        std::string code;
        for (const Json::Value& r : fake_.requests())
            if (r["cmd"].asString() == "105") code = r["issued_code"].asString();
        return code;
    }

    void fill(const char* phone, const std::string& code, const char* password, const char* confirmation) {
        field("lineEdit")->setText(phone);
        field("lineEdit_2")->setText(QString::fromStdString(code));
        field("lineEdit_3")->setText(password);
        field("lineEdit_4")->setText(confirmation);
        // Only registration has the agreement box; the recovery dialog has none.
        if (GetParam().registration) child<QCheckBox>("checkBox")->setChecked(true);
    }

    // Destroys the dialog while its held answer is released from another
    // thread: the destructor must wait for the worker the answer frees.
    std::unique_ptr<AccountFormDialog> dialog_;
};

TEST_P(AccountDialogs, FormAtStart) {
    // Returns at once when testsupport reports that the case already ran in a process of its own.
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const Kind& kind = GetParam();
    EXPECT_EQ(dialog_->size(), QSize(420, 330));
    EXPECT_EQ(dialog_->minimumSize(), QSize(420, 330));
    EXPECT_EQ(dialog_->maximumSize(), QSize(420, 330));
    EXPECT_EQ(dialog_->objectName(), kind.registration ? "UserRegDialog" : "LookforPwdDialog");
    EXPECT_EQ(label("label")->text(), QString::fromUtf8(kind.registration ? "注册账号" : "找回密码"));
    EXPECT_EQ(label("label_4")->text(), QString::fromUtf8(kind.registration ? "密码" : "新密码"));
    EXPECT_EQ(label("label_5")->text(), QString::fromUtf8("确认密码"));
    EXPECT_EQ(button("pushButton")->text(), QString::fromUtf8(kind.button));
    EXPECT_EQ(button("pushButton_2")->text(), QString::fromUtf8("获取验证码"));
    EXPECT_TRUE(shown("widget_main"));
    for (const char* hidden :
         {"widget_wait", "widget_succ", "widget_fail", "label_phone", "label_verify", "label_pwd"}) {
        EXPECT_FALSE(shown(hidden)) << hidden;
    }
    EXPECT_EQ(child<QWidget>("widget_main")->geometry(), QRect(9, 30, 401, 299));
    // The waiting page starts 28 pixels above the dialog's top and is wider than the main page, so
    // it covers the whole form.
    EXPECT_EQ(child<QWidget>("widget_wait")->geometry(), QRect(0, -28, 421, 331));
    EXPECT_EQ(field("lineEdit")->maxLength(), 16);
    EXPECT_EQ(field("lineEdit_2")->maxLength(), 10);
    EXPECT_EQ(field("lineEdit_3")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(label("label_pass")->text().contains(QString::fromUtf8("密码由字母数字组合，并且不低于6位")));
    EXPECT_EQ(dialog_->findChild<QCheckBox*>("checkBox") != nullptr, kind.registration);
    EXPECT_EQ(dialog_->findChild<QLabel*>("label_pri") != nullptr, kind.registration);
    EXPECT_EQ(label("label_9")->text(), QString::fromUtf8(kind.succeeded));
    EXPECT_EQ(label("label_8")->text(), QString::fromUtf8(kind.failed));
}

TEST_P(AccountDialogs, ValidatorsKeepFieldsToTheirPatterns) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    QLineEdit* phone = field("lineEdit");
    // From "1a2x38123456789" the validator refuses a, x and the 2 after 1. The final 9 is refused
    // as a twelfth digit, which leaves eleven digits.
    QTest::keyClicks(phone, "1a2x38123456789");
    // "12" cannot begin a mobile number: the validator refuses the 2 and the letters.
    EXPECT_EQ(phone->text(), "13812345678");
    QLineEdit* password = field("lineEdit_3");
    // The underscore, the space and the "!" are refused; only letters and digits remain.
    QTest::keyClicks(password, "ab_c 1!2");
    EXPECT_EQ(password->text(), "abc12");
}

// One row of the table: the form's inputs and the text each error label should show, with
// "<hidden>" where the label stays hidden.
struct CheckCase {
    const char* phone;
    const char* code;
    const char* password;
    const char* confirmation;
    bool agree;
    const char* phoneError;
    const char* codeError;
    const char* passwordError;
    bool agreementError;
};

// The checks that end before any service call: nothing reaches the fake.
TEST_P(AccountDialogs, FormChecksAskNoService) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const CheckCase cases[] = {
        {"", "", "abc123", "abc123", true, "手机号不能为空", "验证码不能为空", "<hidden>", false},
        {"1381234567", "1", "abc123", "abc123", true, "手机号格式不正确", "<hidden>", "<hidden>", false},
        {kPhone, "1", "abc123", "", true, "<hidden>", "<hidden>", "密码不能为空", false},
        {kPhone, "1", "abc123", "abc124", true, "<hidden>", "<hidden>", "两次密码输入不一致", false},
        {kPhone, "1", "123456", "123456", true, "<hidden>", "<hidden>", "密码不符合规范", false},
        {kPhone, "1", "abcdef", "abcdef", true, "<hidden>", "<hidden>", "密码不符合规范", false},
        {kPhone, "1", "abc12", "abc12", true, "<hidden>", "<hidden>", "密码不符合规范", false},
        {kPhone, "1", "abc123", "abc123", false, "<hidden>", "<hidden>", "<hidden>", true},
        // Valid, but no code was ever requested.
        {kPhone, "1", "abc123", "abc123", true, "<hidden>", "验证码有误", "<hidden>", false},
    };
    const bool registration = GetParam().registration;
    for (const CheckCase& c : cases) {
        // Rows that test the agreement are skipped for recovery, which has no check box.
        if (!registration && !c.agree) continue;
        SCOPED_TRACE(std::string(c.phone) + "/" + c.code + "/" + c.password + "/" + c.confirmation);
        fill(c.phone, c.code, c.password, c.confirmation);
        // fill ticks the box; this line then sets the row's own value.
        if (registration) child<QCheckBox>("checkBox")->setChecked(c.agree);
        button("pushButton")->click();
        EXPECT_EQ(shownText("label_phone"), QString::fromUtf8(c.phoneError));
        EXPECT_EQ(shownText("label_verify"), QString::fromUtf8(c.codeError));
        EXPECT_EQ(shownText("label_pwd"), QString::fromUtf8(c.passwordError));
        if (registration) {
            EXPECT_EQ(label("label_pri")->isVisible(), c.agreementError);
            if (c.agreementError) {
                EXPECT_EQ(label("label_pri")->text(), QString::fromUtf8("请勾选接受用户协议与隐私政策"));
            }
        }
        EXPECT_FALSE(shown("widget_wait"));
    }
    // Even the last row, whose code error is shown, never reached the service.
    EXPECT_EQ(fake_.requests().size(), 0u);
}

TEST_P(AccountDialogs, CodeForAnotherPhoneIsNotChecked) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    ASSERT_FALSE(requestCode(kPhone).empty());
    fill(kOtherPhone, "424242", "abc123", "abc123");
    button("pushButton")->click();
    EXPECT_EQ(shownText("label_verify"), QString::fromUtf8("验证码有误"));
    // Command 106 is the code check. Zero requests show that the code sent to kPhone is refused
    // for kOtherPhone without asking the service.
    EXPECT_EQ(requestsOf("106"), 0);
    EXPECT_EQ(requestsOf(GetParam().operationCmd), 0);
}

TEST_P(AccountDialogs, WrongCodeStopsBeforeTheOperation) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    ASSERT_FALSE(requestCode(kPhone).empty());
    fill(kPhone, "000000", "abc123", "abc123");
    button("pushButton")->click();
    settle();
    EXPECT_EQ(shownText("label_verify"), QString::fromUtf8("验证码有误"));
    // The code was wrong, so the service was asked once to check it, and no operation request
    // followed.
    EXPECT_EQ(requestsOf("106"), 1);
    EXPECT_EQ(requestsOf(GetParam().operationCmd), 0);
    EXPECT_FALSE(shown("widget_wait"));
}

// A download crawling on another thread holds up neither the code request nor
// the code check: the form answers at once. (The limits are failure bounds; the
// download alone would take minutes.)
TEST_P(AccountDialogs, FormAnswersWhileADownloadCrawls) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    testsupport::ScopedEnv minSpeed("NIMBO_DOWNLOAD_MIN_SPEED", "1");
    // The fake serves the dictionary slowly, so the download is still running while the form is
    // used.
    ASSERT_TRUE(fake_.paceDictionaries(1, 1.0));
    std::atomic<bool> cancel{false};
    std::string data;
    std::thread download([&] {
        NimboApi::downloadResourceByUrl("http://" + fake_.httpHost() + "/dict/567.zip", data, cancel);
    });
    // The test waits until the fake has seen the download's request, so the download is really in
    // flight before the form is used.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Json::Value& r : fake_.requests())
                if (r["path"].asString() == "/dict/567.zip") return true;
            return false;
        },
        30000));

    field("lineEdit")->setText(kPhone);
    button("pushButton_2")->click();
    // These 10-second limits are far below the download's time, so passing them shows that the
    // form does not wait behind it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog_->workersRunning(); }, 10000));
    fill(kPhone, "000000", "abc123", "abc123");
    button("pushButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog_->workersRunning(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownText("label_verify"), QString::fromUtf8("验证码有误"));
    EXPECT_EQ(requestsOf("106"), 1);

    // The library watches cancel; a cancelled download leaves data empty.
    cancel = true;
    download.join();
    EXPECT_TRUE(data.empty());
}

struct CodeReplyCase {
    bool registration;
    const char* reply;
    const char* phoneError;  // nullptr: counts as sent, the countdown runs
};

TEST_P(AccountDialogs, CodeRequestResults) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const CodeReplyCase cases[] = {
        {true, R"({"kind": "reply", "code": "100002", "desc": "x"})", "此手机号已注册过"},
        {true, R"({"kind": "status500"})", "当前网络不可用"},
        {true, R"({"kind": "reply", "code": "6", "desc": "x"})", nullptr},
        {true, R"({"kind": "garbage"})", nullptr},
        {true, R"({"kind": "reply", "code": "000000", "desc": "x", "sequenceNo": "S1"})", nullptr},
        {false, R"({"kind": "reply", "code": "6", "desc": "x"})", "此手机号未注册过"},
        {false, R"({"kind": "status500"})", "当前网络不可用"},
        {false, R"({"kind": "reply", "code": "100002", "desc": "x"})", nullptr},
    };
    for (const CodeReplyCase& c : cases) {
        if (c.registration != GetParam().registration) continue;
        SCOPED_TRACE(c.reply);
        // Each row gets a fresh dialog, so a countdown left over from the last row does not
        // disable the button.
        dialog_ = makeDialog();
        dialog_->show();
        ASSERT_TRUE(fake_.script("105", std::string("[") + c.reply + "]"));
        const int before = requestsOf("105");
        requestCode(kPhone);
        EXPECT_EQ(requestsOf("105"), before + 1);
        if (c.phoneError) {
            EXPECT_EQ(shownText("label_phone"), QString::fromUtf8(c.phoneError));
            EXPECT_TRUE(button("pushButton_2")->isEnabled());
            // The button works again at once.
            button("pushButton_2")->click();
            settle();
            EXPECT_EQ(requestsOf("105"), before + 2);
        } else {
            EXPECT_FALSE(shown("label_phone"));
            EXPECT_FALSE(button("pushButton_2")->isEnabled());
            // Before the first tick the countdown has disabled the button but not yet changed its
            // text.
            EXPECT_EQ(button("pushButton_2")->text(), QString::fromUtf8("获取验证码"));
        }
    }
}

TEST_P(AccountDialogs, CountdownTicks) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    ASSERT_FALSE(requestCode(kPhone).empty());
    QPushButton* code = button("pushButton_2");
    EXPECT_FALSE(code->isEnabled());
    for (int tick = 1; tick <= 60; ++tick) {
        // Tick t shows 61 - t seconds: tick 1 shows 60s and tick 60 shows 1s. The 61st call
        // restores the button.
        dialog_->verify_display();
        ASSERT_EQ(code->text(), QString::fromUtf8("重新发送(%1s)").arg(61 - tick)) << tick;
        ASSERT_FALSE(code->isEnabled());
    }
    dialog_->verify_display();
    EXPECT_EQ(code->text(), QString::fromUtf8("获取验证码"));
    EXPECT_TRUE(code->isEnabled());

    // The timer drives the same ticks, here shortened, and stops after the last.
    dialog_->setTimings(60000, 1);
    requestCode(kPhone);
    EXPECT_FALSE(code->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return code->isEnabled(); }, 30000));
    EXPECT_EQ(code->text(), QString::fromUtf8("获取验证码"));
    // With 1 ms ticks, a timer still running would have changed the text again within these 20 ms.
    QTest::qWait(20);
    EXPECT_EQ(code->text(), QString::fromUtf8("获取验证码"));
}

TEST_P(AccountDialogs, SuccessPageAcceptsAndThePasswordLogsIn) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const std::string code = requestCode(kPhone);
    ASSERT_FALSE(code.empty());
    // Held, so the waiting form can be seen.
    ASSERT_TRUE(fake_.script(GetParam().operationCmd, R"([{"hold": true}])"));
    fill(kPhone, code, "new123", "new123");
    button("pushButton")->click();
    // One held answer shows that the operation request has reached the service.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.heldAnswers() == 1; }, 30000));
    if (GetParam().registration) {
        EXPECT_EQ(button("pushButton")->text(), QString::fromUtf8("注册中"));
    }
    EXPECT_TRUE(shown("widget_wait"));
    ASSERT_TRUE(fake_.releaseHeld());
    settle();
    EXPECT_FALSE(shown("widget_main"));
    EXPECT_TRUE(shown("widget_succ"));
    EXPECT_FALSE(shown("widget_fail"));
    EXPECT_EQ(button("pushButton")->text(), QString::fromUtf8(GetParam().button));
    // The result is still 0 until the success page's button accepts the dialog.
    EXPECT_EQ(dialog_->result(), 0);
    button("pushButton_succ")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);

    std::string msg;
    // The real library login confirms the new password. For recovery, the old password must now
    // fail.
    EXPECT_EQ(NimboApi::accountLogin(kPhone, "new123", msg), 0) << msg;
    if (!GetParam().registration) {
        EXPECT_NE(NimboApi::accountLogin(kPhone, "old123", msg), 0);
    }
}

TEST_P(AccountDialogs, FailurePageAndItsReset) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const std::string code = requestCode(kPhone);
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(
        fake_.script(GetParam().operationCmd, R"([{"kind": "reply", "code": "100103", "desc": "no"}])"));
    fill(kPhone, code, "new123", "new123");
    button("pushButton")->click();
    settle();
    EXPECT_TRUE(shown("widget_fail"));
    EXPECT_FALSE(shown("widget_main"));
    EXPECT_FALSE(shown("widget_succ"));

    // The failure page's button returns to an emptied form.
    button("pushButton_fail")->click();
    EXPECT_TRUE(shown("widget_main"));
    EXPECT_FALSE(shown("widget_fail"));
    for (const char* name : {"lineEdit", "lineEdit_2", "lineEdit_3", "lineEdit_4"}) {
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;
    }
    for (const char* name : {"label_phone", "label_verify", "label_pwd", "widget_wait"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    // The result cut the countdown short: the code button is usable again.
    EXPECT_EQ(button("pushButton_2")->text(), QString::fromUtf8("获取验证码"));
    EXPECT_TRUE(button("pushButton_2")->isEnabled());
    if (GetParam().registration) {
        EXPECT_TRUE(child<QCheckBox>("checkBox")->isChecked());
    }
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_P(AccountDialogs, TimeOutDropsTheLateResult) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const std::string code = requestCode(kPhone);
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(fake_.script(GetParam().operationCmd, R"([{"hold": true}])"));
    // The 50 ms limit passes while the fake holds the answer.
    dialog_->setTimings(50, 1000);
    fill(kPhone, code, "new123", "new123");
    button("pushButton")->click();
    // The time-out message replaces the confirmation title in label_5, so the test waits for that
    // text to change.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label("label_5")->text() != QString::fromUtf8("确认密码"); }, 30000));
    EXPECT_EQ(label("label_5")->text(), QString::fromUtf8(GetParam().timedOut));
    EXPECT_TRUE(shown("label_5"));
    EXPECT_FALSE(shown("widget_wait"));
    EXPECT_EQ(button("pushButton")->text(), QString::fromUtf8(GetParam().button));
    // The timed-out worker is still out, waiting on the held answer.
    EXPECT_TRUE(dialog_->workersRunning());
    // A new attempt needs a new code: the countdown does not stay frozen.
    EXPECT_EQ(button("pushButton_2")->text(), QString::fromUtf8("获取验证码"));
    EXPECT_TRUE(button("pushButton_2")->isEnabled());

    ASSERT_TRUE(fake_.releaseHeld());
    settle();
    // The service did it, but the form does not say so any more.
    EXPECT_TRUE(shown("widget_main"));
    EXPECT_FALSE(shown("widget_succ"));
    EXPECT_FALSE(shown("widget_fail"));
    EXPECT_EQ(label("label_5")->text(), QString::fromUtf8(GetParam().timedOut));
}

// Nothing waits behind an attempt that ran out of time: until its worker has
// returned the button is disabled and a click starts nothing.
TEST_P(AccountDialogs, NewAttemptRefusedWhileTheTimedOutWorkerRuns) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const std::string code = requestCode(kPhone);
    ASSERT_FALSE(code.empty());
    // The code check is scripted to pass so the operation is reached. The operation's first reply
    // is held, and a second reply, a failure, would show whether another attempt was made.
    ASSERT_TRUE(fake_.script("106", R"([{"kind": "reply", "code": "000000", "desc": "ok"}])"));
    ASSERT_TRUE(fake_.script(GetParam().operationCmd,
                             R"([{"kind": "reply", "code": "000000", "desc": "ok", "hold": true},
                                 {"kind": "reply", "code": "100103", "desc": "no"}])"));
    dialog_->setTimings(50, 1000);
    fill(kPhone, code, "new123", "new123");
    button("pushButton")->click();
    // A held answer together with a hidden waiting page means the attempt timed out while its
    // worker still runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.heldAnswers() == 1 && !shown("widget_wait"); }, 30000));
    ASSERT_TRUE(dialog_->workersRunning());
    EXPECT_FALSE(button("pushButton")->isEnabled());

    dialog_->setTimings(60000, 1000);
    // The slot is called directly, past the disabled button, to show that it starts nothing on its
    // own.
    dialog_->on_pushButton_clicked();
    EXPECT_FALSE(shown("widget_wait"));
    ASSERT_TRUE(fake_.releaseHeld());
    settle();
    EXPECT_TRUE(button("pushButton")->isEnabled());
    // The first attempt's success was dropped, and no second one was made.
    EXPECT_TRUE(shown("widget_main"));
    EXPECT_FALSE(shown("widget_succ"));
    EXPECT_FALSE(shown("widget_fail"));
    // Only the first attempt's request reached the service.
    EXPECT_EQ(requestsOf(GetParam().operationCmd), 1);
}

// Destroying the dialog while a code request is out gives the request up: the
// dialog goes while the service still holds its answer. The library's limits
// are far beyond the test's, so a request not given up would hang the test.
TEST_P(AccountDialogs, ClosingWhileACodeRequestRunsGivesItUp) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    // Both library limits are set far beyond the test's waits, so the call is not ended by the
    // library itself.
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "9999");
    testsupport::ScopedEnv total("NIMBO_CALL_TIMEOUT", "9999");
    ASSERT_TRUE(fake_.script("105", R"([{"hold": true}])"));
    field("lineEdit")->setText(kPhone);
    button("pushButton_2")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.heldAnswers() == 1; }, 30000));
    ASSERT_TRUE(dialog_->workersRunning());
    dialog_->reject();
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    // reset must return while the fake still holds the answer; a dialog that waited for its worker
    // would hang here.
    dialog_.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(fake_.heldAnswers(), 1);
    // Releasing the held answer lets the fake's pending call finish.
    ASSERT_TRUE(fake_.releaseHeld());
}

// The same for the registration or password change itself: closing the form
// returns while the service still holds the answer, so the window behind it
// keeps answering.
TEST_P(AccountDialogs, ClosingWhileTheOperationRunsGivesItUp) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", "9999");
    testsupport::ScopedEnv total("NIMBO_CALL_TIMEOUT", "9999");
    const std::string code = requestCode(kPhone);
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(fake_.script(GetParam().operationCmd, R"([{"hold": true}])"));
    fill(kPhone, code, "new123", "new123");
    button("pushButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.heldAnswers() == 1; }, 30000));
    dialog_->reject();
    dialog_.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(fake_.heldAnswers(), 1);
    // Closing the form also leaves AccountFlight idle.
    EXPECT_FALSE(AccountFlight::instance().busy());
    ASSERT_TRUE(fake_.releaseHeld());
}

TEST_P(AccountDialogs, AgreementLinksOpenThroughTheDesktop) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    if (!GetParam().registration) {
        EXPECT_EQ(dialog_->findChild<QLabel*>("label_6"), nullptr) << "no agreement in password recovery";
        return;
    }
    UrlRecorder recorder;
    // https links go to the recorder instead of the desktop.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QLabel* sentence = label("label_6");
    EXPECT_TRUE(sentence->text().contains(QString::fromUtf8("用户协议")));
    const QString agreement("https://www.kestime.invalid/linux/help/agreement.html");
    const QString privacy("https://www.kestime.invalid/linux/help/private.html");
    EXPECT_TRUE(sentence->text().contains(agreement));
    // Emitting linkActivated stands for clicking each link in the label.
    emit sentence->linkActivated(agreement);
    emit sentence->linkActivated(privacy);
    // The handler is removed before the recorder goes out of scope.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0].toString(), agreement);
    EXPECT_EQ(recorder.opened[1].toString(), privacy);
}

// The two instances are named Register and Lookfor after Kind::name.
INSTANTIATE_TEST_SUITE_P(Dialogs, AccountDialogs, ::testing::Values(kRegister, kLookfor),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#include "account_dialogs_test.moc"
