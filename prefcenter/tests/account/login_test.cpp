// Login and logout against the fake online service: the input checks, the
// result-code messages, the time limit with a result that comes later, the
// swaps of the three user files, the account page's two looks, the resync of
// cloud dictionaries, and logs free of secrets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accountflight.h"
#include "accountpage.h"
#include "accountstate.h"
#include "celldictresync.h"
#include "customtable.h"
#include "dictionarypage.h"
#include "fake_nimbo.h"
#include "file_size_limit.h"
#include "full_disk.h"
#include "gui_test_support.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "navigation.h"
#include "nimbo_config.h"
#include "own_process_case.h"
#include "prefcenter_test_env.h"
#include "save_failure_notice.h"
#include "startrepairnotice.h"
#include "swapjournal.h"
#include "test_support.h"
#include "userfileswap.h"
#include "userlogindialog.h"
#include "widget_text_check.h"

using namespace prefcentertest;

namespace {

const char kPhone[] = "13800138000";
const char kPassword[] = "Secret#4711";
const char kNick[] = "小明";

std::string tavrin(const char* name) { return guitest::privateHome() + "/.config/tavrin/" + name; }
bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Backups, dated copies, markers, copies at drop names or kept out of use, the
// swap's record and temporaries in the folder, by name; empty when none is left.
std::string swapLeftovers() {
    return QDir(QDir::homePath() + "/.config/tavrin")
        .entryList({"*.bak*", "*.absent*", "*.logout", "*.unmatched*", "account-swap.journal*", "*.tmp.*"},
                   QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .join(" ")
        .toStdString();
}

QLabel* label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name); }
QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
QLineEdit* edit(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(name); }

// The user's own files before a login.
void writeLocalFiles(bool withCustom = true) {
    QDir().mkpath(QDir::homePath() + "/.config/tavrin");
    if (withCustom) testsupport::writeFile(tavrin("usercustom.bin"), "LOCAL custom");
    testsupport::writeFile(tavrin("userdict.bin"), "LOCAL dict");
    testsupport::writeFile(tavrin("inputmethod.ini"), "[common]\ninput_mode=2\n");
}

// The window over the user's files of writeLocalFiles(), which it has
// written its defaults into, and its logouts.
struct WindowOverOwnFiles {
    WindowOverOwnFiles() : written((writeLocalFiles(), true)) {}
    bool written;
    MainWindow window;
    const std::string settings = testsupport::readFile(tavrin("inputmethod.ini"));
    QSignalSpy logout{&window.loginDialog(), &UserLoginDialog::logoutNotify};
};

// The service library keeps the account it last read, and a key missing from
// its file keeps the value held before: each case starts as the program does,
// in a process of its own.
class LoginTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"/.config/tavrin", "/.cache/tavrin/ime"})
            QDir().mkpath(QDir::homePath() + dir);
        ASSERT_TRUE(fake_.start()) << fake_.error();
        hosts_.push_back(
            std::make_unique<testsupport::ScopedEnv>("NIMBO_ACCOUNT_HOST", fake_.httpsHost().c_str()));
        hosts_.push_back(
            std::make_unique<testsupport::ScopedEnv>("NIMBO_RESOURCE_HOST", fake_.httpsHost().c_str()));
        hosts_.push_back(std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str()));
        ASSERT_TRUE(fake_.seedAccounts(std::string("[{\"username\": \"") + kPhone + "\", \"password\": \"" +
                                       kPassword + "\", \"nickname\": \"" + kNick + "\"}]"));
        // The account's copies of the three files.
        ASSERT_TRUE(fake_.script("1009", R"([{"items": [
            {"type": "2", "content": "ACCOUNT dict"},
            {"type": "4", "content": "ACCOUNT custom"},
            {"type": "18", "content": "[common]\ninput_mode=1\n"}]}])"));
    }
    void TearDown() override {
        Json::Value violations = fake_.violations();
        EXPECT_EQ(violations.size(), 0u) << violations.toStyledString();
    }

    void type(UserLoginDialog& d, const QString& phone, const QString& password) {
        edit(d, "lineEdit")->setText(phone);
        edit(d, "lineEdit_2")->setText(password);
    }
    // The seeded account's phone and password, then the login button.
    void startLogin(UserLoginDialog& d) {
        type(d, kPhone, kPassword);
        d.on_pushButton_clicked();
    }
    // Until the worker and everything it queued are done. The account
    // operation ends only once the dialog has handled the worker's queued
    // end; the worker stops counting as running before that, and its result
    // can arrive first: an operation started earlier would be refused.
    bool settle(
        UserLoginDialog& d, const std::function<bool()>& more = [] { return true; }) {
        return QTest::qWaitFor(
            [&] {
                return !d.worker().isRunning() && !AccountFlight::instance().busy() &&
                       button(d, "pushButton")->isEnabled() && more();
            },
            60000);
    }
    // The user's files of writeLocalFiles(false), and nothing of a swap beside them.
    void expectOwnFilesWithoutPhrases() {
        EXPECT_FALSE(exists(tavrin("usercustom.bin")));
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
        EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
        EXPECT_EQ(swapLeftovers(), "");
    }
    // Logged in through `d` over the user's files of writeLocalFiles(false).
    bool logInWithoutPhrases(UserLoginDialog& d) {
        writeLocalFiles(false);
        QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
        startLogin(d);
        return settle(d, [&] { return success.count() == 1; });
    }
    bool logInThroughWindow(MainWindow& window) {
        startLogin(window.loginDialog());
        return settle(window.loginDialog(),
                      [&] { return label(*window.accountPage(), "label_36")->text() == "已登录"; });
    }
    // The account page's logout button and its confirmation, accepted.
    bool logOutThroughWindow(MainWindow& window) {
        QTimer::singleShot(0, [] {
            QTest::mouseClick(QApplication::activeModalWidget()->findChild<QPushButton*>("pushButton_2"),
                              Qt::LeftButton);
        });
        window.accountPage()->on_pushButton_11_clicked();
        return settle(window.loginDialog(),
                      [&] { return label(*window.accountPage(), "label_36")->text() == "未登录"; });
    }
    std::string nickname() {
        NimboConfig::initConfig();
        return NimboConfig::getNickname();
    }

    FakeNimbo fake_;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> hosts_;
};

// ---- input checks ----

struct InputCase {
    const char* name;
    const char* typed;         // keys typed into the phone field
    const char* phone;         // what the field then holds
    const char* password;      // set directly
    const char* phoneMessage;  // null: hidden
    const char* message;       // null: hidden
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class LoginInput : public LoginTest, public testing::WithParamInterface<InputCase> {};

TEST_P(LoginInput, ValidatorAndMessages) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const InputCase& c = GetParam();
    UserLoginDialog d;
    d.clear();
    QTest::keyClicks(edit(d, "lineEdit"), QString::fromUtf8(c.typed));
    EXPECT_EQ(edit(d, "lineEdit")->text().toStdString(), c.phone);
    edit(d, "lineEdit_2")->setText(QString::fromUtf8(c.password));
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    d.on_pushButton_clicked();
    const bool starts = !c.phoneMessage && !c.message;
    EXPECT_EQ(d.worker().isRunning() || button(d, "pushButton")->text() == "登录中", starts);
    EXPECT_EQ(label(d, "label_3")->isHidden(), c.phoneMessage == nullptr);
    if (c.phoneMessage) {
        EXPECT_EQ(label(d, "label_3")->text().toStdString(), c.phoneMessage);
    }
    if (starts) {
        // Only the seeded account gets in; any other reaches the service all the same.
        ASSERT_TRUE(settle(d, [&] { return success.count() == 1 || !label(d, "label_5")->isHidden(); }));
        EXPECT_EQ(success.count(), std::string(c.phone) == kPhone ? 1 : 0);
        const Json::Value sent = fake_.requests();
        ASSERT_GE(sent.size(), 1u);
        EXPECT_EQ(sent[0]["param"]["username"].asString(), c.phone);
    } else {
        EXPECT_EQ(label(d, "label_5")->isHidden(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(label(d, "label_5")->text().toStdString(), c.message);
        }
        EXPECT_TRUE(fake_.requests().empty());
    }
}

const InputCase kInputs[] = {
    {"ElevenDigits", "13800138000", "13800138000", kPassword, nullptr, nullptr},
    {"SecondDigitNine", "19912345678", "19912345678", "x", nullptr, nullptr},
    {"SecondDigitTwoRefused", "12345678901", "1345678901", kPassword, "手机号格式不正确", nullptr},
    {"SecondDigitZeroRefused", "10", "1", kPassword, "手机号格式不正确", nullptr},
    {"TenDigits", "1380013800", "1380013800", kPassword, "手机号格式不正确", nullptr},
    {"TwelfthDigitRefused", "138001380001", "13800138000", "", nullptr, "密码不能为空"},
    {"LettersRefused", "abc", "", kPassword, "手机号不能为空", nullptr},
    {"BothEmpty", "", "", "", "手机号不能为空", "密码不能为空"},
    {"PasswordEmpty", "13800138000", "13800138000", "", nullptr, "密码不能为空"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoginInput, testing::ValuesIn(kInputs),
                         [](const testing::TestParamInfo<InputCase>& info) { return info.param.name; });

TEST_F(LoginTest, FormLimitsAndLooks) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    UserLoginDialog d;
    EXPECT_EQ(d.size(), QSize(420, 250));
    EXPECT_EQ(edit(d, "lineEdit")->maxLength(), 16);
    EXPECT_EQ(edit(d, "lineEdit_2")->maxLength(), 64);
    EXPECT_EQ(edit(d, "lineEdit_2")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(button(d, "pushButton")->text(), QString("登       录"));
    EXPECT_TRUE(label(d, "label_3")->isHidden());
    EXPECT_TRUE(label(d, "label_5")->isHidden());
    EXPECT_TRUE(d.findChild<QWidget*>("widget")->isHidden());
    EXPECT_EQ(d.timer().interval(), 60000);
    EXPECT_TRUE(d.timer().isSingleShot());
    ASSERT_NE(label(d, "label_7")->movie(), nullptr);
    EXPECT_TRUE(label(d, "label_7")->movie()->isValid());
    EXPECT_GT(label(d, "label_7")->movie()->frameCount(), 1);
}

// ---- results ----

struct ResultCase {
    const char* name;
    const char* reply;  // script of command 101
    const char* field;  // label that shows the text
    const char* text;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class LoginResult : public LoginTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(LoginResult, CodeGivesMessage) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const ResultCase& c = GetParam();
    ASSERT_TRUE(fake_.script("101", c.reply));
    writeLocalFiles();
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    startLogin(d);
    EXPECT_EQ(button(d, "pushButton")->text(), QString("登录中"));
    EXPECT_FALSE(d.findChild<QWidget*>("widget")->isHidden());
    ASSERT_TRUE(settle(d, [&] { return !label(d, c.field)->isHidden(); }));
    EXPECT_EQ(label(d, c.field)->text().toStdString(), c.text);
    // Shown as it came, never as markup.
    EXPECT_EQ(label(d, c.field)->textFormat(), Qt::PlainText);
    EXPECT_EQ(button(d, "pushButton")->text(), QString("登       录"));
    EXPECT_TRUE(d.findChild<QWidget*>("widget")->isHidden());
    EXPECT_FALSE(d.timer().isActive());
    EXPECT_EQ(success.count(), 0);
    // A failed login moves nothing.
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_FALSE(exists(tavrin("userdict.bin.bak")));
}

const ResultCase kResults[] = {
    {"WrongPassword", R"([{"kind": "reply", "code": "100001", "desc": "<b>密码错误</b>"}])", "label_5",
     "<b>密码错误</b>"},
    {"BadUser6", R"([{"kind": "reply", "code": "100006", "desc": "账号不存在"}])", "label_3", "账号不存在"},
    {"BadUser16", R"([{"kind": "reply", "code": "100016", "desc": "账号已冻结"}])", "label_3", "账号已冻结"},
    {"HttpStatus", R"([{"kind": "status500"}])", "label_5", "当前网络不可用"},
    {"NoUsableReply", R"([{"kind": "notxml"}])", "label_5", "登录异常"},
    {"OtherCode", R"([{"kind": "reply", "code": "100102", "desc": "x"}])", "label_5", "登录异常"},
};

INSTANTIATE_TEST_SUITE_P(Codes, LoginResult, testing::ValuesIn(kResults),
                         [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// ---- file swaps ----

TEST_F(LoginTest, LoginSwapsFilesAndLogoutSwapsBack) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
    EXPECT_EQ(success.at(0).at(0).toString().toStdString(), kNick);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin.bak")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin.bak")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini.bak")), "[common]\ninput_mode=2\n");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=1\n");
    EXPECT_EQ(nickname(), kNick);

    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    EXPECT_EQ(logout.at(0).at(0).toInt(), 0);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    for (const char* name : {"usercustom.bin.bak", "userdict.bin.bak", "inputmethod.ini.bak"})
        EXPECT_FALSE(exists(tavrin(name))) << name;
    EXPECT_EQ(nickname(), "");
}

// A file the user did not have gets a marker instead of a backup, and the
// logout deletes the account's copy of it with the marker: afterwards the
// user has no such file again, and the others are the user's own.
TEST_F(LoginTest, MissingFileIsMissingAgainAfterTheLogout) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    UserLoginDialog d;
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    ASSERT_TRUE(logInWithoutPhrases(d));
    EXPECT_FALSE(exists(tavrin("usercustom.bin.bak")));
    EXPECT_NE(testsupport::readFile(tavrin("account-swap.journal")).find("\nusercustom.bin=\n"),
              std::string::npos);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "ACCOUNT custom");
    EXPECT_TRUE(exists(tavrin("userdict.bin.bak")));
    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    expectOwnFilesWithoutPhrases();
}

// HOME set to another folder than the password database's home (as sudo -E
// or a sandbox leave it): the files set aside are exactly those the download
// replaces, in HOME, and the logout brings them back there; the other home's
// files are never touched.
TEST_F(LoginTest, TheFolderSetAsideIsTheOneTheDownloadWrites) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    // The password database's home; HOME changes below.
    const std::string ownDict = tavrin("userdict.bin"), ownCustom = tavrin("usercustom.bin");
    const std::string other = guitest::privateHome() + "/other-home";
    for (const char* dir : {"/.config/tavrin", "/.cache/tavrin/ime"})
        QDir().mkpath(QString::fromStdString(other + dir));
    const std::string otherDict = other + "/.config/tavrin/userdict.bin";
    testsupport::writeFile(otherDict, "OTHER dict");
    testsupport::ScopedEnv home("HOME", other.c_str());
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
    EXPECT_EQ(testsupport::readFile(otherDict), "ACCOUNT dict");
    EXPECT_EQ(testsupport::readFile(otherDict + ".bak"), "OTHER dict");
    EXPECT_EQ(testsupport::readFile(ownDict), "LOCAL dict");
    EXPECT_FALSE(exists(ownDict + ".bak"));
    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    EXPECT_EQ(testsupport::readFile(otherDict), "OTHER dict");
    // The phrases and settings the user had not in that folder are gone again.
    EXPECT_FALSE(exists(other + "/.config/tavrin/usercustom.bin"));
    const QStringList left = QDir(QString::fromStdString(other + "/.config/tavrin"))
                                 .entryList({"*.bak*", "*.absent"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(" ").toStdString();
    EXPECT_EQ(testsupport::readFile(ownDict), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(ownCustom), "LOCAL custom");
}

// ---- a login whose account copies do not all come ----

struct UndeliveredCase {
    const char* name;
    const char* download;  // the fake's answer to cmd 1009
    const char* dict;      // "userdict.bin" after the login: empty where none came
};

void PrintTo(const UndeliveredCase& c, std::ostream* os) { *os << c.name; }

const UndeliveredCase kUndelivered[] = {
    {"LinkedFileMissing", R"([{"items": [{"type": "2", "content": "ACCOUNT dict"},
        {"type": "4", "missing": true}, {"type": "18", "content": "[common]\ninput_mode=1\n"}]}])",
     "ACCOUNT dict"},
    {"LinkedFileCut", R"([{"items": [{"type": "2", "content": "ACCOUNT dict", "truncate": true},
        {"type": "4", "content": "ACCOUNT custom"}, {"type": "18", "content": "[common]\ninput_mode=1\n"}]}])",
     ""},
};

class LoginUndelivered : public LoginTest, public testing::WithParamInterface<UndeliveredCase> {};

// A copy the service fails to deliver is skipped: the login stands with the
// copies that came (an empty dictionary standing for one that did not, so
// that the input method keeps the session's words apart), the user's files
// are set aside, and the logout brings them all back.
TEST_P(LoginUndelivered, StandsWithTheCopiesThatCame) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles(false);
    ASSERT_TRUE(fake_.script("1009", GetParam().download));
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return success.count() == 1; })) << label(d, "label_5")->text().toStdString();
    EXPECT_EQ(nickname(), kNick);
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=1\n");
    ASSERT_TRUE(exists(tavrin("userdict.bin")));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), GetParam().dict);
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin.bak")), "LOCAL dict");

    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    expectOwnFilesWithoutPhrases();
}

INSTANTIATE_TEST_SUITE_P(Downloads, LoginUndelivered, testing::ValuesIn(kUndelivered),
                         [](const testing::TestParamInfo<UndeliveredCase>& info) { return info.param.name; });

// A copy that came but cannot be written (a full disk) undoes the login: the
// dialog says why, the user's files are back, nothing of the swap is left and
// nobody is logged in.
TEST_F(LoginTest, ACopyThatCannotBeStoredUndoesTheLogin) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    // Room for the small files of the login, not for the account's dictionary.
    ASSERT_TRUE(fake_.script("1009", std::string(R"([{"items": [{"type": "2", "content": ")") +
                                         std::string(8192, 'd') + R"("}]}])"));
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    {
        testsupport::FileSizeLimit full(2048);
        startLogin(d);
        ASSERT_TRUE(settle(d, [&] { return !label(d, "label_5")->isHidden(); }));
    }
    EXPECT_EQ(label(d, "label_5")->text(), QString("账号数据保存失败"));
    EXPECT_EQ(success.count(), 0);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    EXPECT_EQ(swapLeftovers(), "");
    EXPECT_EQ(nickname(), "");
    EXPECT_FALSE(d.worker().accountStored());
}

// A login whose account's copies cannot be written, on a disk where not even
// a write within a file can be made: it cannot be undone, so the window shows
// the account logged in as "nimbo.ini" holds it, and so does the next start
// while the disk is still full. The first start with room undoes the login.
// Also when the login ran past its time limit: its late undo fails the same.
struct NotUndoneCase {
    const char* name;
    bool timedOut;
    const char* message;  // what the dialog says
};

void PrintTo(const NotUndoneCase& c, std::ostream* os) { *os << c.name; }

class LoginNotUndone : public LoginTest, public testing::WithParamInterface<NotUndoneCase> {};

TEST_P(LoginNotUndone, IsShownAsTheDiskHoldsIt) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    WindowOverOwnFiles w;
    UserLoginDialog& d = w.window.loginDialog();
    AccountPage* page = w.window.accountPage();
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    ASSERT_TRUE(
        fake_.script("1009", R"([{"hold": true, "items": [{"type": "2", "content": "ACCOUNT dict"}]}])"));
    QPixmap shot;
    {
        // The pages filled again for the account cannot save either: their
        // message is answered.
        std::unique_ptr<testsupport::FileSizeLimit> full;
        savefailuretest::answerSaveFailure(
            [&] {
                startLogin(d);
                // The account is stored and the user's files set aside; the
                // disk fills before the account's copies come.
                ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.heldAnswers() == 1; }, 60000));
                if (GetParam().timedOut) d.login_timeout();
                full = std::make_unique<testsupport::FileSizeLimit>(0);
                ASSERT_TRUE(fake_.releaseHeld());
                ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
            },
            0);
        EXPECT_EQ(label(d, "label_5")->text(), QString(GetParam().message));
        d.show();
        QApplication::processEvents();
        shot = d.grab();  // saved once the disk has room
        const auto problems = textcheck::checkWidgetTexts(&d);
        EXPECT_TRUE(problems.empty()) << textcheck::describe(problems).toStdString();
        EXPECT_EQ(label(*page, "label_36")->text(), QString("已登录"));
        EXPECT_EQ(nickname(), kNick);
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin.bak")), "LOCAL dict");
        // The next start, the disk still full.
        EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
        EXPECT_EQ(nickname(), kNick);
    }
    shot.save(QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots/login-not-undone-" + GetParam().name +
              ".png");
    {
        MainWindow restarted;
        EXPECT_EQ(label(*restarted.accountPage(), "label_36")->text(), QString("已登录"));
    }
    // A start with room.
    EXPECT_TRUE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_EQ(nickname(), "");
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), w.settings);
    EXPECT_EQ(swapLeftovers(), "");
}

const NotUndoneCase kNotUndone[] = {
    {"InTime", false, "账号数据保存失败，登录未能撤销"},
    {"AfterTheTimeLimit", true, "登录超时"},
};

INSTANTIATE_TEST_SUITE_P(Disks, LoginNotUndone, testing::ValuesIn(kNotUndone),
                         [](const testing::TestParamInfo<NotUndoneCase>& info) { return info.param.name; });

// ---- every logout outcome brings the user's files back ----

struct LogoutCase {
    const char* name;
    const char* plan;  // the fake's answer to the logoff (cmd 103)
};

void PrintTo(const LogoutCase& c, std::ostream* os) { *os << c.name; }

const LogoutCase kLogouts[] = {
    {"Accepted", R"([{"kind": "store"}])"},
    {"Refused", R"([{"kind": "reply", "code": "100234", "desc": "refused"}])"},
    {"NotLoggedIn", R"([{"kind": "reply", "code": "100104", "desc": "not logged in"}])"},
    {"ConnectionDropped", R"([{"kind": "drop"}])"},
};

class LogoutOutcome : public LoginTest, public testing::WithParamInterface<LogoutCase> {};

// The library forgets the account whatever the service answers, so the window
// must not keep the account's files in place: every answer swaps the user's
// back, shows the logged-out look, and a later start finds nobody logged in.
TEST_P(LogoutOutcome, SwapsTheUserFilesBack) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    WindowOverOwnFiles w;
    ASSERT_TRUE(logInThroughWindow(w.window));
    MainWindow& window = w.window;
    AccountPage* page = window.accountPage();
    UserLoginDialog& d = window.loginDialog();
    QSignalSpy& logout = w.logout;
    const std::string& settings = w.settings;
    ASSERT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");

    ASSERT_TRUE(fake_.script("103", GetParam().plan));
    ASSERT_TRUE(d.logout());
    // The page takes down its busy line once the operation's end reaches it.
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1 && label(*page, "label_busy")->isHidden(); }));
    EXPECT_EQ(logout.at(0).at(0).toInt(), 0);
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), settings);
    for (const char* name : {"usercustom.bin.bak", "userdict.bin.bak", "inputmethod.ini.bak"})
        EXPECT_FALSE(exists(tavrin(name))) << name;
    EXPECT_EQ(label(*page, "label_36")->text(), QString("未登录"));
    EXPECT_EQ(button(*page, "pushButton_11")->text(), QString("点击登录"));
    EXPECT_FALSE(button(*page, "pushButton_13")->isEnabled());
    EXPECT_TRUE(label(*page, "label_busy")->isHidden());
    EXPECT_EQ(window.configuration().m_configMap.value("common/input_mode").toString(), QString("2"));
    int logoffs = 0;
    for (const Json::Value& r : fake_.requests()) logoffs += r["cmd"].asString() == "103";
    // A connection cut on reuse is tried once more by the transport.
    EXPECT_GE(logoffs, 1);

    MainWindow restarted;
    EXPECT_EQ(label(*restarted.accountPage(), "label_36")->text(), QString("未登录"));
    EXPECT_EQ(button(*restarted.accountPage(), "pushButton_11")->text(), QString("点击登录"));
}

INSTANTIATE_TEST_SUITE_P(Answers, LogoutOutcome, testing::ValuesIn(kLogouts),
                         [](const testing::TestParamInfo<LogoutCase>& info) { return info.param.name; });

// A logout on a full disk that cannot put its swap back on record changes
// nothing: the page stays logged in with the account's copies in use and the
// user's set aside on record, the user is told, and the next start reads it
// so. With room again, the logout brings the user's files back.
TEST_F(LoginTest, ALogoutThatCannotBeRecordedStaysLoggedInAndSaysSo) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    WindowOverOwnFiles w;
    ASSERT_TRUE(logInThroughWindow(w.window));
    AccountPage* page = w.window.accountPage();
    savefailuretest::Notice notice;
    {
        testsupport::FileSizeLimit full(0);
        notice = savefailuretest::answerSaveFailure([&] {
            ASSERT_TRUE(w.window.loginDialog().logout());
            ASSERT_TRUE(settle(w.window.loginDialog(), [&] { return w.logout.count() == 1; }));
        });
    }
    EXPECT_TRUE(notice.shown);
    EXPECT_TRUE(notice.content.contains("account-swap.journal")) << notice.content.toStdString();
    EXPECT_NE(w.logout.at(0).at(0).toInt(), 0);
    EXPECT_EQ(label(*page, "label_36")->text(), QString("已登录"));
    EXPECT_EQ(nickname(), kNick);
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin.bak")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin.bak")), "LOCAL custom");
    EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");

    ASSERT_TRUE(w.window.loginDialog().logout());
    ASSERT_TRUE(settle(w.window.loginDialog(), [&] { return w.logout.count() == 2; }));
    EXPECT_EQ(w.logout.at(1).at(0).toInt(), 0);
    EXPECT_EQ(label(*page, "label_36")->text(), QString("未登录"));
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), w.settings);
    EXPECT_EQ(swapLeftovers(), "");
}

// A logout that completes on a full disk fills the pages again from the
// user's settings: the controls that now show the user's values write what
// the file holds, which changes nothing and tells of no failure.
TEST_F(LoginTest, ALogoutOnAFullDiskToldNoFailureForSettingsNobodyChanged) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    WindowOverOwnFiles w;
    ASSERT_TRUE(logInThroughWindow(w.window));
    AppConfiguration& config = w.window.configuration();
    ASSERT_EQ(config.m_configMap.value("common/input_mode").toString(), QString("1"));
    QSignalSpy failed(&config, &AppConfiguration::saveFailed);
    savefailuretest::Notice notice;
    {
        testsupport::FullDisk disk(guitest::privateHome() + "/.config/tavrin", 0);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        // The user's settings were set aside an hour before (the copies on the
        // small disk are all new), and the account's copies the logout
        // replaces keep a second name, so their room does not come back with
        // it: the settings file cannot be saved afterwards.
        const struct timespec anHourAgo = {::time(nullptr) - 3600, 0};
        const struct timespec times[2] = {anHourAgo, anHourAgo};
        ASSERT_EQ(::utimensat(AT_FDCWD, tavrin("inputmethod.ini.bak").c_str(), times, 0), 0);
        const std::vector<std::string> held{"usercustom.bin", "userdict.bin", "inputmethod.ini"};
        for (const std::string& name : held)
            ASSERT_EQ(::link(tavrin(name.c_str()).c_str(), tavrin((name + ".held").c_str()).c_str()), 0);
        notice = savefailuretest::answerSaveFailure(
            [&] {
                ASSERT_TRUE(w.window.loginDialog().logout());
                ASSERT_TRUE(settle(w.window.loginDialog(), [&] { return w.logout.count() == 1; }));
            },
            0);
        for (const std::string& name : held) ::unlink(tavrin((name + ".held").c_str()).c_str());
        EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), w.settings);
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
        EXPECT_EQ(swapLeftovers(), "");
    }
    EXPECT_EQ(w.logout.at(0).at(0).toInt(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(notice.shown) << notice.content.toStdString();
    EXPECT_EQ(config.m_configMap.value("common/input_mode").toString(), QString("2"));
    EXPECT_TRUE(w.window.findChild<QRadioButton*>("radioButton_12")->isChecked());
    EXPECT_EQ(label(*w.window.accountPage(), "label_36")->text(), QString("未登录"));
}

// A copy the user made by hand under a ".bak" name is the user's, whoever
// comes next: a start, a login and a logout leave it as it is, and the
// user's current files come back from where the login set them aside.
TEST_F(LoginTest, AHandMadeBackupSurvivesAStartALoginAndALogout) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    const std::map<std::string, std::string> handMade = {{"usercustom.bin.bak", "MY older phrases"},
                                                         {"userdict.bin.bak", "MY older dict"},
                                                         {"inputmethod.ini.bak", "[common]\ninput_mode=0\n"}};
    for (const auto& [name, bytes] : handMade) testsupport::writeFile(tavrin(name.c_str()), bytes);
    auto handMadeKept = [&](const char* when) {
        for (const auto& [name, bytes] : handMade)
            EXPECT_EQ(testsupport::readFile(tavrin(name.c_str())), bytes) << when << ": " << name;
    };
    EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    handMadeKept("after a start");

    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
    handMadeKept("after the login");
    const QStringList dated =
        QDir(QDir::homePath() + "/.config/tavrin").entryList({"*.bak.*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(dated.size(), 3) << dated.join(" ").toStdString();
    // A start while logged in changes nothing either.
    EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));

    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    handMadeKept("after the logout");
    EXPECT_EQ(swapLeftovers(), "inputmethod.ini.bak usercustom.bin.bak userdict.bin.bak");
}

// A session logged in by a version that kept no record of its swap: the
// start puts its ".bak" files and marker on record, and the logout brings
// the user's files back as that version's would have.
TEST_F(LoginTest, ASessionWithoutARecordIsLoggedOutAsItWasLoggedIn) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    testsupport::writeFile(tavrin("usercustom.bin"), "ACCOUNT custom");
    testsupport::writeFile(tavrin("usercustom.bin.absent"), "");
    testsupport::writeFile(tavrin("userdict.bin"), "ACCOUNT dict");
    testsupport::writeFile(tavrin("userdict.bin.bak"), "LOCAL dict");
    testsupport::writeFile(tavrin("inputmethod.ini"), "[common]\ninput_mode=1\n");
    testsupport::writeFile(tavrin("inputmethod.ini.bak"), "[common]\ninput_mode=2\n");
    testsupport::writeFile(tavrin("nimbo.ini"), std::string("[common]\nuid=SID-1\nuserId=U1\nnickname=") +
                                                    kNick + "\nusername=" + kPhone + "\n");
    EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
    EXPECT_EQ(swapLeftovers(), "account-swap.journal inputmethod.ini.bak userdict.bin.bak");

    UserLoginDialog d;
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    expectOwnFilesWithoutPhrases();
    EXPECT_EQ(nickname(), "");
}

// A record found damaged while logged in, beside copies set aside under
// dated names (".bak" was taken at the login): the logout brings back each
// file's newest copy, and the older ones stay as they are.
TEST_F(LoginTest, ALostRecordBringsBackTheNewestCopySetAside) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const std::map<std::string, std::string> older = {{"userdict.bin.bak", "MY older dict"},
                                                      {"userdict.bin.bak.20250101-000000", "OLDER dict"},
                                                      {"userdict.bin.bak.20260102-030405", "OLD dict"},
                                                      {"inputmethod.ini.bak", "[common]\ninput_mode=0\n"}};
    for (const auto& [name, bytes] : older) testsupport::writeFile(tavrin(name.c_str()), bytes);
    testsupport::writeFile(tavrin("userdict.bin.bak.20260102-030405-1"), "LOCAL dict");
    testsupport::writeFile(tavrin("inputmethod.ini.bak.20260102-030405"), "[common]\ninput_mode=2\n");
    testsupport::writeFile(tavrin("usercustom.bin"), "ACCOUNT custom");
    testsupport::writeFile(tavrin("userdict.bin"), "ACCOUNT dict");
    testsupport::writeFile(tavrin("inputmethod.ini"), "[common]\ninput_mode=1\n");
    testsupport::writeFile(tavrin("nimbo.ini"), std::string("[common]\nuid=SID-1\nuserId=U1\nnickname=") +
                                                    kNick + "\nusername=" + kPhone + "\n");
    testsupport::writeFile(SwapJournal::path(QDir::homePath()).toStdString(), "garbage");
    MessageCapture capture;
    EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
    // The choice made without the record is on the log, by name.
    EXPECT_EQ(MessageCapture::count("usercustom.bin=none, userdict.bin=userdict.bin.bak.20260102-030405-1, "
                                    "inputmethod.ini=inputmethod.ini.bak.20260102-030405"),
              1);

    UserLoginDialog d;
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    EXPECT_EQ(logout.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(exists(tavrin("usercustom.bin")));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    for (const auto& [name, bytes] : older)
        EXPECT_EQ(testsupport::readFile(tavrin(name.c_str())), bytes) << name;
    EXPECT_FALSE(exists(tavrin("userdict.bin.bak.20260102-030405-1")));
    EXPECT_FALSE(exists(tavrin("inputmethod.ini.bak.20260102-030405")));
    EXPECT_EQ(nickname(), "");
}

// ---- a lost record beside copies that earlier swaps left ----

struct LostRecordCase {
    const char* name;
    // Copies beside the user's files before the login, left by earlier swaps
    // or made by hand; the dates in their names tell nothing of which is newer.
    std::map<std::string, std::string> earlier;
};

void PrintTo(const LostRecordCase& c, std::ostream* os) { *os << c.name; }

const LostRecordCase kLostRecords[] = {
    // The login sets each file aside as ".bak".
    {"OlderDatedCopiesBesideAFreeBak",
     {{"userdict.bin.bak.20240101-000000", "OLDER dict"},
      {"userdict.bin.bak.20990101-000000-1", "OLDER dict 2"},
      {"inputmethod.ini.bak.20250101-000000", "[common]\ninput_mode=0\n"}}},
    // ".bak" is taken: the login sets the dictionary aside under today's date.
    {"HandMadeBakBesideDatedCopies",
     {{"userdict.bin.bak", "MY copy"},
      {"userdict.bin.bak.20990101-000000", "OLDER dict"},
      {"inputmethod.ini.bak.20240101-000000-3", "[common]\ninput_mode=0\n"}}},
};

long long changeTime(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
}

// Until a file changed now has a later change time than every one of
// `paths`: the file system's clock may tick more coarsely than the writes.
bool clockPassed(const std::vector<std::string>& paths) {
    long long latest = 0;
    for (const std::string& path : paths) latest = std::max(latest, changeTime(path));
    const std::string tick = guitest::privateHome() + "/clock-tick";
    return QTest::qWaitFor(
        [&] {
            testsupport::writeFile(tick, "tick");
            return changeTime(tick) > latest;
        },
        10000);
}

class LostRecord : public LoginTest, public testing::WithParamInterface<LostRecordCase> {};

// The record is found damaged while logged in: the logout brings back, for
// each file, the copy the login set aside, never an older one over it; the
// older ones stay as they are, through the next start and another login.
TEST_P(LostRecord, TheLogoutBringsBackTheCopyTheLoginSetAside) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const LostRecordCase& c = GetParam();
    writeLocalFiles(false);
    std::vector<std::string> earlier;
    for (const auto& [name, bytes] : c.earlier) {
        testsupport::writeFile(tavrin(name.c_str()), bytes);
        earlier.push_back(tavrin(name.c_str()));
    }
    ASSERT_TRUE(clockPassed(earlier));
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    for (int round = 1; round <= 2; ++round) {
        startLogin(d);
        ASSERT_TRUE(settle(d, [&] { return success.count() == round; })) << round;
        ASSERT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict") << round;
        if (round == 1) {
            testsupport::writeFile(SwapJournal::path(QDir::homePath()).toStdString(), "garbage");
            EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
        }
        ASSERT_TRUE(d.logout());
        ASSERT_TRUE(settle(d, [&] { return logout.count() == round; })) << round;
        EXPECT_EQ(logout.at(round - 1).at(0).toInt(), 0) << round;
        EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath())) << round;
        EXPECT_FALSE(exists(tavrin("usercustom.bin"))) << round;
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict") << round;
        EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n") << round;
        for (const auto& [name, bytes] : c.earlier)
            EXPECT_EQ(testsupport::readFile(tavrin(name.c_str())), bytes) << name << " " << round;
        EXPECT_EQ(nickname(), "") << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, LostRecord, testing::ValuesIn(kLostRecords),
                         [](const testing::TestParamInfo<LostRecordCase>& info) { return info.param.name; });

// ---- a logout of an earlier version, stopped between its stamps and the removal ----

struct StampedCase {
    const char* name;
    // What is in place of each file the user did not have when the next
    // start comes; null: nothing.
    const char* custom;
    const char* dict;
    // The record holds a stamp of each copy; with neither, the stamps did not
    // go on record (a full disk) and that version showed the logout done.
    bool customStamped;
    bool dictStamped;
    bool closed;  // the record ends with the closing line
    // The files that start keeps out of use under a dated name.
    std::vector<std::string> kept;
};

void PrintTo(const StampedCase& c, std::ostream* os) { *os << c.name; }

const StampedCase kStamped[] = {
    {"CopiesAsStamped", "ACCOUNT custom", "ACCOUNT dict", true, true, true, {}},
    {"CopyRemovedBeforeTheStop", nullptr, "ACCOUNT dict", true, true, true, {}},
    // The input method saved the account session's words over the copy
    // after the stamp was taken.
    {"SessionSavedAfterTheStamp",
     "ACCOUNT custom",
     "ACCOUNT dict SESSION words",
     true,
     true,
     true,
     {"ACCOUNT dict SESSION words"}},
    // No copy was stamped (there was none then): what came since is as unsure.
    {"FileWhereNoneWasStamped",
     "ACCOUNT custom",
     "ACCOUNT dict SESSION words",
     true,
     false,
     true,
     {"ACCOUNT dict SESSION words"}},
    // No stamp went on record: the user typed on after the logout showed done,
    // into the account's copy still in place.
    {"NoStampOnRecord",
     "ACCOUNT custom",
     "ACCOUNT dict LATER words",
     false,
     false,
     true,
     {"ACCOUNT custom", "ACCOUNT dict LATER words"}},
    // The same in the form written before records had a closing line.
    {"NoStampNoClosingLine",
     "ACCOUNT custom",
     "ACCOUNT dict LATER words",
     false,
     false,
     false,
     {"ACCOUNT custom", "ACCOUNT dict LATER words"}},
};

class EarlierStampedLogout : public LoginTest, public testing::WithParamInterface<StampedCase> {};

// The logout of an earlier version put on record a stamp of each account's
// copy where the user had no file, forgot the account, then removed each copy
// that still matched its stamp. Stopped in between, or unable to write its
// stamps, the next start finishes it: a copy as stamped goes; any other file
// in place may hold the account's words, so it is neither left in use nor
// deleted: it is kept under a dated name. The files the user had come back.
TEST_P(EarlierStampedLogout, TheNextStartLeavesNoAccountWordInUse) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const StampedCase& c = GetParam();
    writeLocalFiles(false);
    ::unlink(tavrin("userdict.bin").c_str());
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
    const std::string customStamp =
        UserFileSwap::stamp(QString::fromStdString(tavrin("usercustom.bin"))).toStdString();
    const std::string dictStamp =
        UserFileSwap::stamp(QString::fromStdString(tavrin("userdict.bin"))).toStdString();
    ASSERT_FALSE(customStamp.empty());
    ASSERT_FALSE(dictStamp.empty());
    testsupport::writeFile(SwapJournal::path(QDir::homePath()).toStdString(),
                           "stage=logout\n" +
                               (c.customStamped ? "copy.usercustom.bin=" + customStamp + "\n" : "") +
                               (c.dictStamped ? "copy.userdict.bin=" + dictStamp + "\n" : "") +
                               "usercustom.bin=\nuserdict.bin=\ninputmethod.ini=inputmethod.ini.bak\n" +
                               (c.closed ? "end\n" : ""));
    userfiles::forgetAccountLocally();
    for (const auto& [name, bytes] :
         {std::make_pair("usercustom.bin", c.custom), std::make_pair("userdict.bin", c.dict)}) {
        ::unlink(tavrin(name).c_str());
        if (bytes) testsupport::writeFile(tavrin(name), bytes);
    }

    EXPECT_TRUE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_FALSE(exists(tavrin("usercustom.bin")));
    EXPECT_FALSE(exists(tavrin("userdict.bin")));
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    const QStringList kept =
        QDir(QDir::homePath() + "/.config/tavrin").entryList({"*.unmatched.*"}, QDir::Files, QDir::Name);
    std::vector<std::string> keptBytes;
    for (const QString& name : kept) {
        keptBytes.push_back(testsupport::readFile(tavrin(name.toUtf8().constData())));
        ::unlink(tavrin(name.toUtf8().constData()).c_str());
    }
    EXPECT_EQ(keptBytes, c.kept) << kept.join(" ").toStdString();
    EXPECT_EQ(swapLeftovers(), "");
    EXPECT_EQ(nickname(), "");

    // What the user types from now on is the user's, and stays.
    testsupport::writeFile(tavrin("userdict.bin"), "LATER words");
    EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath()));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LATER words");
}

INSTANTIATE_TEST_SUITE_P(Stops, EarlierStampedLogout, testing::ValuesIn(kStamped),
                         [](const testing::TestParamInfo<StampedCase>& info) { return info.param.name; });

// A record found damaged while logged in, by a start and then a logout on a
// full disk: the session that stands for it cannot be put on record, so the
// damaged record stays where it is and nothing moves, also with room left to
// empty the account's keys. Set aside without a record in its place, the
// next logout would find nothing to follow and leave the account's copies
// in use. With room again, the logout brings the user's own files back.
TEST_F(LoginTest, ADamagedRecordStaysUntilItsSessionIsOnRecord) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    UserLoginDialog d;
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    ASSERT_TRUE(logInWithoutPhrases(d));
    const std::string record = SwapJournal::path(QDir::homePath()).toStdString();
    // The record that stands for the damaged one names what the login's does.
    const rlim_t recordBytes = testsupport::readFile(record).size();
    testsupport::writeFile(record, "garbage");
    // No room at all; room for the account's keys emptied, not for the record.
    const rlim_t rooms[] = {0, recordBytes - 1};
    for (const rlim_t room : rooms) {
        const int logouts = logout.count();
        {
            testsupport::FileSizeLimit full(room);
            EXPECT_FALSE(userfiles::finishInterruptedSwap(QDir::homePath())) << room;
            ASSERT_TRUE(d.logout());
            ASSERT_TRUE(settle(d, [&] { return logout.count() == logouts + 1; }));
        }
        EXPECT_NE(logout.at(logouts).at(0).toInt(), 0) << room;
        EXPECT_EQ(testsupport::readFile(record), "garbage") << room;
        EXPECT_EQ(nickname(), kNick) << room;
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict") << room;
        EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "ACCOUNT custom") << room;
    }

    ASSERT_TRUE(d.logout());
    ASSERT_TRUE(settle(d, [&] { return logout.count() == 3; }));
    EXPECT_EQ(logout.at(2).at(0).toInt(), 0);
    EXPECT_FALSE(exists(tavrin("usercustom.bin")));
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    EXPECT_EQ(nickname(), "");
    // The keys emptied fit in the second room: only the record did not.
    EXPECT_LE(testsupport::readFile(tavrin("nimbo.ini")).size(), rooms[1]);
    const QStringList kept = QDir(QDir::homePath() + "/.config/tavrin")
                                 .entryList({"account-swap.journal.2*"}, QDir::Files | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(swapLeftovers(), kept[0].toStdString());
}

// ---- records the swap cannot follow ----

struct RecordCase {
    const char* name;
    // Logged in (the login's swap stands) when the record is put in place;
    // otherwise the user's own files are in place, or with `stale` the
    // login's swap stands but its account is forgotten.
    bool loggedIn;
    bool stale;
    enum Kind { Bytes, Link, Folder } kind;
    // The record, or what a link points at (empty: nothing, a dangling link).
    std::string bytes;
    bool reads;  // followed as it stands, never set aside
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// Where a login of writeLocalFiles(false) leaves the three files.
const std::string kFileLines =
    "usercustom.bin=\nuserdict.bin=userdict.bin.bak\ninputmethod.ini=inputmethod.ini.bak\n";
// As this program wrote it before the closing line.
const std::string kEarlierForm = "stage=in\n" + kFileLines;
const std::string kCut = "stage=in\nusercustom.bin=\n";

std::string withCrLf(const std::string& text) {
    return QString::fromStdString(text).replace("\n", "\r\n").toStdString();
}

const RecordCase kRecords[] = {
    {"Empty", true, false, RecordCase::Bytes, "", false},
    {"CutMidLine", true, false, RecordCase::Bytes, "stage=in\nusercustom.bin=\nuserdict.bin=userdict.b",
     false},
    {"CutAtLineEnd", true, false, RecordCase::Bytes, kCut, false},
    {"CutBeforeTheClosingLine", true, false, RecordCase::Bytes,
     "stage=logout\ncopy.usercustom.bin=14:00\n" + kFileLines, false},
    {"Garbage", true, false, RecordCase::Bytes, "\x7f\x01\xfe not a record \xff", false},
    {"CrLf", true, false, RecordCase::Bytes, withCrLf(kEarlierForm + "end\n"), false},
    {"UnknownStage", true, false, RecordCase::Bytes, "stage=paused\n" + kFileLines + "end\n", false},
    {"LaterKeyWithoutClosingLine", true, false, RecordCase::Bytes, "version=2\n" + kEarlierForm, false},
    {"LinkToARecord", true, false, RecordCase::Link, kEarlierForm + "end\n", false},
    {"Folder", true, false, RecordCase::Folder, "", false},
    {"KeyOutsideTheFiles", true, false, RecordCase::Bytes,
     "stage=in\nusercustom.bin=\n../"
     "userdict.bin=userdict.bin.bak\ninputmethod.ini=inputmethod.ini.bak\nend\n",
     false},
    // Beside the file's own line, a key that names the same file by a path.
    {"PathKeyBesideTheFileLine", true, false, RecordCase::Bytes,
     "stage=in\nusercustom.bin=\nuserdict.bin=\n./userdict.bin=userdict.bin.bak\n"
     "inputmethod.ini=inputmethod.ini.bak\nend\n",
     false},
    {"LaterKey", true, false, RecordCase::Bytes, "version=2\n" + kEarlierForm + "end\n", true},
    {"EarlierForm", true, false, RecordCase::Bytes, kEarlierForm, true},
    {"StaleInLoggedOut", false, true, RecordCase::Bytes, kEarlierForm + "end\n", true},
    {"GarbageLoggedOut", false, false, RecordCase::Bytes, "garbage", false},
    {"CutLoggedOut", false, false, RecordCase::Bytes, kCut, false},
    {"DanglingLinkLoggedOut", false, false, RecordCase::Link, "", false},
    {"EmptyLoggedOut", false, false, RecordCase::Bytes, "", false},
};

class RecordState : public LoginTest, public testing::WithParamInterface<RecordCase> {
protected:
    void putRecord(const RecordCase& c) {
        const std::string path = SwapJournal::path(QDir::homePath()).toStdString();
        ::unlink(path.c_str());
        if (c.kind == RecordCase::Folder) {
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        } else if (c.kind == RecordCase::Link) {
            const std::string target = guitest::privateHome() + "/elsewhere.journal";
            if (!c.bytes.empty()) testsupport::writeFile(target, c.bytes);
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        } else {
            testsupport::writeFile(path, c.bytes);
        }
    }
    // The record as it was put there, kept under a dated name.
    void expectSetAside(const RecordCase& c) {
        const QStringList kept = QDir(QDir::homePath() + "/.config/tavrin")
                                     .entryList({"account-swap.journal.2*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(kept.size(), c.reads ? 0 : 1) << kept.join(" ").toStdString();
        if (c.reads) return;
        const QFileInfo info(QDir::homePath() + "/.config/tavrin/" + kept[0]);
        EXPECT_EQ(info.isSymLink(), c.kind == RecordCase::Link);
        EXPECT_EQ(info.isDir(), c.kind == RecordCase::Folder);
        if (c.kind == RecordCase::Bytes) {
            EXPECT_EQ(testsupport::readFile(info.filePath().toStdString()), c.bytes);
        }
        keptName_ = kept[0].toStdString();
    }
    void logInAndOut(UserLoginDialog& d, QSignalSpy& success, QSignalSpy& logout, const char* when) {
        const int logins = success.count(), logouts = logout.count();
        startLogin(d);
        ASSERT_TRUE(settle(d, [&] { return success.count() == logins + 1; }))
            << when << ": " << label(d, "label_5")->text().toStdString();
        ASSERT_TRUE(d.logout());
        ASSERT_TRUE(settle(d, [&] { return logout.count() == logouts + 1; })) << when;
        expectOwnFiles(when);
    }
    // The user's three files of writeLocalFiles(false), byte for byte, and
    // beside them nothing of a swap but the record set aside.
    void expectOwnFiles(const char* when) {
        EXPECT_FALSE(exists(tavrin("usercustom.bin"))) << when;
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict") << when;
        EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n") << when;
        EXPECT_EQ(swapLeftovers(), keptName_) << when;
        EXPECT_EQ(nickname(), "") << when;
    }

    std::string keptName_;
};

// Whatever record the start finds, it goes on from a state it can follow: a
// record that reads is followed; any other is set aside, and a logged-in
// user's logout brings back each ".bak" beside the three files and deletes
// the account's copies; logged out, nothing is touched. Then the user logs
// in and out as usual.
TEST_P(RecordState, StartLoginAndLogoutEndWithTheOwnFiles) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const RecordCase& c = GetParam();
    writeLocalFiles(false);
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    if (c.loggedIn || c.stale) {
        startLogin(d);
        ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
        ASSERT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
    }
    putRecord(c);
    if (c.stale) userfiles::forgetAccountLocally();

    EXPECT_EQ(userfiles::finishInterruptedSwap(QDir::homePath()), c.stale);
    expectSetAside(c);
    EXPECT_EQ(nickname(), c.loggedIn ? kNick : "");
    if (c.loggedIn) {
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
        ASSERT_TRUE(d.logout());
        ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    }
    expectOwnFiles("after the start");
    logInAndOut(d, success, logout, "after a login and a logout");
}

INSTANTIATE_TEST_SUITE_P(Records, RecordState, testing::ValuesIn(kRecords),
                         [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// ---- the swap's outcomes, file by file ----

struct SwapCase {
    const char* name;
    const char* file;      // null: absent
    const char* handMade;  // a ".bak" the user made; null: none
    // How far the login got: 0 only on record, 1 set aside, 2 the account's
    // copy written as well.
    int reached;
    SwapJournal::Stage stage;  // of the record the swap back reads
    const char* after;         // the file after the swap back; null: absent
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

const SwapCase kSwaps[] = {
    {"OwnFileBack", "LOCAL", nullptr, 2, SwapJournal::Logout, "LOCAL"},
    {"NoOwnFileNoCopyLeft", nullptr, nullptr, 2, SwapJournal::Logout, nullptr},
    {"OnlyOnRecord", "LOCAL", nullptr, 0, SwapJournal::Login, "LOCAL"},
    {"OnlyOnRecordNoOwnFile", nullptr, nullptr, 0, SwapJournal::Login, nullptr},
    {"SetAsideNotYetFetched", "LOCAL", nullptr, 1, SwapJournal::Fetch, "LOCAL"},
    {"HandMadeBackupStays", "LOCAL", "MINE", 2, SwapJournal::Logout, "LOCAL"},
    {"HandMadeBackupWithoutOwnFile", nullptr, "MINE", 2, SwapJournal::Logout, nullptr},
};

class SwapOutcome : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapOutcome, EndsWithTheUsersOwnState) {
    const SwapCase& c = GetParam();
    const QString home = QDir::homePath() + "/swap-" + c.name;
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/.config/tavrin");
    const QString path = UserFileSwap::paths(home)[0];
    const std::string file = path.toStdString();
    if (c.file) testsupport::writeFile(file, c.file);
    if (c.handMade) testsupport::writeFile(file + ".bak", c.handMade);
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    SwapJournal journal = UserFileSwap::plan(home, now);
    ASSERT_EQ(journal.entries.size(), 3);
    if (c.reached >= 1) {
        ASSERT_TRUE(UserFileSwap::moveAside(journal, home, now));
        EXPECT_FALSE(exists(file));
    }
    if (c.reached >= 2) testsupport::writeFile(file, "ACCOUNT");
    journal.stage = c.stage;
    ASSERT_TRUE(journal.write(home));
    SwapJournal read;
    ASSERT_EQ(SwapJournal::read(home, &read), SwapJournal::Read::Ok);
    EXPECT_EQ(read.stage, c.stage);
    ASSERT_EQ(read.entries.size(), 3);
    EXPECT_EQ(read.entries[0].aside, journal.entries[0].aside);
    for (int run = 1; run <= 2; ++run) {
        EXPECT_TRUE(UserFileSwap::prepareLogout(read, home)) << run;
        EXPECT_TRUE(UserFileSwap::restore(read)) << run;
        if (c.after) {
            EXPECT_EQ(testsupport::readFile(file), c.after) << run;
        } else {
            EXPECT_FALSE(exists(file)) << run;
        }
        if (c.handMade) {
            EXPECT_EQ(testsupport::readFile(file + ".bak"), c.handMade) << run;
        } else {
            EXPECT_FALSE(exists(file + ".bak")) << run;
        }
    }
    const QStringList dated = QDir(home + "/.config/tavrin").entryList({"*.bak.*"}, QDir::Files, QDir::Name);
    EXPECT_TRUE(dated.isEmpty()) << dated.join(" ").toStdString();
    EXPECT_TRUE(UserFileSwap::finish(home));
    EXPECT_EQ(SwapJournal::read(home, &read), SwapJournal::Read::None);
    const QStringList drops = QDir(home + "/.config/tavrin").entryList({"*.logout"}, QDir::Files);
    EXPECT_TRUE(drops.isEmpty()) << drops.join(" ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(States, SwapOutcome, testing::ValuesIn(kSwaps),
                         [](const testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

// The record is the program's own: private, and one that names a path out
// of the folder, or that is not a record at all, moves nothing.
TEST(SwapJournal, PrivateAndOnlyItsOwnNames) {
    const QString home = QDir::homePath() + "/journal";
    QDir().mkpath(home + "/.config/tavrin");
    SwapJournal journal = UserFileSwap::plan(home, QDateTime::currentDateTime());
    ASSERT_TRUE(journal.write(home));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(SwapJournal::path(home)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string records[] = {
        "stage=logout\nuserdict.bin=../../.ssh/id_rsa\nend\n",
        "stage=logout\nuserdict.bin=other.bak\nend\n",
        "stage=logout\nnimbo.ini=nimbo.ini.bak\n",
        "stage=gone\nuserdict.bin=userdict.bin.bak\nend\n",
        "userdict.bin=userdict.bin.bak\nend\n",
        "stage=in\nstage=logout\nend\n",
        "stage=in\nuserdict.bin=\nuserdict.bin=userdict.bin.bak\nend\n",
        "stage=in\nend\nuserdict.bin=userdict.bin.bak\n",
        "stage=in\nusercustom.bin=\n../userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin/=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\n./userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\n/home/u/.config/tavrin/"
        "userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin=\n./userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin=\nuserdict.bin/=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin=\ntavrin/"
        "userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin=\n../userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\ninputmethod.ini=\nend\n",
        "stage=logout\ndrop.userdict.bin=userdict.bin.logout\ndrop.userdict.bin=userdict.bin.logout\n"
        "usercustom.bin=\nuserdict.bin=\ninputmethod.ini=\nend\n",
        "stage=in\nusercustom.bin=\nuserdict.bin=\n userdict.bin=userdict.bin.bak\ninputmethod.ini=\nend\n",
        "stage=logout\ncopy.userdict.bin=1:aa\ncopy.userdict.bin=2:bb\nusercustom.bin=\nuserdict.bin=\n"
        "inputmethod.ini=\nend\n",
        "stage=logout\ndrop.usercustom.bin=../../.ssh/"
        "id_rsa\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\nend\n",
        // The cloud dictionaries' folder: only a set-aside name of theirs, once.
        "stage=in\ncelldcits=../../.ssh\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\nend\n",
        "stage=in\ncelldcits=celldcits.bak/..\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\nend\n",
        "stage=in\ncelldcits=other\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\nend\n",
        "stage=in\ncelldcits=\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\nend\n",
        "stage=in\ncelldcits=celldcits.bak\ncelldcits=celldcits.bak.1\nusercustom.bin=\nuserdict.bin=\n"
        "inputmethod.ini=\nend\n",
        "stage=in\ncelldcits=celldcits.bak\nusercustom.bin=\nuserdict.bin=\ninputmethod.ini=\n",
        "garbage",
    };
    for (const std::string& record : records) {
        testsupport::writeFile(SwapJournal::path(home).toStdString(), record);
        SwapJournal read;
        EXPECT_EQ(SwapJournal::read(home, &read), SwapJournal::Read::Damaged) << record;
        EXPECT_TRUE(read.entries.isEmpty()) << record;
    }
}

// A record is followed only when whole: cut at any byte it is not, whatever
// its lines say (one that holds a stamp or the cloud dictionaries' folder
// cannot pass for the earlier form without the closing line); keys of a
// later version are skipped.
TEST(SwapJournal, OnlyAWholeRecordReads) {
    const QString home = QDir::homePath() + "/journal-cut";
    QDir().mkpath(home + "/.config/tavrin");
    testsupport::writeFile((home + "/.config/tavrin/userdict.bin").toStdString(), "LOCAL dict");
    SwapJournal journal = UserFileSwap::plan(home, QDateTime::currentDateTime());
    journal.stage = SwapJournal::Logout;
    journal.entries[0].aside.clear();
    journal.entries[0].copy = "12:ab";
    journal.cellAside = home + "/.config/tavrin/celldcits.bak.20260102-030405";
    ASSERT_TRUE(journal.write(home));
    const std::string whole = testsupport::readFile(SwapJournal::path(home).toStdString());
    SwapJournal read;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        testsupport::writeFile(SwapJournal::path(home).toStdString(), whole.substr(0, cut));
        EXPECT_EQ(SwapJournal::read(home, &read), SwapJournal::Read::Damaged) << whole.substr(0, cut);
    }
    testsupport::writeFile(SwapJournal::path(home).toStdString(), "version=2\n" + whole);
    ASSERT_EQ(SwapJournal::read(home, &read), SwapJournal::Read::Ok);
    EXPECT_EQ(read.stage, SwapJournal::Logout);
    ASSERT_EQ(read.entries.size(), 3);
    EXPECT_EQ(read.entries[0].copy, QString("12:ab"));
    EXPECT_EQ(read.entries[1].aside, journal.entries[1].aside);
    EXPECT_EQ(read.cellAside, journal.cellAside);
}

// A start repairs only what the record names: logged in, nothing; a record
// of a session whose account is gone, or of an unfinished login or logout,
// brings the user's files back and forgets the account.
TEST_F(LoginTest, StartFinishesOrUndoesWhatTheRecordSays) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const SwapJournal::Stage stages[] = {SwapJournal::In, SwapJournal::Login, SwapJournal::Fetch,
                                         SwapJournal::Logout};
    const QString home = QDir::homePath();
    for (SwapJournal::Stage stage : stages) {
        writeLocalFiles(false);
        SwapJournal journal = UserFileSwap::plan(home, QDateTime::currentDateTime());
        journal.stage = stage;
        ASSERT_TRUE(journal.write(home));
        if (stage != SwapJournal::Login) {
            ASSERT_TRUE(UserFileSwap::moveAside(journal, home, QDateTime::currentDateTime()));
            for (const char* name : {"usercustom.bin", "userdict.bin", "inputmethod.ini"})
                testsupport::writeFile(tavrin(name), std::string("ACCOUNT ") + name);
        }
        if (stage == SwapJournal::Logout) {
            // As this version's logout puts it on record, with the stage: the
            // drop name of each copy where the user had no file.
            for (SwapJournal::Entry& entry : journal.entries) {
                if (entry.aside.isEmpty()) entry.drop = SwapJournal::dropPath(entry.file);
            }
            ASSERT_TRUE(journal.write(home));
        }
        testsupport::writeFile(tavrin("nimbo.ini"),
                               std::string("[common]\nuid=SID-1\nuserId=U1\nusername=") + kPhone + "\n");
        NimboConfig::initConfig();
        if (stage == SwapJournal::In) {
            EXPECT_FALSE(userfiles::finishInterruptedSwap(home));
            EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT userdict.bin");
            // The account is forgotten by something else (deleted, say).
            testsupport::writeFile(tavrin("nimbo.ini"), "[common]\nuid=\nuserId=\nusername=13800138000\n");
        }
        EXPECT_TRUE(userfiles::finishInterruptedSwap(home)) << SwapJournal::stageName(stage);
        EXPECT_FALSE(exists(tavrin("usercustom.bin"))) << SwapJournal::stageName(stage);
        EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
        EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
        EXPECT_EQ(swapLeftovers(), "") << SwapJournal::stageName(stage);
        const std::string nimbo = testsupport::readFile(tavrin("nimbo.ini"));
        EXPECT_EQ(nimbo.find("SID-1"), std::string::npos) << nimbo;
        EXPECT_EQ(nimbo.find(kPhone), std::string::npos) << nimbo;
        EXPECT_FALSE(userfiles::finishInterruptedSwap(home));
    }
}

TEST(UserFileSwap, DatedNameNeverTaken) {
    const QString dir = QDir::homePath() + "/swap";
    QDir().mkpath(dir);
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QString backup = dir + "/userdict.bin.bak";
    EXPECT_EQ(UserFileSwap::datedName(backup, now), backup + ".20260102-030405");
    testsupport::writeFile((backup + ".20260102-030405").toStdString(), "a");
    testsupport::writeFile((backup + ".20260102-030405-1").toStdString(), "b");
    EXPECT_EQ(UserFileSwap::datedName(backup, now), backup + ".20260102-030405-2");
}

// ---- the time limit ----

TEST_F(LoginTest, LateSuccessAfterTimeOutIsUndone) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    MessageCapture capture;
    UserLoginDialog d;
    QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
    QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
    startLogin(d);
    // The limit runs out before the worker's result is delivered.
    d.login_timeout();
    EXPECT_EQ(label(d, "label_5")->text(), QString("登录超时"));
    EXPECT_FALSE(label(d, "label_5")->isHidden());
    EXPECT_TRUE(d.findChild<QWidget*>("widget")->isHidden());
    EXPECT_EQ(button(d, "pushButton")->text(), QString("登       录"));
    ASSERT_TRUE(settle(d, [&] { return MessageCapture::count("late login undone") == 1; }));
    EXPECT_EQ(success.count(), 0);
    EXPECT_EQ(logout.count(), 0);
    EXPECT_EQ(label(d, "label_5")->text(), QString("登录超时"));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // As before the attempt: own files, no backups, no account.
    EXPECT_EQ(testsupport::readFile(tavrin("usercustom.bin")), "LOCAL custom");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("inputmethod.ini")), "[common]\ninput_mode=2\n");
    EXPECT_FALSE(exists(tavrin("userdict.bin.bak")));
    EXPECT_EQ(nickname(), "");

    // The next attempt works as usual.
    d.on_pushButton_clicked();
    ASSERT_EQ(button(d, "pushButton")->text(), QString("登录中"));
    ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
    EXPECT_FALSE(d.timedOut());
}

TEST_F(LoginTest, LateFailureAfterTimeOutShowsNothing) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    ASSERT_TRUE(fake_.script("101", R"([{"kind": "reply", "code": "100001", "desc": "wrong"}])"));
    MessageCapture capture;
    UserLoginDialog d;
    startLogin(d);
    d.login_timeout();
    ASSERT_TRUE(settle(d, [&] { return MessageCapture::count("result after the time-out dropped") == 1; }));
    EXPECT_EQ(label(d, "label_5")->text(), QString("登录超时"));
    EXPECT_EQ(MessageCapture::count("late login undone"), 0);
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
}

// The window closes while a login runs: the worker is joined, not cut off,
// so the login either stands as a whole (the page shows it at the next start)
// or did not happen.
TEST_F(LoginTest, DialogDestroyedWhileLoggingInJoinsWorker) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    {
        UserLoginDialog d;
        startLogin(d);
    }
    EXPECT_EQ(nickname(), kNick);
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin.bak")), "LOCAL dict");
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "ACCOUNT dict");
}

// ---- no secrets in the logs ----

TEST_F(LoginTest, LogsHoldNoPasswordDigestOrSession) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    MessageCapture capture;
    {
        UserLoginDialog d;
        QSignalSpy success(&d, &UserLoginDialog::loginSuccess);
        QSignalSpy logout(&d, &UserLoginDialog::logoutNotify);
        startLogin(d);
        ASSERT_TRUE(settle(d, [&] { return success.count() == 1; }));
        ASSERT_TRUE(d.logout());
        ASSERT_TRUE(settle(d, [&] { return logout.count() == 1; }));
    }
    std::string digest, sid;
    for (const Json::Value& r : fake_.requests()) {
        if (r["cmd"].asString() == "101") {
            digest = r["param"]["password"].asString();
            sid = r["issued_sid"].asString();
        }
    }
    ASSERT_EQ(digest.size(), 32u);
    ASSERT_FALSE(sid.empty());
    const std::string program = MessageCapture::lines().join("\n").toStdString();
    EXPECT_NE(program.find("user login, rc=0, errormsg="), std::string::npos) << program;
    const std::string library =
        testsupport::readFile(guitest::privateHome() + "/.cache/tavrin/ime/nimbo.log");
    for (const std::string& secret : {std::string(kPassword), digest, sid}) {
        EXPECT_EQ(program.find(secret), std::string::npos) << secret;
        EXPECT_EQ(library.find(secret), std::string::npos) << secret;
    }
}

// ---- the account page ----

TEST_F(LoginTest, PageLooksLoggedOutAtStart) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    MainWindow window;
    AccountPage* page = window.accountPage();
    EXPECT_EQ(label(*page, "label_36")->text(), QString("未登录"));
    EXPECT_EQ(label(*page, "label_38")->text(), QString("无"));
    EXPECT_EQ(button(*page, "pushButton_11")->text(), QString("点击登录"));
    for (const char* name : {"pushButton_12", "pushButton_13"})
        EXPECT_FALSE(button(*page, name)->isEnabled());
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) EXPECT_FALSE(box->isEnabled());
}

TEST_F(LoginTest, PageLooksLoggedInWithStoredNickname) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    testsupport::writeFile(tavrin("nimbo.ini"), "[common]\nuid=S\nnickname=<i>Bo</i>\n");
    presetIni({{"user_info/upload_last_time", "2026-01-02 03:04:05"}});
    MainWindow window;
    AccountPage* page = window.accountPage();
    EXPECT_EQ(label(*page, "label_36")->text(), QString("已登录"));
    EXPECT_EQ(label(*page, "label_38")->text(), QString("<i>Bo</i>"));
    EXPECT_EQ(label(*page, "label_38")->textFormat(), Qt::PlainText);
    EXPECT_EQ(button(*page, "pushButton_11")->text(), QString("退出登录"));
    EXPECT_EQ(label(*page, "label_40")->text(), QString("最新备份: 2026-01-02 03:04:05"));
    EXPECT_EQ(label(*page, "label_39")->text(), QString("无恢复记录"));
    for (const char* name : {"pushButton_12", "pushButton_13"}) EXPECT_TRUE(button(*page, name)->isEnabled());
}

TEST_F(LoginTest, WindowLogsInAndOutThroughItsDialog) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    writeLocalFiles();
    MainWindow window;
    QList<CellDictMessage> sent;
    QList<InstalledCellDict> installed{{"20", "/d/20.bin"}};
    window.cellDictResync().setSource([&] { return installed; },
                                      [&] {
                                          installed = {{"100", "/d/100.bin"}, {"7", "/d/7.bin"}};
                                      });
    window.cellDictResync().setSender([&](const CellDictMessage& m) { sent.append(m); });
    AccountPage* page = window.accountPage();
    UserLoginDialog& d = window.loginDialog();
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return label(*page, "label_36")->text() == "已登录"; }));
    EXPECT_EQ(label(*page, "label_38")->text().toStdString(), kNick);
    EXPECT_EQ(button(*page, "pushButton_11")->text(), QString("退出登录"));
    EXPECT_TRUE(button(*page, "pushButton_13")->isEnabled());
    // The window reads the account's settings.
    EXPECT_EQ(window.configuration().m_configMap.value("common/input_mode").toString(), QString("1"));
    const QList<CellDictMessage> expected{
        {"100", "/d/100.bin", "addRes"}, {"20", "/d/20.bin", "delRes"}, {"7", "/d/7.bin", "addRes"}};
    EXPECT_EQ(sent, expected);

    sent.clear();
    installed = {{"7", "/d/7.bin"}};
    window.cellDictResync().setSource([&] { return installed; }, [&] { installed = {}; });
    // The logout confirmation, accepted with its left button.
    QTimer::singleShot(0, [] {
        QWidget* sure = QApplication::activeModalWidget();
        ASSERT_NE(sure, nullptr);
        EXPECT_EQ(sure->objectName(), QString("SureDialog"));
        QTest::mouseClick(sure->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    });
    page->on_pushButton_11_clicked();
    ASSERT_TRUE(settle(d, [&] { return label(*page, "label_36")->text() == "未登录"; }));
    EXPECT_EQ(button(*page, "pushButton_11")->text(), QString("点击登录"));
    EXPECT_EQ(label(*page, "label_38")->text(), QString("无"));
    EXPECT_FALSE(button(*page, "pushButton_13")->isEnabled());
    EXPECT_EQ(testsupport::readFile(tavrin("userdict.bin")), "LOCAL dict");
    EXPECT_EQ(sent, (QList<CellDictMessage>{{"7", "/d/7.bin", "delRes"}}));
}

// A settings file that comes in empty or unreadable (the account's copy at a
// login, the user's at a logout) lists no cloud dictionary only because it
// lists nothing: the window writes its defaults into it before it compares,
// and none of the installed dictionaries may be deleted for it.
struct EmptyRecordCase {
    const char* name;
    const char* own;      // the user's settings file when the logout brings it back
    const char* account;  // the account's copy the login brings
};

void PrintTo(const EmptyRecordCase& c, std::ostream* os) { *os << c.name; }

class LoginEmptyRecord : public LoginTest, public testing::WithParamInterface<EmptyRecordCase> {};

const char kListsCell[] = "[common]\ninput_mode=2\n[celldict_set]\n9001=\"1200,cell\"\n";

TEST_P(LoginEmptyRecord, NoCloudDictionaryIsRemovedForIt) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const EmptyRecordCase& c = GetParam();
    const std::string settings = Json::valueToQuotedString(c.account);
    ASSERT_TRUE(fake_.script(
        "1009", R"([{"items": [{"type": "2", "content": "ACCOUNT dict"}, {"type": "18", "content": )" +
                    settings + "}]}]"));
    writeLocalFiles();
    testsupport::writeFile(tavrin("inputmethod.ini"), kListsCell);
    MainWindow window;
    QList<CellDictMessage> sent;
    window.cellDictResync().setSender([&](const CellDictMessage& m) { sent.append(m); });
    AccountPage* page = window.accountPage();
    UserLoginDialog& d = window.loginDialog();
    startLogin(d);
    ASSERT_TRUE(settle(d, [&] { return label(*page, "label_36")->text() == "已登录"; }));
    // What the user's file is when the logout brings it back.
    SwapJournal journal;
    ASSERT_EQ(SwapJournal::read(QDir::homePath(), &journal), SwapJournal::Read::Ok);
    testsupport::writeFile(journal.entries.at(2).aside.toStdString(), c.own);
    QTimer::singleShot(0, [] {
        QTest::mouseClick(QApplication::activeModalWidget()->findChild<QPushButton*>("pushButton_2"),
                          Qt::LeftButton);
    });
    page->on_pushButton_11_clicked();
    ASSERT_TRUE(settle(d, [&] { return label(*page, "label_36")->text() == "未登录"; }));
    for (const CellDictMessage& m : sent) EXPECT_NE(m.command.toStdString(), "delRes") << m.id.toStdString();
}

const EmptyRecordCase kEmptyRecords[] = {
    {"AccountCopyEmpty", kListsCell, ""},
    {"AccountCopyUnreadable", kListsCell, "\x01\x02 no setting at all\n"},
    {"OwnFileEmpty", "", kListsCell},
    {"OwnFileUnreadable", "\x01\x02 no setting at all\n", kListsCell},
};

INSTANTIATE_TEST_SUITE_P(Files, LoginEmptyRecord, testing::ValuesIn(kEmptyRecords),
                         [](const testing::TestParamInfo<EmptyRecordCase>& info) { return info.param.name; });

// ---- the user's cloud dictionaries across a login ----

// The user's dictionary 9001, listed by the user's settings (kListsCell).
const std::string kCell("CELL 9001 \0\xff", 12);
std::string cellFile(const char* id) { return tavrin("celldcits/") + id + ".bin"; }
std::string cellAside(const char* id) { return tavrin("celldcits.bak/") + id + ".bin"; }

// The account's copies with settings of its own.
std::string accountCopies(const char* settings) {
    return R"([{"items": [{"type": "2", "content": "ACCOUNT dict"}, {"type": "18", "content": )" +
           Json::valueToQuotedString(settings) + "}]}]";
}

// The user's files, with settings that list the user's dictionary 9001 and its file.
void writeFilesWithCell() {
    writeLocalFiles();
    testsupport::writeFile(tavrin("inputmethod.ini"), kListsCell);
    QDir().mkpath(QDir::homePath() + "/.config/tavrin/celldcits");
    testsupport::writeFile(cellFile("9001"), kCell);
}

const char kAccountListsNone[] = "[common]\ninput_mode=1\n";
const char kAccountListsCell[] = "[common]\ninput_mode=1\n[celldict_set]\n9001=\"1200,cell\"\n";

CustomTable* cellTable(MainWindow& window) {
    return static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage))->cellTable();
}
// What the dictionary page shows for the dictionary of its first row.
QString shownCount(MainWindow& window) {
    CustomTable* table = cellTable(window);
    return table->model()->index(1, 2).data().toString();
}

struct CellLoginCase {
    const char* name;
    const char* account;  // the account's settings
    const char* logoff;   // the fake's answer to the logoff; null: as usual
};

void PrintTo(const CellLoginCase& c, std::ostream* os) { *os << c.name; }

class LoginCellDict : public LoginTest, public testing::WithParamInterface<CellLoginCase> {};

// The user's own dictionary is never deleted for an account's session: where
// the account does not list it, the login sets it aside with the user's
// files (the module is told "delRes" and unloads it) and the logout puts it
// back byte for byte and has the module load it from its file, with no
// download, also when the service cannot be reached; where the account lists
// it, it stays. The page shows it installed afterwards.
TEST_P(LoginCellDict, TheUsersDictionaryIsBackAfterTheLogout) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    const CellLoginCase& c = GetParam();
    const bool listed = std::string(c.account) == kAccountListsCell;
    ASSERT_TRUE(fake_.script("1009", accountCopies(c.account)));
    writeFilesWithCell();
    MessageCapture capture;
    MainWindow window;
    ASSERT_TRUE(logInThroughWindow(window));
    EXPECT_EQ(MessageCapture::count("delete local file dict"), 0);
    if (listed) {
        EXPECT_EQ(testsupport::readFile(cellFile("9001")), kCell);
        EXPECT_EQ(MessageCapture::count("delRes"), 0);
    } else {
        EXPECT_FALSE(exists(cellFile("9001")));
        EXPECT_EQ(testsupport::readFile(cellAside("9001")), kCell);
        EXPECT_EQ(MessageCapture::count("delRes 9001"), 1);
        EXPECT_EQ(MessageCapture::count("local file dict kept"), 1);
        SwapJournal journal;
        ASSERT_EQ(SwapJournal::read(QDir::homePath(), &journal), SwapJournal::Read::Ok);
        EXPECT_EQ(journal.cellAside.toStdString(), tavrin("celldcits.bak"));
    }
    EXPECT_EQ(cellTable(window)->rowCount(), listed ? 2 : 1);

    if (c.logoff) {
        ASSERT_TRUE(fake_.script("103", c.logoff));
    }
    ASSERT_TRUE(logOutThroughWindow(window));
    EXPECT_EQ(testsupport::readFile(cellFile("9001")), kCell);
    EXPECT_EQ(swapLeftovers(), "");
    EXPECT_EQ(MessageCapture::count("delete local file dict"), 0);
    EXPECT_EQ(MessageCapture::count("addRes 9001 from its file"), listed ? 0 : 1);
    EXPECT_EQ(MessageCapture::count("by its id"), 0);
    ASSERT_EQ(cellTable(window)->rowCount(), 2);
    EXPECT_EQ(shownCount(window), QString("1200"));
}

const CellLoginCase kCellLogins[] = {
    {"NotListedByTheAccount", kAccountListsNone, nullptr},
    {"NotListedAndNoNetworkAtTheLogout", kAccountListsNone, R"([{"kind": "drop"}])"},
    {"ListedByTheAccount", kAccountListsCell, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Accounts, LoginCellDict, testing::ValuesIn(kCellLogins),
                         [](const testing::TestParamInfo<CellLoginCase>& info) { return info.param.name; });

// A restore while logged in replaces the settings too: the user's dictionary
// it no longer lists goes aside with the user's files and comes back at the
// logout; one that came with the account (the module downloaded it) is
// deleted as before.
TEST_F(LoginTest, ARestoreSetsAsideOnlyTheUsersDictionary) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(fake_.script("1009", accountCopies("[common]\ninput_mode=1\n[celldict_set]\n"
                                                   "9001=\"1200,cell\"\n9002=\"10,account\"\n")));
    writeFilesWithCell();
    MessageCapture capture;
    MainWindow window;
    ASSERT_TRUE(logInThroughWindow(window));
    EXPECT_EQ(MessageCapture::count("addRes 9002 by its id"), 1);
    testsupport::writeFile(cellFile("9002"), "ACCOUNT 9002");  // as the module downloads it
    // What the restore's worker and the window do with restored settings that list neither.
    testsupport::writeFile(tavrin("inputmethod.ini"), kAccountListsNone);
    window.configuration().reload();
    window.cellDictResync().run();
    EXPECT_FALSE(exists(cellFile("9001")));
    EXPECT_EQ(testsupport::readFile(cellAside("9001")), kCell);
    EXPECT_FALSE(exists(cellFile("9002")));
    EXPECT_FALSE(exists(cellAside("9002")));
    EXPECT_EQ(MessageCapture::count("delete local file dict"), 1);

    ASSERT_TRUE(logOutThroughWindow(window));
    EXPECT_EQ(testsupport::readFile(cellFile("9001")), kCell);
    EXPECT_FALSE(exists(cellFile("9002")));
    EXPECT_EQ(swapLeftovers(), "");
}

// A login undone at the next start (one that could not be undone on a full
// disk, or a program stopped before its logout finished) puts the user's
// dictionary back too, and the module is told to load it from its file.
TEST_F(LoginTest, TheNextStartPutsBackTheDictionaryOfALoginItUndoes) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(fake_.script("1009", accountCopies(kAccountListsNone)));
    writeFilesWithCell();
    {
        MainWindow window;
        ASSERT_TRUE(logInThroughWindow(window));
    }
    ASSERT_EQ(testsupport::readFile(cellAside("9001")), kCell);
    // As a login that could not be undone leaves its record.
    SwapJournal journal;
    ASSERT_EQ(SwapJournal::read(QDir::homePath(), &journal), SwapJournal::Read::Ok);
    journal.stage = SwapJournal::Fetch;
    ASSERT_TRUE(journal.write(QDir::homePath()));
    QStringList back;
    EXPECT_TRUE(userfiles::finishInterruptedSwap(QDir::homePath(), &back));
    EXPECT_EQ(back, QStringList{QString::fromStdString(cellFile("9001"))});
    EXPECT_EQ(testsupport::readFile(cellFile("9001")), kCell);
    // The user's settings, as the window had written its defaults into them.
    const std::string settings = testsupport::readFile(tavrin("inputmethod.ini"));
    EXPECT_NE(settings.find("input_mode=2"), std::string::npos) << settings;
    EXPECT_EQ(swapLeftovers(), "");
    EXPECT_EQ(nickname(), "");
    MessageCapture capture;
    MainWindow restarted;
    appcommon::tellModuleOfRepair({userfiles::StartRepair::Finished, back, {}});
    EXPECT_EQ(MessageCapture::count("addRes 9001 from its file"), 1);
    ASSERT_EQ(cellTable(restarted)->rowCount(), 2);
    EXPECT_EQ(shownCount(restarted), QString("1200"));
}

// ---- cloud dictionary resync ----

struct ResyncCase {
    const char* name;
    QList<InstalledCellDict> before;
    QList<InstalledCellDict> after;
    QList<CellDictMessage> sent;
    bool recordCut = false;  // the settings file read after the refresh is not whole
};

void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class CellDictResyncCases : public testing::TestWithParam<ResyncCase> {};

TEST_P(CellDictResyncCases, SendsChangesInIdTextOrder) {
    const ResyncCase& c = GetParam();
    MessageCapture capture;
    QList<InstalledCellDict> list = c.before;
    QList<CellDictMessage> sent;
    CellDictResync resync;
    resync.setSource([&] { return list; }, [&] { list = c.after; });
    resync.setRecordCheck([&] { return !c.recordCut; });
    resync.setSender([&](const CellDictMessage& m) { sent.append(m); });
    EXPECT_EQ(resync.run(), c.sent);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(MessageCapture::count("cell dict changed, value="), 1);
}

const ResyncCase kResyncs[] = {
    {"Unchanged", {{"1", "/a"}, {"2", "/b"}}, {{"1", "/a"}, {"2", "/b"}}, {}},
    {"BothEmpty", {}, {}, {}},
    {"ReplacedAByB", {{"5", "/a"}}, {{"6", "/b"}}, {{"5", "/a", "delRes"}, {"6", "/b", "addRes"}}},
    {"StringOrder",
     {},
     {{"20", "/t"}, {"100", "/h"}, {"3", "/3"}},
     {{"100", "/h", "addRes"}, {"20", "/t", "addRes"}, {"3", "/3", "addRes"}}},
    {"AllRemoved", {{"9", "/9"}, {"10", "/10"}}, {}, {{"10", "/10", "delRes"}, {"9", "/9", "delRes"}}},
    {"DuplicateBeforeKept", {{"4", "/4"}, {"4", "/4"}}, {{"4", "/4"}}, {}},
    // An empty or cut settings file lists nothing: no dictionary file is deleted for it.
    {"CutRecordRemovesNothing", {{"9001", "/9001"}, {"10", "/10"}}, {}, {}, true},
    {"CutRecordStillAdds", {{"1", "/1"}}, {{"2", "/2"}}, {{"2", "/2", "addRes"}}, true},
};

INSTANTIATE_TEST_SUITE_P(Lists, CellDictResyncCases, testing::ValuesIn(kResyncs),
                         [](const testing::TestParamInfo<ResyncCase>& info) { return info.param.name; });

TEST(CellDictResync, WithoutSourceSendsNothing) {
    CellDictResync resync;
    EXPECT_TRUE(resync.run().isEmpty());
}

}  // namespace
