// What a program's start finishes (finishAtStart, as the module, the panels
// and the settings program run it before they read the user files), against
// the fake online service, one probe process per stop point:
// - a logout with the account's cloud dictionary, stopped before each of its
//   file steps or with the disk full from it: after the next start the
//   dictionary folder holds exactly what the settings in place list, and a
//   dictionary the module saved after that start survives the next one;
// - a login with the user's cloud dictionary the account does not list,
//   likewise: no dictionary unlisted after the next start, the user's back
//   after the logout;
// - the usual start, with nothing left: no lock, no file changed;
// - a start whose file step fails, for each step: a failed repair told as
//   failed, finished by the next start;
// - ids in the account's settings that name no dictionary: no file removed;
// - a cloud dictionary install stopped before each of its steps or with the
//   disk full from it, logged out or in: the next start puts it in place
//   (recorded) or removes it (not), and leaves nothing staged; the logout
//   takes one of the account's with the account's others;
// - two starts at once: the second waits for the first, then finds nothing;
//   a cloud dictionary set aside by the settings program waits for a start;
//   a start while a logout or an install runs in another process leaves it
//   alone, and it ends as it would have.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <map>
#include <memory>
#include <set>
#include <string>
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
const int kWorkers = 4;

// The user's settings list the user's dictionary 9001; the account's list
// 9002, which the module fetches by its id after the login.
const char kOwnSettings[] = "[common]\ninput_mode=2\n[celldict_set]\n9001=\"1200,own\"\n";
const char kAccountSettings[] = "[common]\ninput_mode=1\n[celldict_set]\n9002=\"10,account\"\n";
const char kOwnCell[] = "CELL 9001 own";
const char kAccountCell[] = "CELL 9002 account";
const char kOwnDict[] = "LOCAL dict";
// What the module saves into "userdict.bin" after its start.
const char kModuleWords[] = "MODULE words";

using Files = std::map<std::string, std::string>;

// Every file under `folder`, by its path within it.
Files filesUnder(const std::string& folder) {
    Files files;
    const QDir root(QString::fromStdString(folder));
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[root.relativeFilePath(path).toStdString()] = testsupport::readFile(path.toStdString());
    }
    return files;
}

void putFiles(const std::string& folder, const Files& files) {
    QDir(QString::fromStdString(folder)).removeRecursively();
    for (const auto& [name, bytes] : files) {
        const std::string path = folder + "/" + name;
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        testsupport::writeFile(path, bytes);
    }
}

std::set<std::string> listedIn(const std::string& settings) {
    QSettings file(QString::fromStdString(settings), QSettings::IniFormat);
    file.beginGroup("celldict_set");
    std::set<std::string> ids;
    for (const QString& id : file.childKeys()) ids.insert(id.toStdString());
    return ids;
}

// The dictionary files in the folder, by id.
std::set<std::string> cellFilesIn(const Probe& p) {
    std::set<std::string> ids;
    for (const std::string& name : namesIn(p.at("celldcits"))) {
        EXPECT_EQ(name.size() > 4 ? name.substr(name.size() - 4) : "", ".bin") << name;
        ids.insert(name.substr(0, name.size() - 4));
    }
    return ids;
}

std::string text(const std::set<std::string>& ids) { return joined({ids.begin(), ids.end()}); }

// What the input method loads is what the dictionary page lists: the folder
// holds a file for each id the settings in place list, and no other.
void expectFolderAsListed(const Probe& p, const std::string& when) {
    EXPECT_EQ(text(cellFilesIn(p)), text(listedIn(p.at("inputmethod.ini")))) << when;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(p.at("celldcits.install")))) << when;
}

// A text as the inside of a JSON string.
std::string jsonText(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return out;
}

bool stored(const Probe& p) {
    return testsupport::readFile(p.at("nimbo.ini")).find(kPhone) != std::string::npos;
}

class StartRepair : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start(R"([
            {"type": "2", "content": "ACCOUNT dict"},
            {"type": "4", "content": "ACCOUNT custom"},
            {"type": "18", "content": ")" +
                                   jsonText(kAccountSettings) + R"("}])"));
        for (int i = 0; i < kWorkers; ++i)
            probes_.push_back(
                std::make_unique<Probe>(QDir::homePath().toStdString() + "/start-" + std::to_string(i)));
    }

    // The user's own files, logged out: settings listing 9001, its file.
    static Files own() {
        return {{"userdict.bin", kOwnDict},
                {"inputmethod.ini", kOwnSettings},
                {"celldcits/9001.bin", kOwnCell},
                {"nimbo.ini", "[common]\nuid=ANON-42\n"}};
    }
    // The same, with the settings as a program's start leaves them, its
    // defaults written: an install's record writes only its own entry then.
    Files ownStarted() {
        Probe& p = *probes_[0];
        putFiles(p.folder(), own());
        EXPECT_TRUE(p.run({"settings"}).clean());
        return filesUnder(p.folder());
    }
    // Logged in as the window leaves it: the user's 9001 set aside (its
    // resync after the login), the account's 9002 fetched by the module.
    Files loggedIn() {
        Probe& p = *probes_[0];
        putFiles(p.folder(), own());
        const ProbeRun login = p.run({"login", kPhone, kPassword, "aside", "9001"});
        EXPECT_NE(login.out.find("login rc=0"), std::string::npos) << login.out;
        EXPECT_NE(login.out.find("aside outcome=2"), std::string::npos) << login.out;
        testsupport::writeFile(p.at("celldcits/9002.bin"), kAccountCell);
        return filesUnder(p.folder());
    }
    // The file-changing steps of `ops` run whole from `seed`; their log
    // ("<n> <call> <path>" a line) into `log` when given.
    long stepsOf(const Files& seed, const std::vector<std::string>& ops, std::string* steps = nullptr) {
        Probe& p = *probes_[0];
        putFiles(p.folder(), seed);
        const std::string log = QDir::homePath().toStdString() + "/steps.log";
        ::unlink(log.c_str());
        const ProbeRun whole = p.run(ops, 0, log);
        EXPECT_TRUE(whole.clean()) << whole.out;
        const std::string calls = testsupport::readFile(log);
        printf("%s", calls.c_str());
        if (steps) *steps = calls;
        return std::count(calls.begin(), calls.end(), '\n');
    }
    // The folder after `ops` from `seed`, stopped before the first step whose
    // log line holds `needle`.
    Files stoppedAt(const Files& seed, const std::vector<std::string>& ops, const std::string& needle) {
        std::string steps;
        stepsOf(seed, ops, &steps);
        const size_t at = steps.find(needle);
        EXPECT_NE(at, std::string::npos) << needle << " in " << steps;
        if (at == std::string::npos) return seed;
        Probe& p = *probes_[0];
        putFiles(p.folder(), seed);
        EXPECT_TRUE(p.run(ops, std::stol(steps.substr(steps.rfind('\n', at) + 1))).killed()) << needle;
        return filesUnder(p.folder());
    }
    // Stopped as the user's dictionary was to come back: the swap is on
    // record, the account forgotten, no file back yet.
    Files logoutStoppedWithTheAccountForgotten() {
        return stoppedAt(loggedIn(), {"logout"}, "userdict.bin.bak\n");
    }
    // What the next start found and said.
    struct Start {
        std::set<std::string> cellsBefore;  // the dictionary files it found, by id
        ProbeRun run;
    };
    // Runs `ops` from `seed` stopped before each step, then with the disk
    // full from it (with room within the files, then none); `check` sees each
    // probe after the next start, and the start.
    template <typename Check>
    void sweep(const Files& seed, const std::vector<std::string>& ops, const Check& check) {
        const long count = stepsOf(seed, ops);
        ASSERT_GT(count, 2);
        const char* const modes[] = {"stopped", "full", "full with no room"};
        for (int mode = 0; mode < 3; ++mode) {
            for (long from = 1; from <= count; from += kWorkers) {
                const int batch = static_cast<int>(std::min<long>(kWorkers, count - from + 1));
                for (int i = 0; i < batch; ++i) {
                    putFiles(probes_[i]->folder(), seed);
                    if (mode == 0) {
                        probes_[i]->send(ops, from + i);
                    } else {
                        probes_[i]->sendFull(ops, from + i, mode == 2);
                    }
                }
                std::vector<Start> starts(batch);
                for (int i = 0; i < batch; ++i) {
                    const ProbeRun run = probes_[i]->receive();
                    ASSERT_TRUE(mode == 0 ? run.killed() : run.clean()) << modes[mode] << " " << from + i;
                    starts[i].cellsBefore = cellFilesIn(*probes_[i]);
                    probes_[i]->send({"repair"});
                }
                for (int i = 0; i < batch; ++i) {
                    starts[i].run = probes_[i]->receive();
                    ASSERT_TRUE(starts[i].run.clean()) << starts[i].run.out;
                    check(*probes_[i], std::string(modes[mode]) + " at step " + std::to_string(from + i),
                          starts[i]);
                }
                if (HasFailure()) return;
            }
        }
    }

    swapprobe::AccountService service_;
    std::vector<std::unique_ptr<Probe>> probes_;
};

// Logged in with the account's dictionary fetched and the user's set aside,
// a logout stopped anywhere. The next start leaves the account logged in with
// its dictionary, or logged out with the user's dictionary back and the
// account's gone: never one the settings in place do not list. The module's
// save after that start survives the settings program's start; a logout
// then, when still logged in, ends with the user's own files.
TEST_F(StartRepair, ALogoutStoppedAnywhereLeavesNoDictionaryUnlisted) {
    const Files seed = loggedIn();
    sweep(seed, {"logout"}, [this](Probe& p, const std::string& when, const Start&) {
        expectFolderAsListed(p, when + ", the next start");
        const bool in = stored(p);
        if (!in) testsupport::writeFile(p.at("userdict.bin"), kModuleWords);
        const ProbeRun next =
            p.run(in ? std::vector<std::string>{"repair", "logout"} : std::vector<std::string>{"repair"});
        ASSERT_TRUE(next.clean()) << when << ": " << next.out;
        EXPECT_EQ(testsupport::readFile(p.at("userdict.bin")), in ? kOwnDict : kModuleWords) << when;
        EXPECT_EQ(testsupport::readFile(p.at("inputmethod.ini")), kOwnSettings) << when;
        EXPECT_EQ(testsupport::readFile(p.at("celldcits/9001.bin")), kOwnCell) << when;
        expectFolderAsListed(p, when + ", then");
        EXPECT_FALSE(stored(p)) << when;
    });
}

// A login as the window runs it (then the user's dictionary 9001, which the
// account's settings do not list, is set aside), stopped anywhere. After the
// next start the folder holds no dictionary the settings in place do not
// list: logged in, the user's is set aside (by that start, which tells it as
// removed, where the login had not yet); logged out, it is in place. The
// logout then brings it back byte for byte.
TEST_F(StartRepair, ALoginStoppedAnywhereLeavesNoDictionaryUnlisted) {
    sweep(own(), {"login", kPhone, kPassword, "aside", "9001"},
          [](Probe& p, const std::string& when, const Start& start) {
              const std::set<std::string> listed = listedIn(p.at("inputmethod.ini"));
              for (const std::string& id : cellFilesIn(p))
                  EXPECT_EQ(listed.count(id), 1u) << when << ": " << id << " is loaded, not listed";
              if (stored(p)) {
                  const bool setAsideNow = start.cellsBefore.count("9001") == 1;
                  EXPECT_NE(start.run.out.find(setAsideNow ? "removed=1" : "removed=0"), std::string::npos)
                      << when << ": " << start.run.out;
                  const ProbeRun logout = p.run({"logout"});
                  ASSERT_TRUE(logout.clean()) << when << ": " << logout.out;
              }
              EXPECT_EQ(testsupport::readFile(p.at("celldcits/9001.bin")), kOwnCell) << when;
              EXPECT_EQ(testsupport::readFile(p.at("inputmethod.ini")), kOwnSettings) << when;
              expectFolderAsListed(p, when + ", logged out");
              EXPECT_FALSE(stored(p)) << when;
          });
}

// The usual start, with nothing a stopped program left (no record, no copy
// at a drop name, nothing staged), takes no lock and changes no file.
TEST_F(StartRepair, AStartWithNothingLeftTakesNoLockAndChangesNoFile) {
    std::string steps;
    stepsOf(own(), {"repair"}, &steps);
    EXPECT_EQ(steps, "");
    EXPECT_FALSE(probes_[0]->exists("account-swap.lock"));
}

// A start whose repair meets a file step that fails (a failed disk), for each
// of its steps: it tells a failed repair exactly when work is left (the
// record is still there), never a finished one then; the next start, with
// the step working again, finishes the work, and the user's own files are
// in place.
TEST_F(StartRepair, ARepairLeftUndoneIsToldAsFailed) {
    const Files in = loggedIn();
    Files fetched = in;
    std::string& record = fetched["account-swap.journal"];
    ASSERT_EQ(record.rfind("stage=in\n", 0), 0u) << record;
    record.replace(0, strlen("stage=in"), "stage=fetch");
    Files damaged = own();
    damaged["account-swap.journal"] = "garbage";
    const struct {
        const char* name;
        Files seed;
    } cases[] = {
        {"a login stopped with the account's copies in place", fetched},
        {"a logout stopped with the account forgotten", logoutStoppedWithTheAccountForgotten()},
        {"a damaged record while logged out", damaged},
    };
    Probe& p = *probes_[0];
    for (const auto& c : cases) {
        const long count = stepsOf(c.seed, {"repair"});
        ASSERT_GT(count, 0) << c.name;
        for (long at = 1; at <= count; ++at) {
            const std::string when = std::string(c.name) + ", step " + std::to_string(at) + " failing";
            putFiles(p.folder(), c.seed);
            p.sendFailing({"repair"}, at);
            const ProbeRun start = p.receive();
            ASSERT_TRUE(start.clean()) << when << ": " << start.out;
            const bool left = p.exists("account-swap.journal");
            EXPECT_EQ(start.out.find("outcome=3") != std::string::npos, left) << when << ": " << start.out;
            const ProbeRun next = p.run({"repair"});
            ASSERT_TRUE(next.clean()) << when << ": " << next.out;
            EXPECT_EQ(next.out.find("outcome=3"), std::string::npos)
                << when << ", the next start: " << next.out;
            EXPECT_FALSE(p.exists("account-swap.journal")) << when;
            EXPECT_FALSE(stored(p)) << when;
            EXPECT_EQ(testsupport::readFile(p.at("userdict.bin")), kOwnDict) << when;
            EXPECT_EQ(testsupport::readFile(p.at("inputmethod.ini")), kOwnSettings) << when;
            expectFolderAsListed(p, when);
            if (HasFailure()) return;
        }
    }
}

// The account's settings may list ids that name no dictionary of the folder
// (ids come from the service, and from settings files it sent): a logout, and
// a start finishing a stopped one, delete the account's other dictionaries
// and no file such an id names. Qt reads a key with a "/" however escaped as
// a group, so no listed id names a path outside the folder.
TEST_F(StartRepair, TheAccountsUnsafeIdsRemoveNoFile) {
    // A key of the account's settings, and the file its id would name.
    const std::pair<std::string, std::string> unsafe[] = {
        {"..%2Fx", "x.bin"},                                                   // read as the group ".."
        {"..%U2215x", "celldcits/..\u2215x.bin"},                              // a division slash
        {"a%20b", "celldcits/a b.bin"},                                        // a space
        {std::string(65, '7'), "celldcits/" + std::string(65, '7') + ".bin"},  // too long
    };
    Files seed = loggedIn();
    for (const auto& [key, file] : unsafe) {
        seed["inputmethod.ini"] += key + "=\"1,unsafe\"\n";
        seed[file] = "KEEP " + key;
    }
    const auto expectKept = [&](const Probe& p, const std::string& when) {
        for (const auto& [key, file] : unsafe)
            EXPECT_EQ(testsupport::readFile(p.at(file)), "KEEP " + key) << when << ": " << file;
        EXPECT_FALSE(p.exists("celldcits/9002.bin")) << when << ": the account's dictionary stays";
        EXPECT_EQ(testsupport::readFile(p.at("celldcits/9001.bin")), kOwnCell) << when;
    };
    Probe& p = *probes_[0];
    putFiles(p.folder(), seed);
    const ProbeRun logout = p.run({"logout"});
    ASSERT_NE(logout.out.find("logout rc=0"), std::string::npos) << logout.out;
    expectKept(p, "a logout");
    // Stopped before its first removal in the folder, finished by a start.
    putFiles(p.folder(), stoppedAt(seed, {"logout"}, "unlink " + p.at("celldcits/")));
    const ProbeRun start = p.run({"repair"});
    ASSERT_NE(start.out.find("acted=1"), std::string::npos) << start.out;
    expectKept(p, "a stopped logout, then a start");
}

// A dictionary installed while logged out, stopped anywhere: after the next
// start it is recorded and in place, or neither, and nothing is left staged;
// one installed again over a recorded one stays recorded with a whole file.
TEST_F(StartRepair, AnInstallStoppedAnywhereIsFinishedOrUndone) {
    const Files seed = ownStarted();
    for (const char* id : {"9003", "9001"}) {
        const bool again = std::string(id) == "9001";
        sweep(seed, {"install", id}, [&](Probe& p, const std::string& when, const Start&) {
            const std::string at = std::string(id) + " " + when;
            expectFolderAsListed(p, at);
            const std::string file = testsupport::readFile(p.at("celldcits/" + std::string(id) + ".bin"));
            if (again) {
                EXPECT_TRUE(file == kOwnCell || file == "CELL 9001") << at << ": " << file;
            } else if (listedIn(p.at("inputmethod.ini")).count(id)) {
                EXPECT_EQ(file, "CELL " + std::string(id)) << at;
            }
            EXPECT_EQ(testsupport::readFile(p.at("celldcits/9001.bin")).empty(), false) << at;
        });
        if (HasFailure()) return;
    }
}

// A dictionary installed while logged in goes into the account's settings:
// stopped anywhere, the next start leaves it listed there and in place, or
// neither; the logout then takes it with the account's others, and the
// user's own dictionary comes back.
TEST_F(StartRepair, AnInstallOfTheAccountsStoppedAnywhereGoesWithTheLogout) {
    Probe& first = *probes_[0];
    putFiles(first.folder(), loggedIn());
    ASSERT_TRUE(first.run({"settings"}).clean());
    sweep(filesUnder(first.folder()), {"install", "9003"},
          [](Probe& p, const std::string& when, const Start&) {
              expectFolderAsListed(p, when + ", logged in");
              const ProbeRun logout = p.run({"logout"});
              ASSERT_TRUE(logout.clean()) << when << ": " << logout.out;
              expectFolderAsListed(p, when + ", after the logout");
              EXPECT_EQ(text(cellFilesIn(p)), "9001") << when;
          });
}

// The lock file's part of a lock another process waits for, in /proc/locks.
bool someoneWaitsFor(const std::string& lockFile) {
    struct stat st;
    if (::stat(lockFile.c_str(), &st) != 0) return false;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    const std::string locks = testsupport::readFile("/proc/locks");
    size_t at = 0;
    for (size_t eol; (eol = locks.find('\n', at)) != std::string::npos; at = eol + 1) {
        const std::string line = locks.substr(at, eol - at);
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    return false;
}

// With `first` held: `second` waits for the lock (bounded only for a wait
// that never comes), and has not ended, which it must not.
void expectWaiting(const Probe& first, const Probe& second, const std::string& what) {
    for (int i = 0; i < 6000 && !someoneWaitsFor(first.at("account-swap.lock")) && !second.replyReady(); ++i)
        usleep(10000);
    EXPECT_FALSE(second.replyReady()) << what << " ended while the first was held";
    EXPECT_TRUE(someoneWaitsFor(first.at("account-swap.lock"))) << what;
}

// A logout stopped after its record, then two starts at once: the first is
// held at its first file step; the second waits for it, and finds nothing to
// do once it went on. The user's files are back once, whole.
TEST_F(StartRepair, ASecondStartWaitsForTheFirstAndFindsNothingLeft) {
    Probe& first = *probes_[0];
    putFiles(first.folder(), logoutStoppedWithTheAccountForgotten());
    Probe second(first.home());
    first.sendHeld({"repair"}, 1);
    ASSERT_GT(first.held(), 0);
    second.send({"repair"});
    expectWaiting(first, second, "the second start");
    ASSERT_TRUE(first.proceed());
    const ProbeRun one = first.receive(), two = second.receive();
    ASSERT_TRUE(one.clean() && two.clean()) << one.out << two.out;
    EXPECT_NE(one.out.find("acted=1"), std::string::npos) << one.out;
    EXPECT_NE(two.out.find("acted=0"), std::string::npos) << two.out;
    EXPECT_EQ(testsupport::readFile(first.at("userdict.bin")), kOwnDict);
    EXPECT_EQ(testsupport::readFile(first.at("inputmethod.ini")), kOwnSettings);
    expectFolderAsListed(first, "after both starts");
}

// Logged in before the user's dictionary was set aside, a start held at its
// first step while the settings program sets the dictionary aside: the
// window does not wait for the start (held up, it could hold the window for
// good) and keeps the file in place; the start sets it aside on its record,
// and the logout brings it back.
TEST_F(StartRepair, ASetAsideDuringAStartLeavesTheFileToIt) {
    Probe& first = *probes_[0];
    putFiles(first.folder(), own());
    ASSERT_NE(first.run({"login", kPhone, kPassword}).out.find("login rc=0"), std::string::npos);
    Probe second(first.home());
    first.sendHeld({"repair"}, 1);
    ASSERT_GT(first.held(), 0);
    const ProbeRun aside = second.run({"aside", "9001"});
    EXPECT_NE(aside.out.find("aside outcome=3"), std::string::npos) << aside.out;  // kept in place
    EXPECT_TRUE(first.exists("celldcits/9001.bin"));
    ASSERT_TRUE(first.proceed());
    const ProbeRun start = first.receive();
    EXPECT_NE(start.out.find("removed=1"), std::string::npos) << start.out;
    EXPECT_FALSE(first.exists("celldcits/9001.bin"));
    ASSERT_NE(first.run({"logout"}).out.find("logout rc=0"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(first.at("celldcits/9001.bin")), kOwnCell);
    expectFolderAsListed(first, "after the logout");
}

// A logout, or an install, held at each of its steps in one process while a
// program starts in another: the start leaves every file as it is, and the
// operation then ends as if alone.
TEST_F(StartRepair, AStartLeavesALogoutOrAnInstallUnderWayAlone) {
    const Files in = loggedIn();
    const struct {
        Files seed;
        std::vector<std::string> ops;
        const char* done;
    } operations[] = {{in, {"logout"}, "logout rc=0"}, {ownStarted(), {"install", "9003"}, "install rc=0"}};
    Probe& p = *probes_[0];
    for (const auto& op : operations) {
        const long count = stepsOf(op.seed, op.ops);
        Probe other(p.home());
        for (long at = 1; at <= count; ++at) {
            const std::string when = op.ops[0] + " held at step " + std::to_string(at);
            putFiles(p.folder(), op.seed);
            p.sendHeld(op.ops, at);
            ASSERT_GT(p.held(), 0) << when;
            const Files before = filesUnder(p.folder());
            const ProbeRun start = other.run({"repair"});
            EXPECT_TRUE(start.clean() && start.out.find("acted=0") != std::string::npos) << when << start.out;
            EXPECT_EQ(filesUnder(p.folder()), before) << when;
            ASSERT_TRUE(p.proceed());
            const ProbeRun ended = p.receive();
            EXPECT_NE(ended.out.find(op.done), std::string::npos) << when << ": " << ended.out;
            expectFolderAsListed(p, when);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
