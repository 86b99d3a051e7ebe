// One account operation at a time: while login, logout, backup, restore,
// registration or password recovery waits for the fake service's held
// answer, every way of starting any of the six is refused (nothing queued),
// the account page shows the running operation with its buttons disabled,
// and once the answer is let go exactly the running operation's call has
// reached the service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "accountflight.h"
#include "accountpage.h"
#include "fake_nimbo.h"
#include "gui_test_support.h"
#include "lookforpwddialog.h"
#include "mainwindow.h"
#include "test_support.h"
#include "userlogindialog.h"
#include "userregdialog.h"

namespace {

// kPhone and kPassword match the single account seeded in SetUp. kNewPhone is not seeded, so
// registration uses it, while recovery uses kPhone.
const char kPhone[] = "13800138000";
const char kNewPhone[] = "13912345678";
const char kPassword[] = "Secret4711";

// Builds paths in the private home's config directory. SetUp writes the two local files there, and
// the test reads them back at the end.
std::string tavrin(const char* name) { return guitest::privateHome() + "/.config/tavrin/" + name; }

// Each row names one operation: the test holds the answer to cmd, tries every start, releases the
// answer, then compares call counts and the two local files. dictAfter also decides
// usercustom.bin: a value starting with LOCAL means both files stay local, and any other value
// means both hold the account copies.
struct FlightCase {
    const char* name;
    AccountFlight::Operation op;
    const char* cmd;        // the service command the operation waits on
    const char* followCmd;  // a call the same operation makes after it, or nullptr
    bool loggedIn;          // logged in through the window first
    const char* dictAfter;  // "userdict.bin" once everything ended
};

// Lets gtest show a failing parameter by its name rather than as raw bytes.
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class AccountFlightTest : public testing::TestWithParam<FlightCase> {
protected:
    // The local files are written and the fake is seeded before MainWindow is built. The
    // environment entries carry the fake's host and certificate, so they can only be made after
    // start() succeeds.
    void SetUp() override {
        for (const char* dir : {"/.config/tavrin", "/.cache/tavrin/ime"})
            QDir().mkpath(QDir::homePath() + dir);
        testsupport::writeFile(tavrin("userdict.bin"), "LOCAL dict");
        testsupport::writeFile(tavrin("usercustom.bin"), "LOCAL custom");
        ASSERT_TRUE(fake_.start()) << fake_.error();
        for (const char* name : {"NIMBO_ACCOUNT_HOST", "NIMBO_RESOURCE_HOST"})
            env_.push_back(std::make_unique<testsupport::ScopedEnv>(name, fake_.httpsHost().c_str()));
        env_.push_back(std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str()));
        // Seeds one account, kPhone with kPassword. logIn and the Login and Recover cases rely on
        // it.
        ASSERT_TRUE(fake_.seedAccounts(std::string("[{\"username\": \"") + kPhone + "\", \"password\": \"" +
                                       kPassword + "\", \"nickname\": \"A\"}]"));
        // Every 1009 answer carries account versions of both files. Login, which follows 101 with
        // 1009, and Restore therefore replace the local files with the ACCOUNT contents.
        ASSERT_TRUE(fake_.script("1009", R"([{"items": [{"type": "2", "content": "ACCOUNT dict"},
            {"type": "4", "content": "ACCOUNT custom"}]}])"));
        window_ = std::make_unique<MainWindow>();
        // The two hooks only count calls and return 0. tryEveryStart expects the count to stay 0,
        // showing that the login dialog's register and recovery buttons opened nothing while an
        // operation ran.
        login().setRegisterDialog([this] { return ++hooksRun_, 0; });
        login().setLookforDialog([this] { return ++hooksRun_, 0; });
    }
    void TearDown() override {
        // A held answer is released first so the running operation can end; without this, the idle
        // wait would run its full 60 s and the window would be destroyed mid-call. The form goes
        // before the window, and the fake's rule violations are checked only after both are gone.
        fake_.releaseHeld();
        EXPECT_TRUE(QTest::qWaitFor([] { return !AccountFlight::instance().busy(); }, 60000));
        form_.reset();
        window_.reset();
        Json::Value violations = fake_.violations();
        EXPECT_EQ(violations.size(), 0u) << violations.toStyledString();
    }

    UserLoginDialog& login() { return window_->loginDialog(); }
    AccountPage& page() { return *window_->accountPage(); }
    QPushButton* pageButton(const char* name) { return page().findChild<QPushButton*>(name); }

    void fillLogin() {
        login().findChild<QLineEdit*>("lineEdit")->setText(kPhone);
        login().findChild<QLineEdit*>("lineEdit_2")->setText(kPassword);
    }
    bool idle() {
        // Polls AccountFlight for up to 60 s; false means an operation never ended.
        return QTest::qWaitFor([] { return !AccountFlight::instance().busy(); }, 60000);
    }
    void logIn() {
        // Used only for rows with loggedIn set. It makes the 101 and 1009 calls that later sit in
        // the `before` snapshot, and label_36's text proves the page took the logged-in state.
        fillLogin();
        login().on_pushButton_clicked();
        ASSERT_TRUE(idle());
        ASSERT_EQ(page().findChild<QLabel*>("label_36")->text(), QString("已登录"));
    }
    // The account and user-data calls (the window also asks the catalogue).
    std::map<std::string, int> callsPerCommand() {
        // Only these commands are counted, so extra requests from the window cannot change the
        // comparison.
        static const std::set<std::string> account{"101", "102", "103", "104", "105", "106", "1009", "1010"};
        std::map<std::string, int> calls;
        for (const Json::Value& r : fake_.requests())
            if (account.count(r["cmd"].asString())) ++calls[r["cmd"].asString()];
        return calls;
    }

    // Registration or recovery as far as its operation: a code, its check, the button.
    void startForm(bool registration) {
        // Requests a code with pushButton_2 and waits for the form's workers. It then fills the
        // form and presses pushButton, the click that starts Register or Recover.
        if (registration) {
            form_ = std::make_unique<UserRegDialog>();
        } else {
            form_ = std::make_unique<LookforPwdDialog>();
        }
        form_->show();
        const char* phone = registration ? kNewPhone : kPhone;
        form_->findChild<QLineEdit*>("lineEdit")->setText(phone);
        form_->findChild<QPushButton*>("pushButton_2")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->workersRunning(); }, 60000));
        std::string code;
        // Keeps the issued_code of the last 105 request the fake recorded. An empty code means no
        // code request got through, and the test stops here.
        for (const Json::Value& r : fake_.requests())
            if (r["cmd"].asString() == "105") code = r["issued_code"].asString();
        ASSERT_FALSE(code.empty());
        form_->findChild<QLineEdit*>("lineEdit_2")->setText(QString::fromStdString(code));
        // "new123" mixes letters and digits and has six characters, a length the form-rules cases
        // accept.
        form_->findChild<QLineEdit*>("lineEdit_3")->setText("new123");
        form_->findChild<QLineEdit*>("lineEdit_4")->setText("new123");
        if (registration) form_->findChild<QCheckBox*>("checkBox")->setChecked(true);
        form_->findChild<QPushButton*>("pushButton")->click();
    }

    void start(AccountFlight::Operation op) {
        // A single kind, so Backup and Restore each make one call.
        std::vector<ZqAccountResourceType> kinds{RES_USER_DICT};
        switch (op) {
            case AccountFlight::Login:
                fillLogin();
                login().on_pushButton_clicked();
                break;
            case AccountFlight::Logout:
                login().logout();
                break;
            case AccountFlight::Backup:
                window_->accountSync().dialog().upload(kinds);
                break;
            case AccountFlight::Restore:
                window_->accountSync().dialog().download(kinds);
                break;
            case AccountFlight::Register:
                startForm(true);
                break;
            case AccountFlight::Recover:
                startForm(false);
                break;
            // None starts nothing; no row in kFlights uses it.
            case AccountFlight::None:
                break;
        }
    }

    // Whether `act` opened a modal dialog (closed again at once).
    static bool opensModal(const std::function<void()>& act) {
        // The zero-delay timer is queued before act runs. If act opens a modal with its own event
        // loop, the timer fires inside that loop and rejects the modal so act can return. If act
        // opens nothing, processEvents runs the timer afterwards, finds no modal and leaves opened
        // false.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                modal->reject();
            }
        });
        act();
        QCoreApplication::processEvents();
        return opened;
    }

    // Every way the program offers to start each of the six operations.
    void tryEveryStart() {
        // Each start is tried once in this order. The calls returning bool must return false; the
        // others must open no modal and leave no trace in the call counts compared later.
        std::vector<ZqAccountResourceType> kinds{RES_USER_DICT};
        fillLogin();
        login().on_pushButton_clicked();
        EXPECT_FALSE(login().logout());
        EXPECT_FALSE(window_->accountSync().dialog().upload(kinds));
        EXPECT_FALSE(window_->accountSync().dialog().download(kinds));
        // No confirmation asked for what cannot start.
        EXPECT_FALSE(opensModal([&] { window_->accountSync().backup(kinds); }));
        EXPECT_FALSE(opensModal([&] { window_->accountSync().restore(kinds); }));
        login().on_pushButton_2_clicked();
        login().on_pushButton_3_clicked();
        EXPECT_EQ(hooksRun_, 0);
        // The page's own button: neither the login dialog nor the logout confirmation opens.
        EXPECT_FALSE(opensModal([&] { page().on_pushButton_11_clicked(); }));
        // For Register and Recover the form still exists, so its submit button is pressed a second
        // time; a second call would show in callsPerCommand.
        if (form_) form_->findChild<QPushButton*>("pushButton")->click();
    }

    FakeNimbo fake_;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    // Held answers outlast the default stall limit.
    testsupport::ScopedEnv patience_{"NIMBO_LOW_SPEED_TIME", "60"};
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AccountFormDialog> form_;
    int hooksRun_ = 0;
};

TEST_P(AccountFlightTest, OthersRefusedWhileOneRuns) {
    const FlightCase& c = GetParam();
    if (c.loggedIn) logIn();
    // Only the first answer to cmd is held; any later request of the same command gets the empty
    // answer.
    ASSERT_TRUE(fake_.script(c.cmd, R"([{"hold": true}, {}])"));
    start(c.op);
    // Once an answer is held, the operation's call has reached the fake, so `before` is taken
    // while the operation is still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.heldAnswers() == 1; }, 30000));
    EXPECT_EQ(AccountFlight::instance().current(), c.op);
    const std::map<std::string, int> before = callsPerCommand();

    // The page shows what runs, and starts nothing.
    QLabel* busy = page().findChild<QLabel*>("label_busy");
    EXPECT_FALSE(busy->isHidden());
    EXPECT_EQ(busy->text(), AccountFlight::busyText(c.op));
    for (const char* name : {"pushButton_11", "pushButton_12", "pushButton_13"})
        EXPECT_FALSE(pageButton(name)->isEnabled()) << name;

    // Runs while the answer is still held, so every refusal happens during the operation.
    tryEveryStart();
    EXPECT_EQ(AccountFlight::instance().current(), c.op);

    ASSERT_TRUE(fake_.releaseHeld());
    ASSERT_TRUE(idle());
    QCoreApplication::processEvents();
    // Exactly the running operation's call went out; nothing followed it.
    std::map<std::string, int> expected = before;
    ++expected[c.cmd];
    if (c.followCmd) ++expected[c.followCmd];
    EXPECT_EQ(callsPerCommand(), expected);
    EXPECT_TRUE(busy->isHidden());
    EXPECT_TRUE(pageButton("pushButton_11")->isEnabled());
    // Backup keeps the ACCOUNT dict that logIn already fetched. Logout expects the local file
    // back. Register and Recover never change it.
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), c.dictAfter);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")),
              std::string(c.dictAfter).find("LOCAL") == 0 ? "LOCAL custom" : "ACCOUNT custom");
}

// Login, Register and Recover start logged out; only Login has a follow-up call.
const FlightCase kFlights[] = {
    {"Login", AccountFlight::Login, "101", "1009", false, "ACCOUNT dict"},
    {"Logout", AccountFlight::Logout, "103", nullptr, true, "LOCAL dict"},
    {"Backup", AccountFlight::Backup, "1010", nullptr, true, "ACCOUNT dict"},
    {"Restore", AccountFlight::Restore, "1009", nullptr, true, "ACCOUNT dict"},
    {"Register", AccountFlight::Register, "102", nullptr, false, "LOCAL dict"},
    {"Recover", AccountFlight::Recover, "104", nullptr, false, "LOCAL dict"},
};

// Test names take the row's name, e.g.
// Operations/AccountFlightTest.OthersRefusedWhileOneRuns/Backup.
INSTANTIATE_TEST_SUITE_P(Operations, AccountFlightTest, testing::ValuesIn(kFlights),
                         [](const testing::TestParamInfo<FlightCase>& info) { return info.param.name; });

}  // namespace
