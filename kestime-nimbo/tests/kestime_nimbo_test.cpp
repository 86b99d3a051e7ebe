// kestime-nimbo run as a program against the fake service: anonymous login only
// while no user id is stored, one activity report per calendar day, its exit status
// and its log lines; and the same on a disk that fills at each step of a run, or
// whose every step fails in turn.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "full_disk.h"
#include "nimbo_test_fixture.h"
#include "test_support.h"

extern char** environ;

namespace {

std::string dayOf(time_t when) {
    tm parts{};
    localtime_r(&when, &parts);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string today() { return dayOf(time(nullptr)); }

// Local noon of the day before today.
time_t yesterdayNoon() {
    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    parts.tm_mday -= 1;
    parts.tm_hour = 12;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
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
    // The program with the file step counter preloaded, held before file-changing
    // call `hold` of "~/.config/tavrin" (0: never) while `atHold` runs; the steps
    // are logged to stepLog(). The exit status as run() gives it; *held says
    // whether the run came to that call.
    int runHeld(long hold, const std::function<void()>& atHold, bool* held) {
        return runStepped({"KESTIME_STEP_HOLD=" + std::to_string(hold)}, atHold, held);
    }
    // The same with file-changing call `step` failing with `error` instead.
    int runFailing(long step, int error) {
        bool held = false;
        return runStepped(
            {"KESTIME_STEP_FAIL=" + std::to_string(step), "KESTIME_STEP_ERRNO=" + std::to_string(error)},
            [] {}, &held);
    }
    // The program with the file step counter preloaded and given `settings`.
    int runStepped(const std::vector<std::string>& settings, const std::function<void()>& atHold,
                   bool* held) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) env.push_back(*e);
        std::string preload = KESTIME_SANITIZER_PRELOAD;
        for (const char* more : {static_cast<const char*>(getenv("LD_PRELOAD")), KESTIME_FILE_STEP_STOP})
            if (more && *more) preload += (preload.empty() ? "" : ":") + std::string(more);
        env.push_back("LD_PRELOAD=" + preload);
        env.push_back("KESTIME_STEP_FOLDER=" + tmp_.path() + "/.config/tavrin");
        env.insert(env.end(), settings.begin(), settings.end());
        env.push_back("KESTIME_STEP_LOG=" + stepLog());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        std::string program = KESTIME_NIMBO_EXE;
        char* argv[] = {&program[0], nullptr};
        unlink(stepLog().c_str());
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, tmp_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&files);
        *held = false;
        if (spawned != 0) return -1;
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            *held = true;
            atHold();
            kill(pid, SIGCONT);
            waitpid(pid, &status, 0);
        }
        out_ = testsupport::readFile(tmp_.file("out"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string stepLog() const { return tmp_.file("steps"); }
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

// A run whose disk fills before one of its file steps, then a run on the still
// full disk, then one after it is freed: the day is reported once, with the
// counter the stored state gives, and recorded; a run ends with 0 exactly when
// what it did is on disk. "nimbo.ini" is there whole or not at all.
struct FullDiskCase {
    const char* name;
    bool knownUser;  // else a new user without "nimbo.ini"
    const char* days;
    const char* activestat;
    // Control values of 2,000 bytes the service hands out with the report,
    // past the room held for it before the report is sent; those within the
    // budget are kept, "big0" on.
    int bigControls = 0;
    int controlsKept = 0;
};

// The service's reply to the report: `count` control values of 2,000 bytes.
std::string bigControlsReply(int count) {
    Json::Value ctrls(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value pair(Json::arrayValue);
        pair.append("big" + std::to_string(i));
        pair.append(std::string(2000, 'v'));
        ctrls.append(pair);
    }
    Json::Value plan;
    plan["config"][0]["code"] = "cfg";
    plan["config"][0]["ctrls"] = ctrls;
    Json::Value plans(Json::arrayValue);
    plans.append(plan);
    return Json::writeString(Json::StreamWriterBuilder(), plans);
}

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

// A run of a user whose "nimbo.ini" is as a case says, and what it records.
class KestimeNimboReport : public KestimeNimbo {
protected:
    void begin(const FullDiskCase& c) {
        remove(stateFile().c_str());
        if (!c.knownUser) return;
        const time_t before = yesterdayNoon();
        testsupport::writeFile(
            stateFile(), "[common]\nuid=U-7\nactiveTime=" + std::to_string(static_cast<long long>(before)) +
                             "\nactiveStat=5\ndate=" + dayOf(before) + "\n");
    }
    // The day's report on record with its counter and the control values kept.
    bool recorded(const FullDiskCase& c) const {
        const std::string text = state();
        for (int i = 0; i < c.bigControls; ++i)
            if ((text.find("\nbig" + std::to_string(i) + "=") != std::string::npos) != (i < c.controlsKept))
                return false;
        return text.find("date=" + today() + "\n") != std::string::npos &&
               text.find("\nactiveTime=") != std::string::npos &&
               text.find(std::string("activeStat=") + c.activestat + "\n") != std::string::npos &&
               text.find("\nactiveTime=" + std::to_string(static_cast<long long>(yesterdayNoon()))) ==
                   std::string::npos;
    }
    void expectWholeOrNone() const {
        if (testsupport::fileExists(stateFile())) {
            EXPECT_EQ(state().rfind("[common]\n", 0), 0u) << "a cut nimbo.ini: \"" << state() << "\"";
        }
    }
    // The names in "~/.config/tavrin".
    std::vector<std::string> namesInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp_.path() + "/.config/tavrin"))
            names.push_back(e.path().filename());
        return names;
    }
    // The reports among the requests from `from` on (before `to`), each
    // checked for the counter the case's stored state gives.
    int reportsSince(Json::Value::ArrayIndex from, const FullDiskCase& c,
                     Json::Value::ArrayIndex to = Json::Value::maxUInt) {
        int reports = 0;
        const Json::Value requests = fake_.requests();
        for (Json::Value::ArrayIndex i = from; i < requests.size() && i < to; ++i) {
            const Json::Value& r = requests[i];
            if (r["cmd"].asString() != "1018") continue;
            ++reports;
            EXPECT_EQ(r["activity"]["days"].asString(), c.days);
            EXPECT_EQ(r["activity"]["activestat"].asString(), c.activestat);
        }
        return reports;
    }
};

class KestimeNimboFullDisk : public KestimeNimboReport, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(KestimeNimboFullDisk, TheDayIsReportedOnceWithItsCounter) {
    const FullDiskCase& c = GetParam();
    const std::string folder = tmp_.path() + "/.config/tavrin";
    if (c.bigControls > 0) ASSERT_TRUE(fake_.script("1018", bigControlsReply(c.bigControls)));
    bool lastStep = false;
    for (long step = 1; step <= 64 && !lastStep; ++step) {
        SCOPED_TRACE("the disk full from file step " + std::to_string(step));
        const std::string day = today();
        const Json::Value::ArrayIndex sentBefore = fake_.requests().size();
        const size_t succBefore = count(programLog(), "main | ActiveInfo succ");
        begin(c);
        int ends[3];
        bool recordedBy[3];
        std::string steps;
        {
            testsupport::FullDisk disk(folder, testsupport::FullDisk::kRoomy);
            if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
            bool held = false;
            ends[0] = runHeld(
                step, [&disk] { disk.fill(0); }, &held);
            steps = testsupport::readFile(stepLog());
            lastStep = !held;
            recordedBy[0] = recorded(c);
            expectWholeOrNone();
            disk.fill(0);
            ends[1] = run();
            recordedBy[1] = recorded(c);
            expectWholeOrNone();
        }
        ends[2] = run();
        recordedBy[2] = recorded(c);
        if (today() != day) GTEST_SKIP() << "ran across midnight";

        int logins = 0;
        const Json::Value requests = fake_.requests();
        for (Json::Value::ArrayIndex i = sentBefore; i < requests.size(); ++i)
            logins += requests[i]["cmd"].asString() == "1017";
        EXPECT_EQ(reportsSince(sentBefore, c), 1) << programLog();
        EXPECT_EQ(logins, c.knownUser ? 0 : 1);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(ends[r] == 0, recordedBy[r]) << "run " << r + 1 << " ended with " << ends[r] << "\n"
                                                   << state();
        EXPECT_TRUE(recordedBy[2]) << state();
        EXPECT_EQ(count(programLog(), "main | ActiveInfo succ"), succBefore + 1);
        // Nothing the runs left beside the file.
        const std::vector<std::string> names = namesInFolder();
        EXPECT_EQ(names.size(), 2u) << testing::PrintToString(names);
        // The run that was never held saved the report's state in one save (a
        // new user's id in one before it).
        if (lastStep) {
            EXPECT_EQ(count(steps, " rename "), c.knownUser ? 1u : 2u) << steps;
        }
    }
    EXPECT_TRUE(lastStep) << "the run has more file steps than tried";
}

INSTANTIATE_TEST_SUITE_P(Cases, KestimeNimboFullDisk,
                         ::testing::Values(FullDiskCase{"KnownUser", true, "1", "11"},
                                           FullDiskCase{"NewUser", false, "0", "1"},
                                           FullDiskCase{"KnownUserWithControls", true, "1", "11", 10, 8}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

// A known user's run whose file steps fail in turn, each with room on the disk,
// as on a disk that failed or a file system turned read-only: the report is
// sent only once the room for its save is held; a run ends with 0 exactly when
// the report is on record, and one that could not record it ends with 252,
// says so and leaves "nimbo.ini" as it was, so that the next run reports the
// day from the stored counter and records it.
struct FailedStepCase {
    const char* name;
    int error;
};

void PrintTo(const FailedStepCase& c, std::ostream* os) { *os << c.name; }

class KestimeNimboFailedStep : public KestimeNimboReport,
                               public ::testing::WithParamInterface<FailedStepCase> {};

TEST_P(KestimeNimboFailedStep, ARunEndsWithZeroExactlyWhenItsReportIsOnRecord) {
    const FullDiskCase known{"KnownUser", true, "1", "11"};
    bool lastStep = false;
    int failedBeforeSending = 0, failedAfterSending = 0;
    for (long step = 1; step <= 64 && !lastStep; ++step) {
        SCOPED_TRACE("file step " + std::to_string(step) + " failing");
        const std::string day = today();
        const Json::Value::ArrayIndex sentBefore = fake_.requests().size();
        const size_t logBefore = programLog().size();
        const size_t libraryLogBefore = nimboLog().size();
        begin(known);
        const std::string before = state();
        const int end = runFailing(step, GetParam().error);
        const std::string steps = testsupport::readFile(stepLog());
        lastStep = steps.find(" failed\n") == std::string::npos;
        const bool onRecord = recorded(known);
        const std::string left = state();
        const std::string runLog = programLog().substr(logBefore);
        const std::string libraryLog = nimboLog().substr(libraryLogBefore);
        const Json::Value::ArrayIndex sentByRun = fake_.requests().size();
        const int next = run();
        if (today() != day) GTEST_SKIP() << "ran across midnight";

        const int reports = reportsSince(sentBefore, known, sentByRun);
        EXPECT_EQ(end == 0, onRecord) << "ended with " << end << "\n" << steps << left;
        EXPECT_LE(reports, 1);
        if (!onRecord) {
            EXPECT_EQ(end, 252) << runLog;
            EXPECT_EQ(left, before);
            EXPECT_EQ(runLog.find("main | ActiveInfo succ"), std::string::npos) << runLog;
            EXPECT_NE(runLog.find("main | ActiveInfo error:-4, the report cannot be recorded in nimbo.ini"),
                      std::string::npos)
                << runLog;
            // Whether the room was held, and so the report sent, before the failure.
            const bool notHeld =
                libraryLog.find("no room to record a report in nimbo.ini, none sent") != std::string::npos;
            EXPECT_EQ(reports, notHeld ? 0 : 1) << libraryLog;
            ++(notHeld ? failedBeforeSending : failedAfterSending);
        }
        // The next run reports the day once when none is on record, and records it.
        EXPECT_EQ(next, 0) << out_;
        EXPECT_TRUE(recorded(known)) << state();
        EXPECT_EQ(reportsSince(sentByRun, known), onRecord ? 0 : 1);
        const std::vector<std::string> names = namesInFolder();
        EXPECT_EQ(names.size(), 2u) << testing::PrintToString(names);  // with "inputmethod.ini"
    }
    EXPECT_TRUE(lastStep) << "the run has more file steps than tried";
    // Steps of holding the room and of the save into it both failed.
    EXPECT_GT(failedBeforeSending, 0);
    EXPECT_GT(failedAfterSending, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, KestimeNimboFailedStep,
                         ::testing::Values(FailedStepCase{"IoError", EIO}, FailedStepCase{"ReadOnly", EROFS}),
                         [](const ::testing::TestParamInfo<FailedStepCase>& info) {
                             return info.param.name;
                         });

}  // namespace
