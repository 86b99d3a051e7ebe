// A login (with and without the user's phrases) and a logout stopped by
// SIGKILL just before each call that changes a file in "~/.config/tavrin",
// one probe process per stop point against the fake online service; then the
// start-up repair, and what a user does next. After the repair the files match
// what the account state says: logged out with the user's own files, or
// logged in with the account's copies in use and the user's set aside. A
// logout (after a login, when the repair left nobody logged in) then leaves
// the user's three files as they were, and nothing beside them. Two cases
// add the module, which writes "userdict.bin" at any time, as a writer in a
// process of its own: once while the login waits for the service, once after
// the stopped logout removed the account's copy; its words are the user's.
// One more has the module save the account session's words over the copy it
// read wherever the stopped logout left it in place: no logout keeps them.
// Then a logout with the disk full from each of its steps on (each in a probe
// process): what it shows, the next start, and a restore then all find the
// user's files safe, and no account's copy in use while logged out; where it
// showed the account still logged in, the next start finds it so. A login
// likewise: every login the full disk stops is undone, and where not even a
// write within a file can be made, the window and the next start show the
// account as the disk holds it. Last, a
// logout held before each of its steps while the module saves, then going on;
// and a start stopped at each step of taking a damaged record's place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_nimbo.h"
#include "swap_probe.h"
#include "test_support.h"

namespace {

using swapprobe::joined;
using swapprobe::namesIn;
using swapprobe::Probe;
using swapprobe::ProbeRun;

using swapprobe::kPassword;
using swapprobe::kPhone;
const char kAnonymous[] = "ANON-42";
// Stop points tried side by side, each in a home of its own.
const int kWorkers = 4;

const std::map<std::string, std::string> kOwn = {{"usercustom.bin", "LOCAL custom"},
                                                 {"userdict.bin", "LOCAL dict"},
                                                 {"inputmethod.ini", "[common]\ninput_mode=2\n"}};
// The user's settings where they list the user's cloud dictionary 9001, and
// its file.
const char kOwnListingCell[] = "[common]\ninput_mode=2\n[celldict_set]\n9001=\"1200,cell\"\n";
const std::string kCell("CELL 9001 \0\xff", 12);
const std::map<std::string, std::string> kAccount = {{"usercustom.bin", "ACCOUNT custom"},
                                                     {"userdict.bin", "ACCOUNT dict"},
                                                     {"inputmethod.ini", "[common]\ninput_mode=1\n"}};
// What the module saves when it writes the user dictionary.
const char kModuleWords[] = "MODULE words";
// What the module saves over the account's dictionary it read, in the
// account's session.
const char kSessionWords[] = "ACCOUNT dict SESSION words";

// When the module's writer puts a new "userdict.bin" in place.
enum class Writer {
    None,
    // While the login waits for the service's answer.
    DuringLogin,
    // After the stopped logout removed the account's copy.
    AfterRemoval,
    // Over the account's copy it read, while that is in place; once it is
    // gone, the module reads again and saves the user's words.
    SessionSave,
};

struct StopCase {
    const char* name;
    bool phrases;  // the user has "usercustom.bin"
    bool dict;     // the user has "userdict.bin"
    bool logout;   // a logout is stopped (after a login that stood)
    Writer writer;
    // Logged in by an earlier version, whose record keeps no room to be
    // rewritten within itself.
    bool earlierRecord;
    // The user's settings list a cloud dictionary of the user's.
    bool cellDict = false;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SwapStop : public testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start(R"([
            {"type": "2", "content": "ACCOUNT dict"},
            {"type": "4", "content": "ACCOUNT custom"},
            {"type": "18", "content": "[common]\ninput_mode=1\n"}])"));
        for (int i = 0; i < kWorkers; ++i)
            probes_.push_back(
                std::make_unique<Probe>(QDir::homePath().toStdString() + "/stop-" + std::to_string(i)));
    }

    // The user's own files, by name; those the user does not have are
    // absent. `wrote`: the module's writer put its words in "userdict.bin".
    std::map<std::string, std::optional<std::string>> own(bool wrote) const {
        std::map<std::string, std::optional<std::string>> files;
        for (const auto& [name, bytes] : kOwn) files[name] = bytes;
        if (GetParam().cellDict) files["inputmethod.ini"] = kOwnListingCell;
        if (!GetParam().phrases) files["usercustom.bin"].reset();
        if (!GetParam().dict) files["userdict.bin"].reset();
        if (wrote) files["userdict.bin"] = kModuleWords;
        return files;
    }

    // The user's files and an anonymous id, nothing else (but the user's
    // cloud dictionary where its settings list it); logged in for a logout
    // case (the folder as one login left it, taken once).
    void seed(Probe& p) {
        QDir(QString::fromStdString(p.folder())).removeRecursively();
        QDir().mkpath(QString::fromStdString(p.folder()));
        if (GetParam().cellDict) {
            QDir().mkpath(QString::fromStdString(p.at("celldcits")));
            testsupport::writeFile(p.at("celldcits/9001.bin"), kCell);
        }
        if (!loggedIn_.empty()) {
            for (const auto& [name, bytes] : loggedIn_) testsupport::writeFile(p.at(name), bytes);
            return;
        }
        for (const auto& [name, bytes] : own(false))
            if (bytes) testsupport::writeFile(p.at(name), *bytes);
        testsupport::writeFile(p.at("nimbo.ini"), std::string("[common]\nuid=") + kAnonymous + "\n");
        if (GetParam().logout) {
            const ProbeRun login = p.run({"login", kPhone, kPassword});
            ASSERT_NE(login.out.find("login rc=0"), std::string::npos) << login.out;
            if (GetParam().earlierRecord) {
                const std::string record = p.at("account-swap.journal");
                const std::string text = testsupport::readFile(record);
                const QString earlier = QString::fromStdString(text).remove(
                    QRegularExpression("^room=x*\n", QRegularExpression::MultilineOption));
                ASSERT_LT(earlier.size(), int(text.size())) << text;
                testsupport::writeFile(record, earlier.toStdString());
            }
            for (const std::string& name : namesIn(p.folder()))
                loggedIn_[name] = testsupport::readFile(p.at(name));
        }
    }
    std::vector<std::string> operation() const {
        if (GetParam().logout) return {"logout"};
        return {"login", kPhone, kPassword};
    }
    // The login's answer waits for the test while the module's writer runs.
    void holdLogins(bool hold) {
        ASSERT_TRUE(
            fake_.script("101", hold ? R"([{"kind": "store", "hold": true}])" : R"([{"kind": "store"}])"));
    }
    bool heldReach(int count) {
        for (int i = 0; i < 3000 && fake_.heldAnswers() != count; ++i) usleep(10000);
        return fake_.heldAnswers() == count;
    }

    // Logged out: the user's own files as they were, and no trace of the
    // account or of the swap.
    // `phoneKept`: the account is forgotten, but a disk that ran full while
    // the library emptied its keys one by one may have kept the phone number.
    void expectOwnFiles(const Probe& p, const std::string& when, bool wrote, bool phoneKept = false) {
        for (const auto& [name, bytes] : own(wrote)) {
            if (bytes) {
                EXPECT_EQ(testsupport::readFile(p.at(name)), *bytes) << when << ": " << name;
            } else {
                EXPECT_FALSE(p.exists(name)) << when << ": " << name;
            }
        }
        const std::string nimbo = testsupport::readFile(p.at("nimbo.ini"));
        EXPECT_EQ(nimbo.find("SID"), std::string::npos) << when << ": " << nimbo;
        if (!phoneKept) {
            EXPECT_EQ(nimbo.find(kPhone), std::string::npos) << when << ": " << nimbo;
        }
        EXPECT_FALSE(p.exists("account-swap.journal")) << when;
        for (const std::string& name : namesIn(p.folder()))
            EXPECT_EQ(name.find(".bak"), std::string::npos) << when << ": " << name;
    }
    // Logged in: the account's copies in use (its dictionary with the
    // session's words when `session`), the user's set aside.
    void expectAccountCopies(const Probe& p, const std::string& when, bool wrote, bool session = false) {
        EXPECT_TRUE(p.exists("account-swap.journal")) << when;
        for (const auto& [name, bytes] : kAccount)
            EXPECT_EQ(testsupport::readFile(p.at(name)),
                      session && name == "userdict.bin" ? std::string(kSessionWords) : bytes)
                << when << ": " << name;
        for (const auto& [name, bytes] : own(wrote)) {
            if (bytes) {
                EXPECT_EQ(testsupport::readFile(p.at(name + ".bak")), *bytes) << when << ": " << name;
            } else {
                EXPECT_FALSE(p.exists(name + ".bak")) << when << ": " << name;
            }
        }
    }
    // The file-changing steps of a whole logout from the state seed() leaves.
    long logoutSteps() { return stepsOf({"logout"}); }
    // `out`: what the probe printed.
    long stepsOf(const std::vector<std::string>& ops, std::string* out = nullptr) {
        Probe& first = *probes_[0];
        seed(first);
        const std::string log = QDir::homePath().toStdString() + "/operation-steps.log";
        ::unlink(log.c_str());
        const ProbeRun whole = first.run(ops, 0, log);
        EXPECT_TRUE(whole.clean()) << whole.out;
        if (out) *out = whole.out;
        const std::string steps = testsupport::readFile(log);
        printf("%s: %s", GetParam().name, steps.c_str());
        return whole.clean() ? std::count(steps.begin(), steps.end(), '\n') : 0;
    }
    // After the last logout: the user's files and the service's state only
    // (and the programs' lock of the swap, which stays for the next).
    void expectNothingBeside(const Probe& p, const std::string& when, bool wrote) {
        std::vector<std::string> allowed{"nimbo.ini", "account-swap.lock"};
        for (const auto& [name, bytes] : own(wrote))
            if (bytes) allowed.push_back(name);
        std::sort(allowed.begin(), allowed.end());
        EXPECT_EQ(joined(namesIn(p.folder())), joined(allowed)) << when;
    }

    swapprobe::AccountService service_;
    FakeNimbo& fake_ = service_.fake();
    std::vector<std::unique_ptr<Probe>> probes_;
    std::map<std::string, std::string> loggedIn_;
};

TEST_P(SwapStop, EveryStopPointEndsInAStateThatMatchesTheFiles) {
    const Writer writer = GetParam().writer;
    // The steps of the whole operation, counted and named; with a writer
    // during the login, those before the login's call to the service too.
    Probe& first = *probes_[0];
    seed(first);
    const std::string log = QDir::homePath().toStdString() + "/steps.log";
    ::unlink(log.c_str());
    holdLogins(writer == Writer::DuringLogin);
    first.send(operation(), 0, log);
    long beforeLogin = 0;
    if (writer == Writer::DuringLogin) {
        ASSERT_TRUE(heldReach(1)) << testsupport::readFile(log);
        const std::string early = testsupport::readFile(log);
        beforeLogin = std::count(early.begin(), early.end(), '\n');
        testsupport::writeFile(first.at("userdict.bin"), kModuleWords);
        ASSERT_TRUE(fake_.releaseHeld());
    }
    const ProbeRun whole = first.receive();
    ASSERT_TRUE(whole.clean()) << whole.out;
    const std::string steps = testsupport::readFile(log);
    const long count = std::count(steps.begin(), steps.end(), '\n');
    ASSERT_GT(count, 3) << steps;
    printf("%s: %ld file-changing steps", GetParam().name, count);
    if (writer == Writer::DuringLogin) printf(", %ld before the login asks the service", beforeLogin);
    printf("\n%s", steps.c_str());
    fflush(stdout);

    int writes = 0, sessionSaves = 0;
    for (long from = 1; from <= count; from += kWorkers) {
        const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
        auto when = [&](int i) {
            return std::string(GetParam().name) + " stopped at step " + std::to_string(from + i);
        };
        holdLogins(writer == Writer::DuringLogin);
        for (int i = 0; i < batch; ++i) {
            seed(*probes_[i]);
            probes_[i]->send(operation(), from + i);
        }
        // The writer saves while a login waits for its answer: in each probe
        // not stopped before it asked.
        std::vector<bool> wrote(batch), saved(batch);
        if (writer == Writer::DuringLogin) {
            int asking = 0;
            for (int i = 0; i < batch; ++i) asking += from + i > beforeLogin;
            ASSERT_TRUE(heldReach(asking)) << when(0);
            for (int i = 0; i < batch; ++i) {
                wrote[i] = from + i > beforeLogin;
                if (wrote[i]) testsupport::writeFile(probes_[i]->at("userdict.bin"), kModuleWords);
            }
            ASSERT_TRUE(fake_.releaseHeld());
        }
        for (int i = 0; i < batch; ++i) {
            const ProbeRun stopped = probes_[i]->receive();
            ASSERT_TRUE(stopped.killed()) << when(i) << ": " << stopped.out;
            // The module, still running, saves after the logout removed the
            // account's copy; or over that copy while it is in place.
            const std::string dict = probes_[i]->at("userdict.bin");
            if (writer == Writer::SessionSave && testsupport::readFile(dict) == kAccount.at("userdict.bin")) {
                testsupport::writeFile(dict + ".new", kSessionWords);
                ASSERT_EQ(::rename((dict + ".new").c_str(), dict.c_str()), 0);
                saved[i] = true;
                ++sessionSaves;
            } else if (writer >= Writer::AfterRemoval && !probes_[i]->exists("userdict.bin")) {
                testsupport::writeFile(dict, kModuleWords);
                wrote[i] = true;
            }
            writes += wrote[i];
        }
        holdLogins(false);
        for (int i = 0; i < batch; ++i) {
            // The next start of the settings program.
            probes_[i]->send({"repair"});
        }
        std::vector<bool> loggedIn(batch);
        for (int i = 0; i < batch; ++i) {
            const ProbeRun repair = probes_[i]->receive();
            ASSERT_TRUE(repair.clean()) << when(i) << ": " << repair.out;
            loggedIn[i] = repair.out.find("stored=1") != std::string::npos;
            if (loggedIn[i]) {
                expectAccountCopies(*probes_[i], when(i), wrote[i], saved[i]);
            } else {
                expectOwnFiles(*probes_[i], when(i), wrote[i]);
            }
            // What the user does next: log out, or log in and out.
            probes_[i]->send(loggedIn[i] ? std::vector<std::string>{"logout"}
                                         : std::vector<std::string>{"login", kPhone, kPassword, "logout"});
        }
        for (int i = 0; i < batch; ++i) {
            const ProbeRun next = probes_[i]->receive();
            ASSERT_TRUE(next.clean()) << when(i) << ": " << next.out;
            EXPECT_TRUE(loggedIn[i] || next.out.find("login rc=0") != std::string::npos)
                << when(i) << next.out;
            expectOwnFiles(*probes_[i], when(i) + ", then a logout", wrote[i]);
            expectNothingBeside(*probes_[i], when(i) + ", then a logout", wrote[i]);
        }
        if (HasFailure()) return;
    }
    // The writer's case is tried at stop points on both sides of it.
    if (writer != Writer::None) {
        EXPECT_GT(writes, 0);
        EXPECT_LT(writes, count);
    }
    if (writer == Writer::SessionSave) {
        EXPECT_GT(sessionSaves, 0);
    }
}

const StopCase kStops[] = {
    {"LoginWithPhrases", true, true, false, Writer::None, false},
    {"LoginWithoutPhrases", false, true, false, Writer::None, false},
    {"LogoutWithPhrases", true, true, true, Writer::None, false},
    {"LogoutWithoutPhrases", false, true, true, Writer::None, false},
    {"LoginWhileTheModuleWritesADictionary", true, false, false, Writer::DuringLogin, false},
    {"LogoutThenTheModuleWritesADictionary", true, false, true, Writer::AfterRemoval, false},
    {"LogoutWhileTheModuleSavesTheSession", true, false, true, Writer::SessionSave, false},
};

INSTANTIATE_TEST_SUITE_P(Operations, SwapStop, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// ---- a logout on a disk that is full from one of its steps on ----

class FullDiskLogout : public SwapStop {
protected:
    // As the program reads "nimbo.ini": a user id or a nickname.
    static bool stored(const Probe& p) {
        const QString nimbo = QString::fromStdString(testsupport::readFile(p.at("nimbo.ini")));
        return nimbo.contains(
            QRegularExpression("^(userId|nickname)=.", QRegularExpression::MultilineOption));
    }
    // Logged out, whatever is left to do: none of the account's copies in use.
    static void expectNoAccountCopy(const Probe& p, const std::string& when) {
        for (const auto& [name, bytes] : kAccount) {
            if (p.exists(name)) {
                EXPECT_NE(testsupport::readFile(p.at(name)), bytes) << when << ": " << name;
            }
        }
    }
};

// A logout that could not finish says so, and leaves either the account
// logged in with its copies in use and the user's files set aside on record,
// or nobody logged in with the user's own files; never the account logged in
// over the user's files. After it, the next start (with room again) and a
// restore from the account page, the user's files are the user's, with the
// words the module saved after the logout.
TEST_P(FullDiskLogout, EveryStepEndsInAStateTheNextStartReadsTruly) {
    const long count = logoutSteps();
    ASSERT_GT(count, 3);
    int failures = 0;
    for (long from = 1; from <= count; from += kWorkers) {
        const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
        auto when = [&](int i, const char* after) {
            return std::string(GetParam().name) + " full from step " + std::to_string(from + i) + ", " +
                   after;
        };
        for (int i = 0; i < batch; ++i) {
            seed(*probes_[i]);
            probes_[i]->send({"logout"}, -(from + i));
        }
        std::vector<bool> wrote(batch), loggedIn(batch), shownIn(batch);
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun logout = p.receive();
            ASSERT_TRUE(logout.clean()) << when(i, "the logout") << ": " << logout.out;
            const bool shownOut = logout.out.find("logout rc=0") != std::string::npos;
            failures += !shownOut;
            if (shownOut) {
                expectOwnFiles(p, when(i, "the logout"), false, true);
            } else if (stored(p)) {
                // The page shows the account still logged in.
                shownIn[i] = true;
                expectAccountCopies(p, when(i, "the failed logout"), false);
            } else {
                expectNoAccountCopy(p, when(i, "the failed logout"));
            }
            // The module saves the user's later words where no dictionary is.
            if (!stored(p) && !p.exists("userdict.bin")) {
                testsupport::writeFile(p.at("userdict.bin"), kModuleWords);
                wrote[i] = true;
            }
            p.send({"repair"});
        }
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun repair = p.receive();
            ASSERT_TRUE(repair.clean()) << when(i, "the next start") << ": " << repair.out;
            loggedIn[i] = repair.out.find("stored=1") != std::string::npos;
            EXPECT_EQ(loggedIn[i], stored(p)) << when(i, "the next start");
            if (shownIn[i]) EXPECT_TRUE(loggedIn[i]) << when(i, "the next start, as the page showed");
            if (loggedIn[i]) {
                expectAccountCopies(p, when(i, "the next start"), false);
            } else {
                expectOwnFiles(p, when(i, "the next start"), wrote[i], true);
            }
            p.send(loggedIn[i] ? std::vector<std::string>{"restore"} : std::vector<std::string>{"repair"});
        }
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun next = p.receive();
            ASSERT_TRUE(next.clean()) << when(i, "a restore") << ": " << next.out;
            if (loggedIn[i]) {
                EXPECT_NE(next.out.find("restore rc=0"), std::string::npos)
                    << when(i, "a restore") << next.out;
                expectAccountCopies(p, when(i, "a restore"), false);
                p.send({"logout"});
            } else {
                expectOwnFiles(p, when(i, "a second start"), wrote[i], true);
                p.send({"repair"});
            }
        }
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun last = p.receive();
            ASSERT_TRUE(last.clean()) << when(i, "the last logout") << ": " << last.out;
            expectOwnFiles(p, when(i, "the last logout"), wrote[i], !loggedIn[i]);
            expectNothingBeside(p, when(i, "the last logout"), wrote[i]);
        }
        if (HasFailure()) return;
    }
    // A record with room to be rewritten within itself, and "nimbo.ini"
    // emptied within itself, need no room: every such logout finishes. An
    // earlier version's record runs out of room before the steps that need it.
    if (GetParam().earlierRecord) {
        EXPECT_GT(failures, 0);
    } else {
        EXPECT_EQ(failures, 0);
    }
}

const StopCase kFullDisks[] = {
    {"LogoutWithPhrases", true, true, true, Writer::None, false},
    {"LogoutWithoutADictionary", true, false, true, Writer::None, false},
    {"LogoutOfAnEarlierVersionsLogin", true, true, true, Writer::None, true},
};

INSTANTIATE_TEST_SUITE_P(Operations, FullDiskLogout, testing::ValuesIn(kFullDisks),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// ---- a login on a disk that is full from one of its steps on ----

class FullDiskLogin : public FullDiskLogout {
protected:
    // Logged in as far as the disk goes after a login that could not be
    // undone: the user's files set aside, as the record names them.
    void expectOwnFilesAside(const Probe& p, const std::string& when) {
        EXPECT_TRUE(p.exists("account-swap.journal")) << when;
        for (const auto& [name, bytes] : own(false)) {
            if (bytes) {
                EXPECT_EQ(testsupport::readFile(p.at(name + ".bak")), *bytes) << when << ": " << name;
            }
        }
    }
    // A login with the disk full from each of its steps on (`noRoom`: not
    // even within a file), then the next start with the disk still full, then
    // one with room and a logout. The window shows the account as "nimbo.ini"
    // holds it, the next start shows the same, and a login the window does
    // not show leaves the user's files in place; once there is room, the
    // user's files are in place and no account is in use. The number of
    // failed logins that kept the account.
    int sweep(bool noRoom) {
        const std::vector<std::string> login{"login", kPhone, kPassword};
        const long count = stepsOf(login);
        EXPECT_GT(count, 3);
        int kept = 0, undone = 0;
        for (long from = 1; from <= count; from += kWorkers) {
            const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
            auto when = [&](int i, const char* after) {
                return std::string(GetParam().name) + (noRoom ? " with no room" : "") + " full from step " +
                       std::to_string(from + i) + ", " + after;
            };
            for (int i = 0; i < batch; ++i) {
                seed(*probes_[i]);
                probes_[i]->sendFull(login, from + i, noRoom);
            }
            std::vector<bool> shownIn(batch);
            for (int i = 0; i < batch; ++i) {
                Probe& p = *probes_[i];
                const ProbeRun run = p.receive();
                EXPECT_TRUE(run.clean()) << when(i, "the login") << ": " << run.out;
                const bool stood = run.out.find("login rc=0 ") != std::string::npos;
                shownIn[i] = stood || run.out.find("kept=1") != std::string::npos;
                EXPECT_EQ(shownIn[i], stored(p)) << when(i, "the login") << ": " << run.out;
                if (stood) {
                    expectAccountCopies(p, when(i, "the login"), false);
                } else if (shownIn[i]) {
                    ++kept;
                    expectOwnFilesAside(p, when(i, "the login not undone"));
                } else {
                    ++undone;
                    expectOwnFiles(p, when(i, "the failed login"), false);
                }
                p.sendFull({"repair"}, 1, noRoom);
            }
            for (int i = 0; i < batch; ++i) {
                Probe& p = *probes_[i];
                const ProbeRun repair = p.receive();
                EXPECT_TRUE(repair.clean()) << when(i, "the next start") << ": " << repair.out;
                const bool startIn = repair.out.find("stored=1") != std::string::npos;
                EXPECT_EQ(startIn, shownIn[i]) << when(i, "the next start, as the window showed");
                EXPECT_EQ(startIn, stored(p)) << when(i, "the next start");
                if (!startIn) expectOwnFiles(p, when(i, "the next start"), false);
                p.send({"repair", "logout"});
            }
            for (int i = 0; i < batch; ++i) {
                Probe& p = *probes_[i];
                const ProbeRun next = p.receive();
                EXPECT_TRUE(next.clean()) << when(i, "a start with room") << ": " << next.out;
                EXPECT_NE(next.out.find("logout rc=0"), std::string::npos) << when(i, "a start with room");
                expectOwnFiles(p, when(i, "a start with room and a logout"), false);
                expectNothingBeside(p, when(i, "a start with room and a logout"), false);
            }
            if (HasFailure()) break;
        }
        // The disk's room ran out before the steps that need it.
        EXPECT_GT(undone + kept, 0);
        return kept;
    }
};

// Undoing a login needs no room: renames, and the record and "nimbo.ini"
// rewritten within their own size. Every login the disk stopped is undone.
TEST_P(FullDiskLogin, EveryFailedLoginIsUndone) { EXPECT_EQ(sweep(false), 0); }

// Where not even that can be written, the login that cannot be undone
// stays logged in as the disk has it, and the window and the next start
// show it so; the first start with room undoes it.
TEST_P(FullDiskLogin, WithNoRoomAtAllTheWindowShowsWhatTheDiskHolds) { EXPECT_GT(sweep(true), 0); }

const StopCase kFullDiskLogins[] = {
    {"LoginWithPhrases", true, true, false, Writer::None, false},
    {"LoginWithoutADictionary", true, false, false, Writer::None, false},
};

INSTANTIATE_TEST_SUITE_P(Operations, FullDiskLogin, testing::ValuesIn(kFullDiskLogins),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// ---- the module saving while a logout is held at one of its steps ----

using HeldLogout = SwapStop;

// A user without a dictionary of their own; the logout held before each of
// its steps while the module saves: over the account's dictionary it read
// (the account session's words) while that is in place, else a new file (the
// user's words). The logout then goes on: the account session's words are
// nowhere in the user's files, the user's words stay, also after the next
// start.
TEST_P(HeldLogout, TheModuleSavingAtAnyStepKeepsOnlyTheUsersWords) {
    const long count = logoutSteps();
    ASSERT_GT(count, 3);
    int sessionSaves = 0, userSaves = 0;
    for (long from = 1; from <= count; from += kWorkers) {
        const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
        auto when = [&](int i) {
            return std::string(GetParam().name) + " held at step " + std::to_string(from + i);
        };
        for (int i = 0; i < batch; ++i) {
            seed(*probes_[i]);
            probes_[i]->sendHeld({"logout"}, from + i);
        }
        std::vector<bool> wrote(batch);
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            ASSERT_GT(p.held(), 0) << when(i);
            const std::string dict = p.at("userdict.bin");
            if (testsupport::readFile(dict) == kAccount.at("userdict.bin")) {
                testsupport::writeFile(dict + ".new", kSessionWords);
                ASSERT_EQ(::rename((dict + ".new").c_str(), dict.c_str()), 0);
                ++sessionSaves;
            } else if (!p.exists("userdict.bin")) {
                testsupport::writeFile(dict, kModuleWords);
                wrote[i] = true;
                ++userSaves;
            }
            ASSERT_TRUE(p.proceed()) << when(i);
        }
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun logout = p.receive();
            ASSERT_TRUE(logout.clean()) << when(i) << ": " << logout.out;
            EXPECT_NE(logout.out.find("logout rc=0"), std::string::npos) << when(i) << ": " << logout.out;
            expectOwnFiles(p, when(i), wrote[i]);
            expectNothingBeside(p, when(i), wrote[i]);
            p.send({"repair"});
        }
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun repair = p.receive();
            ASSERT_TRUE(repair.clean()) << when(i) << ", the next start: " << repair.out;
            expectOwnFiles(p, when(i) + ", the next start", wrote[i]);
            expectNothingBeside(p, when(i) + ", the next start", wrote[i]);
        }
        if (HasFailure()) return;
    }
    // Saves on both sides of the moment the account's dictionary goes.
    EXPECT_GT(sessionSaves, 0);
    EXPECT_GT(userSaves, 0);
}

const StopCase kHeld[] = {
    {"WithPhrases", true, false, true, Writer::SessionSave, false},
    {"WithoutPhrases", false, false, true, Writer::SessionSave, false},
};

INSTANTIATE_TEST_SUITE_P(Operations, HeldLogout, testing::ValuesIn(kHeld),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// ---- the start that meets a damaged record while logged in, stopped ----

using DamagedRecordStop = SwapStop;

// Logged in, the record damaged: a start stopped before each of its steps,
// then the next start and a logout. The damaged record stands for the
// session until a record of it is in its place: a stop between the two
// would leave the session on no record, and the account's copies in use
// after the logout where the user had no file.
TEST_P(DamagedRecordStop, TheNextStartStillFindsTheSession) {
    Probe& first = *probes_[0];
    seed(first);
    const auto damage = [](Probe& p) { testsupport::writeFile(p.at("account-swap.journal"), "garbage"); };
    const std::string log = QDir::homePath().toStdString() + "/repair-steps.log";
    ::unlink(log.c_str());
    damage(first);
    ASSERT_TRUE(first.run({"repair"}, 0, log).clean());
    const std::string steps = testsupport::readFile(log);
    const long count = std::count(steps.begin(), steps.end(), '\n');
    ASSERT_GT(count, 0) << steps;
    for (long from = 1; from <= count; from += kWorkers) {
        const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
        auto when = [&](int i) {
            return std::string(GetParam().name) + " start stopped at step " + std::to_string(from + i);
        };
        for (int i = 0; i < batch; ++i) {
            seed(*probes_[i]);
            damage(*probes_[i]);
            probes_[i]->send({"repair"}, from + i);
        }
        for (int i = 0; i < batch; ++i) {
            EXPECT_TRUE(probes_[i]->receive().killed()) << when(i);
            probes_[i]->send({"repair", "logout"});
        }
        for (int i = 0; i < batch; ++i) {
            Probe& p = *probes_[i];
            const ProbeRun next = p.receive();
            ASSERT_TRUE(next.clean()) << when(i) << ": " << next.out;
            EXPECT_NE(next.out.find("logout rc=0"), std::string::npos) << when(i) << ": " << next.out;
            expectOwnFiles(p, when(i), false);
            // The damaged record, kept for inspection, is the one thing beside.
            for (const std::string& name : namesIn(p.folder())) {
                if (name.rfind("account-swap.journal.2", 0) != 0) continue;
                EXPECT_EQ(testsupport::readFile(p.at(name)), "garbage") << when(i);
                ::unlink(p.at(name).c_str());
            }
            expectNothingBeside(p, when(i), false);
        }
        if (HasFailure()) return;
    }
}

const StopCase kDamaged[] = {
    {"WithoutADictionary", true, false, true, Writer::None, false},
};

INSTANTIATE_TEST_SUITE_P(Operations, DamagedRecordStop, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// ---- a cloud dictionary of the user's set aside while logged in ----

class CellDictStop : public SwapStop {
protected:
    // The dictionary in its folder byte for byte, and nothing of it aside.
    static void expectCellBack(const Probe& p, const std::string& when) {
        EXPECT_EQ(testsupport::readFile(p.at("celldcits/9001.bin")), kCell) << when;
        EXPECT_EQ(joined(namesIn(p.folder() + "/celldcits")), "9001.bin") << when;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(p.at("celldcits.bak")))) << when;
    }
};

// Logged in, the user's dictionary is set aside (as the window's resync does
// after a login whose account does not list it), then the account logs out;
// stopped before each file-changing step of the two, or with the disk full
// from that step on (with room within the files, or none at all). After the
// next start and the logout the user makes then, the dictionary is back in
// its folder byte for byte, beside the user's own files, and nothing of the
// swap is left.
TEST_P(CellDictStop, EveryStopGivesTheDictionaryBack) {
    const std::vector<std::string> ops{"aside", "9001", "logout"};
    std::string out;
    const long count = stepsOf(ops, &out);
    ASSERT_GT(count, 3);
    ASSERT_NE(out.find("aside outcome=2"), std::string::npos) << out;  // set aside
    expectCellBack(*probes_[0], "the whole run");
    const char* const modes[] = {"stopped", "full", "full with no room"};
    for (int mode = 0; mode < 3; ++mode) {
        for (long from = 1; from <= count; from += kWorkers) {
            const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
            auto when = [&](int i) {
                return std::string(modes[mode]) + " at step " + std::to_string(from + i);
            };
            for (int i = 0; i < batch; ++i) {
                seed(*probes_[i]);
                if (mode == 0) {
                    probes_[i]->send(ops, from + i);
                } else {
                    probes_[i]->sendFull(ops, from + i, mode == 2);
                }
            }
            for (int i = 0; i < batch; ++i) {
                const ProbeRun run = probes_[i]->receive();
                ASSERT_TRUE(mode == 0 ? run.killed() : run.clean()) << when(i) << ": " << run.out;
                probes_[i]->send({"repair"});
            }
            for (int i = 0; i < batch; ++i) {
                const ProbeRun repair = probes_[i]->receive();
                ASSERT_TRUE(repair.clean()) << when(i) << ", the next start: " << repair.out;
                const bool loggedIn = repair.out.find("stored=1") != std::string::npos;
                probes_[i]->send({loggedIn ? "logout" : "repair"});
            }
            for (int i = 0; i < batch; ++i) {
                Probe& p = *probes_[i];
                const ProbeRun next = p.receive();
                ASSERT_TRUE(next.clean()) << when(i) << ", then: " << next.out;
                expectOwnFiles(p, when(i), false, mode != 0);
                expectCellBack(p, when(i));
                expectNothingBeside(p, when(i), false);
            }
            if (HasFailure()) return;
        }
    }
}

const StopCase kCellDicts[] = {
    {"UsersDictionary", true, true, true, Writer::None, false, true},
};

INSTANTIATE_TEST_SUITE_P(Operations, CellDictStop, testing::ValuesIn(kCellDicts),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
