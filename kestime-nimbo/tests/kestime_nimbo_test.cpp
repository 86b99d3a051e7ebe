// kestime-nimbo run as a program against the fake service: anonymous login only
// while no user id is stored, one activity report per calendar day, its exit status
// and its log lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "nimbo_test_fixture.h"
#include "test_support.h"

namespace {

std::string today() {
    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// The program stores the day it began on: a run that started on `before` and
// went on past midnight stores that day or the next.
bool storesDayOfRun(const std::string& state, const std::string& before) {
    return state.find("date=" + before + "\n") != std::string::npos ||
           state.find("date=" + today() + "\n") != std::string::npos;
}

class KestimeNimbo : public NimboTestFixture {
protected:
    // The anonymous login is served over plain http, the activity report over TLS.
    KestimeNimbo() : NimboTestFixture({{"NIMBO_SERVICE_HOST", kPlain}, {"NIMBO_LOG_HOST", kTls}}) {}
    void SetUp() override {
        NimboTestFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::writeFile(settingsFile(), "[common]\n");
    }
    std::string settingsFile() const { return tmp_.path() + "/.config/tavrin/inputmethod.ini"; }
    std::string programLog() const {
        return testsupport::readFile(tmp_.path() + "/.cache/tavrin/ime/kestime-nimbo.log");
    }
    // The low eight bits of main's result, as the module sees them.
    int run() {
        std::string command =
            std::string("'") + KESTIME_NIMBO_EXE + "' >'" + tmp_.file("out") + "' 2>&1 </dev/null";
        int rc = system(command.c_str());
        out_ = testsupport::readFile(tmp_.file("out"));
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    int commandCount(const char* cmd) {
        int n = 0;
        for (const Json::Value& r : fake_.requests()) n += r["cmd"].asString() == cmd;
        return n;
    }
    std::string out_;
};

TEST_F(KestimeNimbo, FirstRunLogsInThenReportsOncePerDay) {
    const std::string day = today();
    EXPECT_EQ(run(), 0) << out_;
    EXPECT_EQ(commandCount("1017"), 1);
    EXPECT_EQ(commandCount("1018"), 1);
    EXPECT_NE(state().find("uid=fake-uid-0001\n"), std::string::npos) << state();
    EXPECT_TRUE(storesDayOfRun(state(), day)) << state();
    std::string log = programLog();
    for (const char* line :
         {"main | AnonLoginInfo not login, start", "main | AnonLoginInfo succ", "main | AnonLoginInfo finish",
          "main | ActiveInfo start", "main | ActiveInfo succ", "main | ActiveInfo end", "main | enter.",
          "main | leave.", "pHOME:"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(out_.find("kestime-nimbo | cfg_file:" + tmp_.path() +
                        "/.cache/tavrin/ime/kestime-nimbo.ini, log_file:" + tmp_.path() +
                        "/.cache/tavrin/ime/kestime-nimbo.log\n"),
              std::string::npos)
        << out_;

    // The same day again: nothing is sent (a new day rightly reports again).
    EXPECT_EQ(run(), 0) << out_;
    if (today() == day) EXPECT_EQ(fake_.requests().size(), 2u);
}

TEST_F(KestimeNimbo, StoredUidSkipsTheLogin) {
    testsupport::writeFile(stateFile(), "[common]\nuid=ACCOUNT-1\ndate=2001-02-03\n");
    const std::string day = today();
    EXPECT_EQ(run(), 0) << out_;
    EXPECT_EQ(commandCount("1017"), 0);
    ASSERT_EQ(commandCount("1018"), 1);
    EXPECT_EQ(fake_.requests()[0]["envelope"]["uid"].asString(), "ACCOUNT-1");
    EXPECT_NE(state().find("uid=ACCOUNT-1\n"), std::string::npos) << state();
    EXPECT_TRUE(storesDayOfRun(state(), day)) << state();
}

// Logged in to an account, the stored user id is its session id: the report reaches
// the service over TLS and nothing on the plain listener ever holds the id.
TEST_F(KestimeNimbo, AccountSessionIdTravelsOverTlsOnly) {
    const char* session = "SESSION-5a7e1d";
    testsupport::writeFile(stateFile(), std::string("[common]\nuid=") + session +
                                            "\nuserId=77\nusername=ann\ndate=2001-02-03\n");
    const std::string day = today();
    EXPECT_EQ(run(), 0) << out_ << programLog();
    Json::Value requests = fake_.requests();
    int reports = 0;
    for (const Json::Value& r : requests) {
        if (r["cmd"].asString() == "1018") {
            ++reports;
            EXPECT_TRUE(r["tls"].asBool()) << r.toStyledString();
            EXPECT_EQ(r["envelope"]["uid"].asString(), session);
        }
        if (!r["tls"].asBool())
            EXPECT_EQ(r.toStyledString().find(session), std::string::npos) << r.toStyledString();
    }
    EXPECT_EQ(reports, 1) << requests.toStyledString();
    EXPECT_TRUE(storesDayOfRun(state(), day)) << state();
}

TEST_F(KestimeNimbo, DateOfTodaySendsNothing) {
    // Also what a dictation earlier today leaves behind.
    const std::string day = today();
    testsupport::writeFile(stateFile(), "[common]\nuid=U\ndate=" + day + "\ndate_cnt=3\n");
    EXPECT_EQ(run(), 0) << out_;
    // Without "inputmethod.ini" the status is the parser's code.
    ASSERT_EQ(remove(settingsFile().c_str()), 0);
    EXPECT_NE(run(), 0) << out_;
    // Past midnight the stored day is no longer today's, and a report is due.
    if (today() != day) GTEST_SKIP() << "ran across midnight";
    EXPECT_EQ(fake_.requests().size(), 0u);
}

TEST_F(KestimeNimbo, UnreachableService) {
    testsupport::ScopedEnv nowhere("NIMBO_SERVICE_HOST", "127.0.0.1:1");
    EXPECT_EQ(run(), 254) << out_;  // -2
    EXPECT_EQ(fake_.requests().size(), 0u);
    std::string log = programLog();
    EXPECT_NE(log.find("main | AnonLoginInfo error:-2"), std::string::npos) << log;
    EXPECT_NE(log.find("main | AnonLoginInfo finish"), std::string::npos) << log;
    EXPECT_EQ(log.find("main | ActiveInfo start"), std::string::npos) << log;
    EXPECT_EQ(state().find("uid="), std::string::npos) << state();
}

TEST_F(KestimeNimbo, FailedReportKeepsTheDate) {
    testsupport::writeFile(stateFile(), "[common]\nuid=U\ndate=2001-02-03\n");
    ASSERT_TRUE(fake_.script("1018", R"([{"retCode": "100201"}])"));
    EXPECT_EQ(run(), 100201 & 0xff) << out_;
    EXPECT_NE(programLog().find("main | ActiveInfo error:100201"), std::string::npos) << programLog();
    EXPECT_NE(state().find("date=2001-02-03\n"), std::string::npos) << state();
    // The next run of the same day tries again.
    ASSERT_TRUE(fake_.script("1018", R"([{"retCode": "000000"}])"));
    EXPECT_EQ(run(), 0) << out_;
    EXPECT_EQ(commandCount("1018"), 2);
}

// Without HOME the program keeps its state and its log under the password database's
// home (this test program's private one): a state file planted in the working folder
// (here one that claims a user id) decides nothing, and no log is written there.
TEST_F(KestimeNimbo, WithoutHome) {
    const std::string pw = testsupport::passwordHome();
    ASSERT_FALSE(pw.empty());
    const std::string planted = tmp_.path() + "/~/.config/tavrin/nimbo.ini";
    std::filesystem::create_directories(tmp_.path() + "/~/.config/tavrin");
    testsupport::writeFile(planted, "[common]\nuid=PLANTED\n");
    testsupport::ScopedEnv noHome("HOME", nullptr);
    int rc;
    {
        testsupport::ScopedCwd inCwd(tmp_.path());
        ASSERT_TRUE(inCwd.entered());
        rc = run();
    }
    const std::string logFolder = pw + "/.cache/tavrin/ime/";
    const std::string pwState = testsupport::readFile(pw + "/.config/tavrin/nimbo.ini");
    const std::string pwLog = testsupport::readFile(logFolder + "kestime-nimbo.log");
    std::filesystem::remove_all(pw + "/.config");
    std::filesystem::remove_all(pw + "/.cache");
    EXPECT_EQ(rc, 0) << out_;
    EXPECT_EQ(commandCount("1017"), 1);
    EXPECT_NE(pwState.find("uid=fake-uid-0001\n"), std::string::npos) << pwState;
    EXPECT_EQ(testsupport::readFile(planted), "[common]\nuid=PLANTED\n");
    EXPECT_NE(out_.find("kestime-nimbo | cfg_file:" + logFolder + "kestime-nimbo.ini, log_file:" + logFolder +
                        "kestime-nimbo.log\n"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("pHOME:NULL"), std::string::npos) << out_;
    EXPECT_NE(pwLog.find("main | AnonLoginInfo succ"), std::string::npos) << pwLog;
    EXPECT_FALSE(testsupport::fileExists(tmp_.path() + "/~/.cache"));
}

}  // namespace
