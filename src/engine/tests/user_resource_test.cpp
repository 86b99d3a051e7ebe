// Learning words into the user dictionary, writing it every fifth word (and at
// the end), and reloading the user's files when they were replaced.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>

#include "dongle_log.h"
#include "engine_fixture.h"
#include "held_landing.h"
#include "held_look.h"
#include "kestime_cfg.h"
#include "own_process_case.h"
#include "utf_convert.h"

using namespace enginetest;

namespace {

void setMtime(const std::string& path, long secondsAgo) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct timeval times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times));
}

// Puts `from` in place of `to` by a rename, as an account restore does, its
// time within the second of the file it replaces (a restore right after our
// save, or a second phrase edit right after the first).
void putInPlaceWithinTheSecond(const std::string& from, const std::string& to) {
    struct stat st;
    ASSERT_EQ(0, stat(to.c_str(), &st));
    struct timespec times[2] = {st.st_mtim, st.st_mtim};
    times[1].tv_nsec = st.st_mtim.tv_nsec == 0 ? 1 : st.st_mtim.tv_nsec - 1;
    ASSERT_EQ(0, utimensat(AT_FDCWD, from.c_str(), times, 0));
    ASSERT_EQ(0, rename(from.c_str(), to.c_str()));
    ASSERT_EQ(0, stat(to.c_str(), &st));
    ASSERT_EQ(times[1].tv_sec, st.st_mtim.tv_sec);
}

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (d) {
        struct dirent* ent = readdir(d);
        if (!ent) break;
        const std::string name = ent->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (d) closedir(d);
    return names;
}

void appendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t fnv1a(const std::string& bytes, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

// The engine's "ORUD" user dictionary: `count` two-character words read
// "a'a", each used once long ago, listed backwards (as another program may).
std::string oldWordsDictionary(uint32_t count) {
    std::string out = "ORUD";
    appendU32(out, 1);
    appendU32(out, count + 1);  // the clock
    appendU32(out, count);
    for (uint32_t i = count; i-- > 0;) {
        appendU32(out, 1);
        appendU32(out, i + 1);
        out += '\2';
        for (uint32_t unit : {0x4E00 + i % 20000, 0x4E00 + i / 20000}) {
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
        out += '\3';
        out += "a'a";
    }
    appendU32(out, fnv1a(out, out.size()));
    return out;
}

std::string utf16le(const std::string& utf8) {
    std::string out;
    for (char16_t unit : utf8ToUtf16(utf8, 64)) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

class UserResource : public EngineTest {
protected:
    // Runs the keys in full pinyin on a fresh instance and returns the candidate
    // list (word, internal code).
    std::vector<std::pair<std::string, std::u16string>> candidates(const std::string& keys) {
        std::vector<std::pair<std::string, std::u16string>> out;
        EngineInst* inst = e.NewEngineInst();
        if (!inst) return out;
        e.SetParam(inst, "par_param_method", ORR_METHOD_PINYIN);
        inst->Control(CTRL_START_PROCESSING, 0);
        for (char c : keys) inst->ProcessKey(c, KP_KEY, 0);
        int count = 0;
        inst->GetAllCount(count);
        for (int i = 0; i < count; ++i) {
            std::string word, pinyin;
            std::u16string code;
            WordNode node{};
            inst->GetResult(i, word, pinyin, code, node);
            out.emplace_back(word, code);
        }
        e.DeleteEngineInst(inst);
        return out;
    }
    std::string first(const std::string& keys) {
        const auto c = candidates(keys);
        return c.empty() ? std::string() : c[0].first;
    }
    // An input reset's check of a user file, and the reload it started (which
    // may go on behind the check on a slow machine).
    int checkAndReload(int type) {
        const int rc = type == RESID_USER_DICT ? e.CheckUserdictResource() : e.CheckUsercustomResource();
        return finishCheck(type, rc);
    }
    // What a check that returned rc reports once the read it started is in. A
    // read that went on behind the check is taken in by the finish, the check
    // having reported the file's earlier failure meanwhile: what that read found
    // counts. The finish took one in when the engine holds a new record of the
    // file.
    int finishCheck(int type, int rc) {
        const uintptr_t held = recordOf(type);
        const int reloaded = e.FinishUserFileReloads();
        const bool takenIn = recordOf(type) != held;
        return rc == 0 || reloaded != 0 || takenIn ? reloaded : rc;
    }
    // Tells the engine's records of a file apart: each holds a name copied
    // afresh while the one before it is still held.
    uintptr_t recordOf(int type) {
        const int pos = e.findIndex(type);
        return pos < 0 ? 0 : reinterpret_cast<uintptr_t>(e.vecIRes()[static_cast<size_t>(pos)].res_str_id);
    }
    int checkPhrases() { return checkAndReload(RESID_CUSTOM); }
    int checkDictionary() { return checkAndReload(RESID_USER_DICT); }
    std::u16string codeOf(const std::string& keys, const std::string& word) {
        for (const auto& c : candidates(keys)) {
            if (c.first == word) return c.second;
        }
        ADD_FAILURE() << word << " not offered for " << keys;
        return std::u16string();
    }
    int learn(const std::string& keys, const std::string& word) {
        return e.CommitUserWord(codeOf(keys, word), 1);
    }
    void learnFive(const std::string& keys, const std::string& word) {
        for (int i = 0; i < Engine::PER_COUNT; ++i) ASSERT_EQ(0, learn(keys, word));
    }
    // 她 learned and saved, the file copied aside as another program's
    // dictionary, then 事件 learned and saved over it: the copy's path.
    std::string theirsThenOurs() {
        learnFive("ta", "她");
        EXPECT_EQ(0, e.WaitUserdictWritten());
        const std::string theirs = home.file("theirs.bin");
        testsupport::writeFile(theirs, testsupport::readFile(userdictPath()));  // 她, not 事件
        learnFive("shijian", "事件");
        EXPECT_EQ(0, e.WaitUserdictWritten());
        EXPECT_EQ(0, checkDictionary()) << "our own save";
        return theirs;
    }
    // The module's log opened in the test's home, once per process: false
    // when this case ran in a process started for it (the caller returns).
    bool logInAProcessOfItsOwn() {
        if (testsupport::ranInAProcessOfItsOwn()) return false;
        logHome_.reset(new testsupport::ScopedEnv("HOME", home.path().c_str()));
        dongleLibLogInit();
        return true;
    }
    std::string moduleLog() const {
        return testsupport::readFile(home.file(".cache/tavrin/ime/fcitx-kestime.log"));
    }
    // The words the file at userdictPath() holds, read into the engine.
    void readTheFileAgain() {
        ASSERT_EQ(0, e.UnloadResource(RESID_USER_DICT));
        const OrrResource res{"USER_DICT", userdictPath(), RESID_USER_DICT};
        ASSERT_EQ(0, e.LoadResource(&res, 1));
    }

private:
    std::unique_ptr<testsupport::ScopedEnv> logHome_;
};

struct LearnStep {
    const char* keys;
    const char* word;
    bool onDiskAfter;
};

TEST_F(UserResource, FiveWordsWriteTheDictionaryOnceAtTheFifth) {
    const LearnStep steps[] = {
        {"shijian", "事件", false}, {"xian", "先", false}, {"ta", "她", false},
        {"ma", "马", false},        {"shi", "市", true},
    };
    int n = 0;
    for (const LearnStep& s : steps) {
        ASSERT_EQ(0, learn(s.keys, s.word)) << s.word;
        EXPECT_EQ(++n, e.userwordCount());
        EXPECT_EQ(0, e.WaitUserdictWritten());
        EXPECT_EQ(s.onDiskAfter, testsupport::fileExists(userdictPath())) << "after " << s.word;
    }
    const std::string written = testsupport::readFile(userdictPath());
    EXPECT_FALSE(written.empty());
    ASSERT_EQ(0, learn("women", "我们"));
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(written, testsupport::readFile(userdictPath())) << "the sixth word is not written yet";
    for (const std::string& name : folderEntries(home.path())) {
        EXPECT_EQ(std::string::npos, name.find("userdict.bin.")) << "temporary file left: " << name;
    }
}

// At the dictionary's capacity each save's snapshot is taken on the key and
// serialised by the writer while the next words are learned: every learned
// word lands, and the file stays whole and full.
TEST_F(UserResource, TheFullDictionarysSnapshotIsTakenWhileWordsAreLearned) {
    const uint32_t kCapacity = 60000;
    testsupport::writeFile(userdictPath(), oldWordsDictionary(kCapacity));
    readTheFileAgain();
    std::vector<std::pair<std::string, std::u16string>> words;
    for (const char* keys : {"shi", "ta", "ma", "xian"}) {
        const auto offered = candidates(keys);
        words.insert(words.end(), offered.begin(), offered.begin() + std::min<size_t>(10, offered.size()));
    }
    ASSERT_GE(words.size(), 25u);
    for (const auto& word : words) ASSERT_EQ(0, e.CommitUserWord(word.second, 1)) << word.first;
    ASSERT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(0, e.unsavedWords());

    const std::string file = testsupport::readFile(userdictPath());
    ASSERT_GT(file.size(), 20u);
    std::string count = file.substr(12, 4), sum = file.substr(file.size() - 4);
    std::string expectedCount, expectedSum;
    appendU32(expectedCount, kCapacity);
    appendU32(expectedSum, fnv1a(file, file.size() - 4));
    EXPECT_EQ(expectedCount, count);
    EXPECT_EQ(expectedSum, sum) << "a whole file";
    for (const auto& word : words) EXPECT_NE(std::string::npos, file.find(utf16le(word.first))) << word.first;
}

TEST_F(UserResource, FailedLearningIsNotCounted) {
    EXPECT_NE(0, e.CommitUserWord(std::u16string(), 1));
    EXPECT_EQ(0, e.userwordCount());
    EXPECT_EQ(0, e.unsavedWords());
}

TEST_F(UserResource, ResetAfterAChangeReloadsOnceAndAfterATouchTakesTheNewTime) {
    ASSERT_EQ("时间", first("shijian"));
    learnFive("shijian", "事件");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    const std::string earlier = testsupport::readFile(userdictPath());
    learnFive("ta", "她");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    ASSERT_EQ(0, checkDictionary());
    const int pos = e.findIndex(RESID_USER_DICT);

    setMtime(userdictPath(), 30);  // touched by another program after our save
    time_t before = e.userdictMT();
    EXPECT_EQ(0, checkDictionary());
    EXPECT_NE(before, e.userdictMT());
    EXPECT_EQ(pos, e.findIndex(RESID_USER_DICT)) << "the same bytes were read again";

    testsupport::writeFile(userdictPath(), earlier);  // another program's bytes
    setMtime(userdictPath(), 20);
    before = e.userdictMT();
    EXPECT_EQ(0, checkDictionary());
    EXPECT_NE(before, e.userdictMT());
    EXPECT_EQ(11, e.findIndex(RESID_USER_DICT)) << "the reloaded dictionary goes to the end";
    EXPECT_EQ("事件", first("shijian")) << "reloaded from the file";
    EXPECT_NE("她", first("ta"));

    const std::string cloud = home.file("c.bin");
    testsupport::writeFile(cloud, "卡斯特\tka si te\t100\n");
    ASSERT_EQ(0, e.LoadCloudDictionaries({cloud}));
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(11, e.findIndex(RESID_USER_DICT)) << "unchanged file: no second reload";
}

TEST_F(UserResource, OwnSaveIsNotReadBackAtTheNextReset) {
    const int pos = e.findIndex(RESID_USER_DICT);
    ASSERT_EQ(0, e.userdictMT()) << "no file at start: the save gives it a new time";
    for (int i = 0; i < Engine::PER_COUNT; ++i) ASSERT_EQ(0, learn("shijian", "事件"));
    ASSERT_EQ(0, e.WaitUserdictWritten());
    ASSERT_TRUE(testsupport::fileExists(userdictPath()));
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(pos, e.findIndex(RESID_USER_DICT)) << "the file just written was loaded again";
    EXPECT_EQ(KestimeCfg::get_file_mtime(userdictPath().c_str()), e.userdictMT());
    EXPECT_EQ("事件", first("shijian"));
}

TEST_F(UserResource, WordLearnedBeforeTheFirstCheckIsKept) {
    ASSERT_EQ(0, learn("shijian", "事件"));
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ("事件", first("shijian"));
}

TEST_F(UserResource, ReplacedOrDeletedCustomPhrasesReload) {
    testsupport::writeFile(usercustomPath(), utf16leFile("kst=1,卡斯特\n"));
    setMtime(usercustomPath(), 100);
    EXPECT_EQ(0, checkPhrases());
    EXPECT_EQ("卡斯特", first("kst"));
    EXPECT_NE("塔文栖语", first("qvsy"));

    testsupport::writeFile(usercustomPath(), utf16leFile("kst=1,克斯特\n"));
    setMtime(usercustomPath(), 50);
    EXPECT_EQ(0, checkPhrases());
    EXPECT_EQ("克斯特", first("kst"));

    ASSERT_EQ(0, remove(usercustomPath().c_str()));
    EXPECT_EQ(0, checkPhrases());
    EXPECT_EQ("塔文栖语", first("qvsy")) << "a deleted file brings back the seeded phrase";
    EXPECT_EQ(0, e.usercustomMT());
}

// Opens the write end of the FIFO at `path` once its reader is waiting in open.
int openWriterOf(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() > deadline) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A FIFO in place of the file stands for a read that takes long (a large file,
// a slow disk): the reset and the keys after it do not wait for it.
TEST_F(UserResource, AChangedPhraseFileIsReadBehindTheKeys) {
    testsupport::writeFile(usercustomPath(), utf16leFile("kst=1,卡斯特\n"));
    setMtime(usercustomPath(), 100);
    ASSERT_EQ(0, checkPhrases());
    ASSERT_EQ(0, remove(usercustomPath().c_str()));
    ASSERT_EQ(0, mkfifo(usercustomPath().c_str(), 0600));
    setMtime(usercustomPath(), 50);

    EXPECT_EQ(0, e.CheckUsercustomResource()) << "the reset goes on while the file is read";
    EXPECT_EQ("卡斯特", first("kst")) << "the old phrases serve meanwhile";
    EXPECT_EQ(0, e.CheckUsercustomResource()) << "a second reset starts no second read of the same file";

    const int fd = openWriterOf(usercustomPath());
    ASSERT_GE(fd, 0) << "the file is being read";
    close(fd);  // nothing in it: read as no phrases of the user's
    EXPECT_EQ(0, e.FinishUserFileReloads());
    EXPECT_EQ("塔文栖语", first("qvsy"));
    EXPECT_EQ(KestimeCfg::get_file_mtime(usercustomPath().c_str()), e.usercustomMT());
    EXPECT_EQ(0, e.CheckUsercustomResource()) << "the file read is not read again";
    EXPECT_EQ(0, e.FinishUserFileReloads());
}

// The same for the dictionary, which an account restore replaces: nothing is
// written over the file being read, and the words learned meanwhile are added
// to what it holds; those learned before it was found replaced were the old
// file's.
TEST_F(UserResource, AReplacedDictionaryIsReadBehindTheKeysAndKeepsTheWordsLearnedMeanwhile) {
    for (int i = 0; i < Engine::PER_COUNT - 1; ++i) ASSERT_EQ(0, learn("ta", "她"));
    ASSERT_EQ(0, mkfifo(userdictPath().c_str(), 0600));
    setMtime(userdictPath(), 50);

    EXPECT_EQ(0, e.CheckUserdictResource()) << "the reset goes on while the file is read";
    EXPECT_EQ("她", first("ta")) << "the old words serve meanwhile";
    ASSERT_EQ(0, learn("shijian", "事件"));  // the fifth: a save
    EXPECT_EQ(0, e.WaitUserdictWritten());
    struct stat st;
    ASSERT_EQ(0, lstat(userdictPath().c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the engine's words were written over the file being read";

    const int fd = openWriterOf(userdictPath());
    ASSERT_GE(fd, 0) << "the file is being read";
    close(fd);  // nothing in it: an empty dictionary
    // The engine reads the new dictionary as soon as it is loaded; the next
    // reset records it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (first("ta") == "她" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(0, e.CheckUserdictResource());
    EXPECT_EQ(0, e.FinishUserFileReloads()) << "the file read is not read again, nor another file";
    EXPECT_NE("她", first("ta")) << "the file's words replace the old ones";
    EXPECT_EQ("事件", first("shijian")) << "the word learned while it was read is added";
    EXPECT_EQ(1, e.unsavedWords());

    ASSERT_EQ(0, e.FlushUserdictResource());
    readTheFileAgain();
    EXPECT_EQ("事件", first("shijian")) << "and written with it";
    EXPECT_NE("她", first("ta"));
}

// A busy machine ends the reading of a replaced dictionary just as a reset
// looks at the file, which is then read again: the word learned while it was
// read stays, whichever read is taken in, also at the end.
TEST_F(UserResource, AFileReadAgainAsTheFirstReadEndsKeepsTheWordsLearnedMeanwhile) {
    const std::string theirs = theirsThenOurs();
    heldlook::hold(userdictPath());
    ASSERT_EQ(0, rename(theirs.c_str(), userdictPath().c_str()));
    EXPECT_EQ(0, e.CheckUserdictResource()) << "the reset goes on while the file is read";
    ASSERT_EQ(0, learn("shijian", "事件"));
    heldlook::beforeOwnLook([this] {
        heldlook::release();
        // The engine serves the file's words once they are read.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (first("shijian") == "事件" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldlook::hold(userdictPath());  // the next read of it waits
    });
    EXPECT_EQ(0, e.CheckUserdictResource());
    EXPECT_EQ(0, e.CheckUserdictResource());
    EXPECT_EQ(1, e.unsavedWords());
    heldlook::release();

    ASSERT_EQ(0, e.FlushUserdictResource());
    readTheFileAgain();
    EXPECT_EQ("事件", first("shijian")) << "the word learned while it was read is written";
}

struct ReplacementCase {
    const char* name;
    // What comes after another program's dictionary was put in place.
    enum { kReset, kFifthWord, kEnd } next;
};

class ReplacedDictionary : public UserResource, public ::testing::WithParamInterface<ReplacementCase> {};

// Another program's dictionary put in place within the second of our last
// save is read, never written over: at the next reset, at the next save and
// at the end.
TEST_P(ReplacedDictionary, WithinTheSecondOfOurSaveIsReadNotWrittenOver) {
    const std::string theirs = theirsThenOurs();
    const std::string bytes = testsupport::readFile(theirs);
    putInPlaceWithinTheSecond(theirs, userdictPath());

    switch (GetParam().next) {
        case ReplacementCase::kReset:
            EXPECT_EQ(0, checkDictionary());
            EXPECT_EQ("时间", first("shijian")) << "theirs wins";
            learnFive("ma", "马");
            ASSERT_EQ(0, e.WaitUserdictWritten());
            readTheFileAgain();
            EXPECT_EQ("她", first("ta"));
            EXPECT_EQ("马", first("ma")) << "words learned after it was read are written with it";
            EXPECT_EQ("时间", first("shijian"));
            break;
        case ReplacementCase::kFifthWord:
            learnFive("ma", "马");
            EXPECT_EQ(0, e.FinishUserFileReloads());
            EXPECT_EQ(bytes, testsupport::readFile(userdictPath()));
            EXPECT_EQ("时间", first("shijian")) << "read at the save instead";
            break;
        case ReplacementCase::kEnd:
            ASSERT_EQ(0, learn("ma", "马"));
            EXPECT_EQ(0, e.UnloadResource(-1));
            EXPECT_EQ(bytes, testsupport::readFile(userdictPath()));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplacedDictionary,
                         ::testing::Values(ReplacementCase{"reset", ReplacementCase::kReset},
                                           ReplacementCase{"fifthWord", ReplacementCase::kFifthWord},
                                           ReplacementCase{"end", ReplacementCase::kEnd}),
                         [](const ::testing::TestParamInfo<ReplacementCase>& info) {
                             return info.param.name;
                         });

TEST_F(UserResource, APhraseFileChangedWithinTheSecondIsReadAgain) {
    testsupport::writeFile(usercustomPath(), utf16leFile("kst=1,卡斯特\n"));
    ASSERT_EQ(0, checkPhrases());
    ASSERT_EQ("卡斯特", first("kst"));
    const std::string next = home.file("next.bin");
    testsupport::writeFile(next, utf16leFile("kst=1,克斯特\n"));
    putInPlaceWithinTheSecond(next, usercustomPath());
    EXPECT_EQ(0, checkPhrases());
    EXPECT_EQ("克斯特", first("kst"));
}

// A phrase file cut short by one byte: the lines before it are read, as the
// settings program reads them, and the file stays where it is (the module
// never writes it), at start and at a reset.
TEST_F(UserResource, APhraseFileWithAStrayByteIsReadAndLeftInPlace) {
    const std::string lf("\n\0", 2);
    const std::string bytes =
        utf16leFile("kst=1,卡斯特") + lf + utf16leFile("wdy=1,短语").substr(2) + lf + "\x0A";
    for (bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at start" : "at a reset");
        testsupport::writeFile(usercustomPath(), bytes);
        if (atStart) {
            e.UnloadResource(RESID_CUSTOM);
            const OrrResource res{"USER_CUSTOM", usercustomPath(), RESID_CUSTOM};
            ASSERT_EQ(0, e.LoadResource(&res, 1));
        } else {
            setMtime(usercustomPath(), 50);
            ASSERT_EQ(0, checkPhrases());
        }
        EXPECT_EQ("卡斯特", first("kst"));
        EXPECT_EQ("短语", first("wdy"));
        EXPECT_EQ(bytes, testsupport::readFile(usercustomPath()));
        for (const std::string& name : folderEntries(home.path()))
            EXPECT_EQ(std::string::npos, name.find(".unreadable-")) << "set aside: " << name;
        EXPECT_EQ(0, checkPhrases()) << "not read again";
    }
}

TEST_F(UserResource, NoDictionaryLoadedFailsTheCheck) {
    ASSERT_EQ(0, e.UnloadResource(RESID_USER_DICT));
    EXPECT_EQ(-1, checkDictionary());
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, learn("ta", "她")) << "the engine's code passes through";
    EXPECT_EQ(0, e.userwordCount());
}

TEST_F(UserResource, UnsavedWordsAreWrittenAtTheEnd) {
    ASSERT_EQ(0, learn("shijian", "事件"));
    ASSERT_EQ(0, learn("ta", "她"));
    EXPECT_FALSE(testsupport::fileExists(userdictPath()));
    EXPECT_EQ(0, e.UnloadResource(-1));
    ASSERT_TRUE(testsupport::fileExists(userdictPath()));

    // A new start reads what was written.
    const std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    ASSERT_EQ(0, e.LoadResource(list.data(), static_cast<int>(list.size())));
    EXPECT_EQ("事件", first("shijian"));
    EXPECT_EQ("她", first("ta"));
}

TEST_F(UserResource, AFileReplacedByOthersIsNotOverwrittenAtTheEnd) {
    ASSERT_EQ(0, learn("shijian", "事件"));
    testsupport::writeFile(userdictPath(), "restored by the account download");
    setMtime(userdictPath(), 100);
    EXPECT_EQ(0, e.UnloadResource(-1));
    EXPECT_EQ("restored by the account download", testsupport::readFile(userdictPath()));
}

// A symbolic link at "userdict.bin" whose file is not there yet (a dotfiles
// manager's) reads as no dictionary; the words learned are saved at the file
// it points to, and the link stays, also once that file is there.
TEST_F(UserResource, WordsLearnedBehindALinkLandAtItsTarget) {
    ASSERT_EQ(0, mkdir(home.file("dotfiles").c_str(), 0700));
    const std::string target = home.file("dotfiles/userdict.bin");
    ASSERT_EQ(0, symlink("dotfiles/userdict.bin", userdictPath().c_str()));
    readTheFileAgain();
    for (const auto& word : {std::make_pair("ta", "她"), std::make_pair("shijian", "事件")}) {
        learnFive(word.first, word.second);
        EXPECT_EQ(0, e.WaitUserdictWritten()) << word.second;
        EXPECT_EQ(0, e.unsavedWords());
        EXPECT_EQ(0, checkDictionary());
        struct stat st;
        ASSERT_EQ(0, lstat(userdictPath().c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        EXPECT_TRUE(testsupport::fileExists(target));
    }
    readTheFileAgain();
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ("事件", first("shijian"));
}

TEST_F(UserResource, UnwritableFolderReportsTheOpenFailure) {
    if (!logInAProcessOfItsOwn()) return;
    e.UnloadResource(RESID_USER_DICT);
    const OrrResource res{"USER_DICT", home.file("missing-folder/userdict.bin"), RESID_USER_DICT};
    ASSERT_EQ(0, e.LoadResource(&res, 1));
    for (int i = 0; i < Engine::PER_COUNT - 1; ++i) ASSERT_EQ(0, learn("ta", "她"));
    EXPECT_EQ(0, learn("ta", "她")) << "the write runs on its own thread";
    EXPECT_EQ(-4, e.WaitUserdictWritten());
    EXPECT_EQ(Engine::PER_COUNT, e.userwordCount());
    EXPECT_EQ(-4, e.FlushUserdictResource()) << "words the failed write held are tried again at the end";
    const std::string log = moduleLog();
    EXPECT_NE(std::string::npos, log.find("5 learned words not saved"))
        << "lost at fcitx's end, not in silence";
}

// No file can grow past one byte until it ends (a full disk, as the write
// sees it): writes fail with EFBIG instead of a signal.
class NoRoomForFiles {
public:
    NoRoomForFiles() {
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit tight = saved_;
        tight.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~NoRoomForFiles() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    struct rlimit saved_;
    sighandler_t oldHandler_;
};

// A save that fails for want of room (or descriptors) keeps its words unsaved
// and is tried again at a reset once its wait is over.
TEST_F(UserResource, ASaveThatFailsForWantOfRoomIsTriedAgain) {
    for (int i = 0; i < Engine::PER_COUNT - 1; ++i) ASSERT_EQ(0, learn("ta", "她"));
    {
        NoRoomForFiles full;
        ASSERT_EQ(0, learn("shijian", "事件"));  // the fifth: a save
        EXPECT_EQ(-3, e.WaitUserdictWritten());
        EXPECT_EQ(0, checkDictionary()) << "too early to try again, and nothing to read";
        EXPECT_EQ(-3, e.WaitUserdictWritten());
    }
    EXPECT_EQ(Engine::PER_COUNT, e.unsavedWords());
    EXPECT_FALSE(testsupport::fileExists(userdictPath()));
    std::this_thread::sleep_for(UserdictWriter::kRetryFirst);
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(0, e.unsavedWords());
    readTheFileAgain();
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ("事件", first("shijian"));
}

// The files set aside beside `path`, named "<name>.unreadable-<time>".
std::vector<std::string> setAside(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& entry : folderEntries(dir)) {
        if (entry.rfind(name + ".unreadable-", 0) == 0) found.push_back(dir + "/" + entry);
    }
    return found;
}

struct DamagedFile {
    const char* what;
    const char* name;  // in the user's folder
    std::string bytes;
};

class DamagedUserFile : public UserResource, public ::testing::WithParamInterface<DamagedFile> {};

// A damaged user file is kept under another name; everything else loads and
// the module goes on as if there had been no file.
TEST_P(DamagedUserFile, IsSetAsideAndTheRestLoads) {
    const DamagedFile& c = GetParam();
    const std::string path = home.file(c.name);
    e.UnloadResource(-1);
    testsupport::writeFile(path, c.bytes);
    const std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    EXPECT_EQ(0, e.LoadResource(list.data(), static_cast<int>(list.size())));
    EXPECT_EQ(12u, e.vecORes().size()) << "every resource loaded";
    EXPECT_FALSE(testsupport::fileExists(path));
    const std::vector<std::string> kept = setAside(home.path(), c.name);
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(c.bytes, testsupport::readFile(kept[0]));

    EXPECT_EQ("塔文栖语", first("qvsy")) << "the phrases load";
    for (int i = 0; i < Engine::PER_COUNT; ++i) ASSERT_EQ(0, learn("shijian", "事件"));
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_TRUE(testsupport::fileExists(userdictPath())) << "learning writes a new dictionary";
    EXPECT_EQ("事件", first("shijian"));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedUserFile,
                         ::testing::Values(DamagedFile{"userdict", "userdict.bin", "twenty bytes of junk"}),
                         [](const ::testing::TestParamInfo<DamagedFile>& info) { return info.param.what; });

// A process that has ended, its pid not reused yet.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// The process whose save left the file.
enum class Saver {
    kEnded,
    kRunning,
    // An earlier one that had this one's pid (a pid namespace, a restart of
    // the machine): no save of this one has the file out.
    kEarlierOfThisPid,
};

pid_t pidOf(Saver saver) {
    if (saver == Saver::kEnded) return endedProcess();
    return saver == Saver::kRunning ? getppid() : getpid();
}

struct StrandedCase {
    const char* what;
    const char* name;  // in the user's folder, "%d" the pid of the save
    Saver saver;
    bool named;  // in the log at the start
};

void PrintTo(const StrandedCase& c, std::ostream* out) { *out << c.what; }

// A dictionary that a save took out of place and, killed or failing, never
// put back is kept, and the next start's log names it and says why it is
// kept; one that a running save may still put back is not named.
class StrandedReplacement : public UserResource, public ::testing::WithParamInterface<StrandedCase> {};

TEST_P(StrandedReplacement, IsNamedAtTheStartAndKept) {
    if (!logInAProcessOfItsOwn()) return;
    const StrandedCase& c = GetParam();
    char name[96];
    snprintf(name, sizeof(name), c.name, static_cast<int>(pidOf(c.saver)));
    const std::string kept = home.file(name);
    testsupport::writeFile(kept, "their dictionary");
    e.UnloadResource(-1);
    const std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    EXPECT_EQ(0, e.LoadResource(list.data(), static_cast<int>(list.size())));
    const std::string log = moduleLog();
    const std::string told = kept + " was taken out of " + userdictPath() +
                             "'s place by a save that was stopped (fcitx ended, or the put-back failed) "
                             "before putting it back; it may be another program's dictionary, so it is kept";
    EXPECT_EQ(c.named, log.find(told) != std::string::npos) << log;
    EXPECT_EQ("their dictionary", testsupport::readFile(kept));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrandedReplacement,
    ::testing::Values(StrandedCase{"SaveEnded", "userdict.bin.replaced.%d.6.85386", Saver::kEnded, true},
                      StrandedCase{"SaveRunning", "userdict.bin.replaced.%d.6.85386", Saver::kRunning, false},
                      StrandedCase{"SaveOfAnEarlierProcessOfThisPid", "userdict.bin.replaced.%d.6.85386",
                                   Saver::kEarlierOfThisPid, true},
                      StrandedCase{"NotASavesName", "userdict.bin.replaced.%d.old", Saver::kEnded, false}),
    [](const ::testing::TestParamInfo<StrandedCase>& info) { return info.param.what; });

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What is at "userdict.bin" when the start finds a dictionary kept beside.
enum class InPlace {
    kThreeWords,  // oldWordsDictionary(3)
    kNothing,
    kFolder,  // there, but it cannot be read
};

struct KeptCopyCase {
    const char* what;
    InPlace inPlace;
    std::string kept;
    bool removed;
    const char* why;  // in the log after the copy's name
};

void PrintTo(const KeptCopyCase& c, std::ostream* out) { *out << c.what; }

// A dictionary a stopped save kept beside (a save of ours killed at its
// exchange keeps the one it replaced, at every kill) is judged at the start
// against the dictionary in use: one whose every word is in use holds nothing
// to lose and is removed, saying so; any other stays and is named.
class KeptCopy : public UserResource, public ::testing::WithParamInterface<KeptCopyCase> {};

TEST_P(KeptCopy, IsRemovedAtTheStartOnlyWhenEveryWordIsInUse) {
    if (!logInAProcessOfItsOwn()) return;
    const KeptCopyCase& c = GetParam();
    const std::string inPlace = oldWordsDictionary(3);
    if (c.inPlace == InPlace::kThreeWords) testsupport::writeFile(userdictPath(), inPlace);
    if (c.inPlace == InPlace::kFolder) ASSERT_EQ(0, mkdir(userdictPath().c_str(), 0700));
    const std::string kept =
        home.file("userdict.bin.replaced." + std::to_string(endedProcess()) + ".6.85386");
    testsupport::writeFile(kept, c.kept);
    e.UnloadResource(-1);
    const std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    e.LoadResource(list.data(), static_cast<int>(list.size()));
    const std::string log = moduleLog();
    EXPECT_EQ(c.removed, !testsupport::fileExists(kept));
    if (!c.removed) EXPECT_EQ(c.kept, testsupport::readFile(kept)) << "kept as it was";
    const std::string told =
        c.removed
            ? kept + c.why
            : kept + " was taken out of " + userdictPath() +
                  "'s place by a save that was stopped (fcitx ended, or the put-back failed) before putting "
                  "it back; it may be another program's dictionary, so it is kept, not loaded: rename it "
                  "to " +
                  userdictPath() + " to use it instead (" + c.why + ")";
    EXPECT_EQ(1u, occurrences(log, told)) << told << "\n" << log;
    if (c.inPlace == InPlace::kThreeWords) EXPECT_EQ(inPlace, testsupport::readFile(userdictPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptCopy,
    ::testing::Values(
        KeptCopyCase{"EveryWordInUse", InPlace::kThreeWords, oldWordsDictionary(2), true,
                     ", kept beside by a save that was stopped, is removed: each of its 2 words is in the "
                     "dictionary in use"},
        KeptCopyCase{"AWordNotInUse", InPlace::kThreeWords, oldWordsDictionary(4), false,
                     "it holds a word not in the dictionary in use"},
        KeptCopyCase{"NoDictionaryInUse", InPlace::kNothing, oldWordsDictionary(2), false,
                     "it holds 2 words not in the dictionary in use"},
        KeptCopyCase{"CutShort", InPlace::kThreeWords, oldWordsDictionary(2).substr(0, 40), false,
                     "it does not read whole as a dictionary"},
        KeptCopyCase{"NotADictionary", InPlace::kThreeWords, "their dictionary", false,
                     "it does not read whole as a dictionary"},
        KeptCopyCase{"TheDictionaryInUseUnread", InPlace::kFolder, oldWordsDictionary(0), false,
                     "the dictionary in use could not be read to compare it with"}),
    [](const ::testing::TestParamInfo<KeptCopyCase>& info) { return info.param.what; });

// While the user dictionary's writes are held (a repair of the user files
// failed) the dictionary in use may be an account's: what a stopped save kept
// beside stays, though every word of it is in use.
TEST_F(UserResource, NothingKeptBesideIsRemovedWhileWritesAreHeld) {
    if (!logInAProcessOfItsOwn()) return;
    testsupport::writeFile(userdictPath(), oldWordsDictionary(3));
    const std::string kept =
        home.file("userdict.bin.replaced." + std::to_string(endedProcess()) + ".6.85386");
    testsupport::writeFile(kept, oldWordsDictionary(2));
    e.UnloadResource(-1);
    e.HoldUserdictWrites();
    const std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    e.LoadResource(list.data(), static_cast<int>(list.size()));
    EXPECT_EQ(oldWordsDictionary(2), testsupport::readFile(kept));
    const std::string told = "1 dictionaries kept beside " + userdictPath() +
                             " stay: nothing is removed until the user files' repair succeeds";
    EXPECT_NE(std::string::npos, moduleLog().find(told)) << moduleLog();
}

// A replacement that does not read as a dictionary may be a copy still being
// written over it: set aside only once it has stopped changing.
TEST_F(UserResource, DamagedReplacementIsSetAsideOnceSettledAndLearningGoesOn) {
    testsupport::writeFile(userdictPath(), "twenty bytes of junk");
    EXPECT_EQ(ORR_E_RES_FORMAT, checkDictionary());
    EXPECT_TRUE(setAside(home.path(), "userdict.bin").empty()) << "judged at the first look";
    ASSERT_EQ(0, learn("shijian", "事件"));
    EXPECT_EQ(ORR_E_RES_FORMAT, checkDictionary()) << "reported while it does not load";
    EXPECT_TRUE(setAside(home.path(), "userdict.bin").empty());
    std::this_thread::sleep_for(Engine::kSettledDamaged);
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(1u, setAside(home.path(), "userdict.bin").size());
    EXPECT_EQ("事件", first("shijian")) << "the word learned since is kept";
    EXPECT_EQ(1, e.unsavedWords());
}

// A check whose read goes on behind it (a busy machine) reports the file's
// earlier failure meanwhile; once that read is in, the file is read.
TEST_F(UserResource, AReadBehindTheCheckOfAFileThatFailedCountsOnceItIsIn) {
    const std::string theirs = theirsThenOurs();
    testsupport::writeFile(userdictPath(), "twenty bytes of junk");
    EXPECT_EQ(ORR_E_RES_FORMAT, checkDictionary());
    ASSERT_EQ(0, rename(theirs.c_str(), userdictPath().c_str()));
    heldlook::hold(userdictPath());
    const int rc = e.CheckUserdictResource();
    heldlook::release();
    EXPECT_EQ(ORR_E_RES_FORMAT, rc) << "reported while the read goes on";
    EXPECT_EQ(0, finishCheck(RESID_USER_DICT, rc));
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ(0, checkDictionary()) << "read once";
}

// A dictionary copied in place by writes a while apart (cp of a backup over
// the file): every look finds it changed, so it is never set aside, and nothing
// is written over it; once whole it is read.
TEST_F(UserResource, ADictionaryStillBeingCopiedInPlaceIsReadOnceWhole) {
    const std::string theirs = testsupport::readFile(theirsThenOurs());
    const size_t half = theirs.size() / 2;
    for (size_t written : {half / 2, half}) {
        testsupport::writeFile(userdictPath(), theirs.substr(0, written));
        EXPECT_NE(0, checkDictionary());
        learnFive("ma", "马");
        ASSERT_EQ(0, e.WaitUserdictWritten());
        EXPECT_EQ(written, testsupport::readFile(userdictPath()).size()) << "written over the copy";
        std::this_thread::sleep_for(Engine::kSettledDamaged);
    }
    testsupport::writeFile(userdictPath(), theirs);
    EXPECT_EQ(0, checkDictionary());
    EXPECT_TRUE(setAside(home.path(), "userdict.bin").empty());
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ("时间", first("shijian")) << "theirs wins";
    EXPECT_EQ("马", first("ma")) << "words learned while it was copied are kept";
}

// No file can be opened until it ends (all descriptors taken).
class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int lowestFree = 0;
        while (fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
        struct rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    struct rlimit saved_;
};

// A replaced dictionary that could not be opened is not taken for a missing
// one: the engine keeps its words, nothing is written over the file, and the
// reset after the descriptors came back reads it (theirs wins), keeping the
// words learned meanwhile.
TEST_F(UserResource, AReplacementThatCannotBeOpenedIsNotTakenForMissing) {
    const std::string theirs = theirsThenOurs();
    const std::string bytes = testsupport::readFile(theirs);
    ASSERT_EQ(0, rename(theirs.c_str(), userdictPath().c_str()));
    {
        NoFreeDescriptors none;
        EXPECT_EQ(-1, checkDictionary());
        EXPECT_EQ("事件", first("shijian")) << "the engine keeps its words";
        learnFive("ma", "马");
        EXPECT_EQ(0, e.WaitUserdictWritten());
        EXPECT_EQ(-1, checkDictionary()) << "reported while the file cannot be read";
    }
    EXPECT_EQ(bytes, testsupport::readFile(userdictPath())) << "written over unread";
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ("时间", first("shijian")) << "theirs wins";
    EXPECT_EQ("马", first("ma")) << "the words learned since the failed read are kept";
    ASSERT_EQ(0, e.FlushUserdictResource());
    readTheFileAgain();
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ("马", first("ma"));
}

// The same for the phrase file: the phrases loaded serve until it can be read.
TEST_F(UserResource, APhraseFileThatCannotBeOpenedKeepsThePhrasesUntilItIsRead) {
    testsupport::writeFile(usercustomPath(), utf16leFile("kst=1,卡斯特\n"));
    ASSERT_EQ(0, checkPhrases());
    const std::string next = home.file("next.bin");
    testsupport::writeFile(next, utf16leFile("kst=1,克斯特\n"));
    ASSERT_EQ(0, rename(next.c_str(), usercustomPath().c_str()));
    {
        NoFreeDescriptors none;
        EXPECT_EQ(-1, checkPhrases());
        EXPECT_EQ(-1, checkPhrases()) << "reported while the file cannot be read";
    }
    EXPECT_EQ("卡斯特", first("kst")) << "taken for missing: the seeded phrase";
    EXPECT_EQ(0, checkPhrases());
    EXPECT_EQ("克斯特", first("kst"));
}

struct LargeUnreadable {
    const char* what;
    int type;
};

void PrintTo(const LargeUnreadable& c, std::ostream* out) { *out << c.what; }

// A large replacement is read behind the keys. While it cannot be read, every
// check reports the failure, also one that starts the next read or finds it
// under way, until a read succeeds.
class LargeUnreadableFile : public UserResource, public ::testing::WithParamInterface<LargeUnreadable> {
protected:
    bool dictionary() const { return GetParam().type == RESID_USER_DICT; }
    int check() { return dictionary() ? e.CheckUserdictResource() : e.CheckUsercustomResource(); }
    std::string path() { return dictionary() ? userdictPath() : usercustomPath(); }
    // `entries` words or phrases.
    std::string largeFile(uint32_t entries) const {
        if (dictionary()) return oldWordsDictionary(entries);
        const std::string line = utf16leFile("kst=1,克斯特\n").substr(2);  // without the byte-order mark
        std::string file = utf16leFile("");
        for (uint32_t i = 0; i < entries; ++i) file += line;
        return file;
    }
    void putInPlace(const std::string& bytes) {
        ASSERT_GT(static_cast<long long>(bytes.size()), Engine::kSmallUserFileBytes);
        const std::string next = home.file("next.bin");
        testsupport::writeFile(next, bytes);
        ASSERT_EQ(0, rename(next.c_str(), path().c_str()));
    }
};

TEST_P(LargeUnreadableFile, FailsEveryCheckUntilItIsRead) {
    putInPlace(largeFile(40000));
    check();
    ASSERT_EQ(0, e.FinishUserFileReloads()) << "read while descriptors are free";
    putInPlace(largeFile(40001));
    {
        NoFreeDescriptors none;
        check();  // the first look starts the read; its outcome is not known yet
        ASSERT_EQ(-1, e.FinishUserFileReloads());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(-1, check()) << "check " << i << " after the failed read";
        e.FinishUserFileReloads();
    }
    check();  // read again, now that it can be
    EXPECT_EQ(0, e.FinishUserFileReloads());
    EXPECT_EQ(0, check());
}

INSTANTIATE_TEST_SUITE_P(Table, LargeUnreadableFile,
                         ::testing::Values(LargeUnreadable{"Dictionary", RESID_USER_DICT},
                                           LargeUnreadable{"Phrases", RESID_CUSTOM}),
                         [](const ::testing::TestParamInfo<LargeUnreadable>& info) {
                             return info.param.what;
                         });

size_t countOf(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// The reset's check of a file that keeps failing logs the failure once, and
// again only after the file was read in between.
TEST_F(UserResource, AFailureThatRepeatsIsLoggedOnce) {
    if (testsupport::ranInAProcessOfItsOwn()) return;  // the log opens once per process
    testsupport::ScopedEnv logHome("HOME", home.path().c_str());
    dongleLibLogInit();
    const std::string failed = "OrrSession::CheckResource | CheckUsercustomResource   ret:-1";
    const std::string log = home.file(".cache/tavrin/ime/fcitx-kestime.log");
    OrrSession session;
    auto reset = [&] {
        session.CheckResource(&e);
        e.FinishUserFileReloads();  // a read the check left behind it is done before the next
    };
    testsupport::writeFile(usercustomPath(), utf16leFile("kst=1,卡斯特\n"));
    reset();  // read while descriptors are free
    for (const char* text : {"kst=1,克斯特\n", "kst=1,卡斯特\n"}) {
        const std::string next = home.file("next.bin");
        testsupport::writeFile(next, utf16leFile(text));
        ASSERT_EQ(0, rename(next.c_str(), usercustomPath().c_str()));
        {
            NoFreeDescriptors none;
            for (int i = 0; i < 3; ++i) reset();
        }
        reset();
        reset();  // read at last
    }
    EXPECT_EQ(2u, countOf(testsupport::readFile(log), failed)) << testsupport::readFile(log);
    EXPECT_EQ("卡斯特", first("kst"));
}

// The same at start: a dictionary that is there but cannot be read starts the
// engine empty, is never written over, and is read at the next reset.
TEST_F(UserResource, ADictionaryThatCannotBeReadAtStartIsReadAtTheNextReset) {
    learnFive("shijian", "事件");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    ASSERT_EQ(0, e.UnloadResource(RESID_USER_DICT));
    const std::string bytes = testsupport::readFile(userdictPath());
    const OrrResource res{"USER_DICT", userdictPath(), RESID_USER_DICT};
    {
        NoFreeDescriptors none;
        EXPECT_EQ(-1, e.LoadResource(&res, 1));
    }
    ASSERT_GE(e.findIndex(RESID_USER_DICT), 0) << "learning goes on";
    EXPECT_EQ("时间", first("shijian"));
    learnFive("ma", "马");
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(bytes, testsupport::readFile(userdictPath())) << "written over unread";
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ("事件", first("shijian"));
    EXPECT_EQ("马", first("ma"));
    ASSERT_EQ(0, e.FlushUserdictResource());
    readTheFileAgain();
    EXPECT_EQ("事件", first("shijian"));
    EXPECT_EQ("马", first("ma"));
}

// A folder put where the dictionary was is there but cannot be read: the
// engine keeps its words, every check reports it, and the log says why once,
// in words a user can act on.
TEST_F(UserResource, AFolderInTheDictionarysPlaceIsReportedAsAFolder) {
    if (!logInAProcessOfItsOwn()) return;
    learnFive("shijian", "事件");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    ASSERT_EQ(0, unlink(userdictPath().c_str()));
    ASSERT_EQ(0, mkdir(userdictPath().c_str(), 0700));
    EXPECT_EQ(-1, checkDictionary());
    EXPECT_EQ(-1, checkDictionary()) << "reported while the folder is there";
    EXPECT_EQ("事件", first("shijian")) << "the engine keeps its words";
    const std::string log = moduleLog();
    const std::string told = "could not be read, errno:" + std::to_string(EISDIR);
    const size_t at = log.find(told);
    EXPECT_NE(std::string::npos, at) << log;
    EXPECT_EQ(std::string::npos, log.find(told, at + 1)) << "logged once, not at every check:\n" << log;
}

struct UnreadableCase {
    const char* name;
    bool behindALink;  // the folder is where a link at the dictionary's place points
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class UnreadableDictionary : public UserResource, public ::testing::WithParamInterface<UnreadableCase> {};

// A folder where the dictionary is read from (or where a link there points)
// is never written over: the words learned meanwhile are kept, each refused
// save says so, and at the end the log says how many are not saved.
TEST_P(UnreadableDictionary, KeepsTheWordsAndCountsThoseLostAtTheEnd) {
    if (!logInAProcessOfItsOwn()) return;
    learnFive("shijian", "事件");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    ASSERT_EQ(0, unlink(userdictPath().c_str()));
    const std::string folder = GetParam().behindALink ? home.file("dotfiles") : userdictPath();
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    if (GetParam().behindALink) ASSERT_EQ(0, symlink("dotfiles", userdictPath().c_str()));
    EXPECT_EQ(-1, checkDictionary());
    learnFive("ma", "马");
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(5, e.unsavedWords());
    EXPECT_EQ(-1, e.FlushUserdictResource());
    struct stat st;
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    const std::string log = moduleLog();
    for (const char* told : {"could not be read, not written; the 5 learned words not on disk are kept",
                             "could not be read, so nothing is written over it; 5 learned words not saved"})
        EXPECT_NE(std::string::npos, log.find(told)) << told << " not in:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableDictionary,
                         ::testing::Values(UnreadableCase{"Folder", false},
                                           UnreadableCase{"LinkToAFolder", true}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) {
                             return info.param.name;
                         });

// The words learned before another program's dictionary was found in place
// (an account restore, a link turned to another file) are not in it: when it
// is read, the log says how many are not saved.
TEST_F(UserResource, WordsNotSavedBeforeAReplacementAreCounted) {
    if (!logInAProcessOfItsOwn()) return;
    const std::string theirs = theirsThenOurs();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(0, learn("ma", "马"));
    putInPlaceWithinTheSecond(theirs, userdictPath());
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(0, e.unsavedWords());
    const std::string told = "the 2 words learned before, not on disk yet, are not saved";
    EXPECT_NE(std::string::npos, moduleLog().find(told)) << moduleLog();
}

struct SameBytesCase {
    const char* name;
    void (*apply)(const std::string& path, const std::string& spare);
};

// A file holding exactly the bytes last written is no replacement: its new
// stamp is taken and the words not saved yet stay.
class SameBytes : public UserResource, public ::testing::WithParamInterface<SameBytesCase> {};

TEST_P(SameBytes, UnderANewStampKeepTheUnsavedWords) {
    learnFive("ta", "她");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    ASSERT_EQ(0, checkDictionary());
    const std::vector<std::pair<const char*, const char*>> unsaved = {
        {"shijian", "事件"}, {"ma", "马"}, {"xian", "先"}};
    for (const auto& w : unsaved) ASSERT_EQ(0, learn(w.first, w.second));
    const KestimeCfg::FileStamp before = KestimeCfg::stampOf(userdictPath());
    GetParam().apply(userdictPath(), home.file("spare"));
    ASSERT_FALSE(KestimeCfg::stampOf(userdictPath()) == before);
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(3, e.unsavedWords());
    ASSERT_EQ(0, learn("shijian", "事件"));
    ASSERT_EQ(0, learn("shijian", "事件"));  // the tenth word: a save
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(0, e.unsavedWords());
    readTheFileAgain();
    EXPECT_EQ("她", first("ta"));
    for (const auto& w : unsaved) EXPECT_EQ(w.second, first(w.first)) << w.first;
}

void copyWithItsTimeRenamedOver(const std::string& path, const std::string& spare) {
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    testsupport::writeFile(spare, testsupport::readFile(path));
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, spare.c_str(), times, 0));
    ASSERT_EQ(0, rename(spare.c_str(), path.c_str()));
}

void touched(const std::string& path, const std::string&) { setMtime(path, 30); }

void sameBytesWrittenInPlace(const std::string& path, const std::string&) {
    const std::string bytes = testsupport::readFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    testsupport::writeFile(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, SameBytes,
                         ::testing::Values(SameBytesCase{"copyWithItsTime", copyWithItsTimeRenamedOver},
                                           SameBytesCase{"touched", touched},
                                           SameBytesCase{"writtenInPlace", sameBytesWrittenInPlace}),
                         [](const ::testing::TestParamInfo<SameBytesCase>& info) { return info.param.name; });

// A save whose landing the disk holds up holds up no key: the checks and the
// words learned meanwhile go on, and the next save lands after it.
TEST_F(UserResource, KeysNeverWaitForASlowLandingAndTheNextSaveLands) {
    {
        heldlanding::Held slowDisk;
        learnFive("ta", "她");
        ASSERT_TRUE(heldlanding::waitForLanding());
        EXPECT_EQ(0, e.CheckUserdictResource());
        learnFive("shijian", "事件");
        EXPECT_EQ(0, e.CheckUserdictResource());
        EXPECT_EQ("事件", first("shijian"));
        EXPECT_TRUE(heldlanding::landingWaiting()) << "a key waited for the landing";
    }
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(0, e.unsavedWords());
    readTheFileAgain();
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ("事件", first("shijian"));
}

// The flush at the end waits for a slow landing, then writes the words learned after it.
TEST_F(UserResource, TheLastFlushWhileALandingIsSlowWritesEveryWord) {
    heldlanding::Held slowDisk;
    learnFive("ta", "她");
    ASSERT_TRUE(heldlanding::waitForLanding());
    ASSERT_EQ(0, learn("shijian", "事件"));
    ASSERT_EQ(0, learn("shijian", "事件"));
    std::thread disk([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        heldlanding::release();
    });
    EXPECT_EQ(0, e.FlushUserdictResource());
    disk.join();
    EXPECT_EQ(0, e.unsavedWords());
    readTheFileAgain();
    EXPECT_EQ("她", first("ta"));
    EXPECT_EQ("事件", first("shijian"));
}

TEST_F(UserResource, DamagedFileThatCannotBeSetAsideIsLeftAlone) {
    e.UnloadResource(RESID_USER_DICT);
    // No longer name fits beside it: the rename fails, also for root.
    const std::string path = home.file(std::string(240, 'u'));
    testsupport::writeFile(path, "twenty bytes of junk");
    const OrrResource res{"USER_DICT", path, RESID_USER_DICT};
    EXPECT_EQ(ORR_E_RES_FORMAT, e.LoadResource(&res, 1));
    EXPECT_EQ(-1, e.findIndex(RESID_USER_DICT)) << "an empty dictionary would overwrite it at the next save";
    EXPECT_EQ("twenty bytes of junk", testsupport::readFile(path));
}

TEST_F(UserResource, ADamagedReplacementThatCannotBeSetAsideIsNotWrittenOver) {
    e.UnloadResource(RESID_USER_DICT);
    const std::string path = home.file(std::string(240, 'u'));
    const OrrResource res{"USER_DICT", path, RESID_USER_DICT};
    ASSERT_EQ(0, e.LoadResource(&res, 1));  // no file yet: an empty dictionary
    ASSERT_EQ(0, learn("shijian", "事件"));
    testsupport::writeFile(path, "twenty bytes of junk");
    setMtime(path, 50);
    EXPECT_EQ(ORR_E_RES_FORMAT, checkDictionary());
    EXPECT_EQ("事件", first("shijian")) << "the engine keeps its words";
    for (int i = 0; i < Engine::PER_COUNT; ++i) ASSERT_EQ(0, learn("shijian", "事件"));
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ("twenty bytes of junk", testsupport::readFile(path));
}

struct HeldWritesCase {
    const char* name;
    bool ownPutBack;  // the repair puts the user's own dictionary in place
};

void PrintTo(const HeldWritesCase& c, std::ostream* out) { *out << c.name; }

class HeldWrites : public UserResource, public ::testing::WithParamInterface<HeldWritesCase> {};

// A repair of the user files that failed leaves an account's dictionary in
// place: it is read, and never written. The words learned meanwhile go into
// the dictionary in place once a repair succeeds: the user's own it put back,
// or the same one.
TEST_P(HeldWrites, TheWordsLearnedGoIntoTheDictionaryInPlaceOnceARepairSucceeded) {
    learnFive("ta", "她");
    ASSERT_EQ(0, e.WaitUserdictWritten());
    const std::string account = testsupport::readFile(userdictPath());
    ASSERT_EQ(0, e.UnloadResource(RESID_USER_DICT));
    e.HoldUserdictWrites();
    const OrrResource res{"USER_DICT", userdictPath(), RESID_USER_DICT};
    ASSERT_EQ(0, e.LoadResource(&res, 1));
    EXPECT_EQ("她", first("ta")) << "read while held";
    learnFive("shijian", "事件");
    EXPECT_EQ(0, e.WaitUserdictWritten());
    EXPECT_EQ(0, checkDictionary());
    EXPECT_EQ(-1, e.FlushUserdictResource()) << "the last flush while held";
    EXPECT_EQ(account, testsupport::readFile(userdictPath())) << "the account's dictionary got a word";

    if (GetParam().ownPutBack) {
        const std::string own = home.file("own.bin");
        testsupport::writeFile(own, oldWordsDictionary(3));
        ASSERT_EQ(0, rename(own.c_str(), userdictPath().c_str()));
    }
    e.ReleaseUserdictWrites();
    ASSERT_EQ(0, e.FlushUserdictResource());
    readTheFileAgain();
    EXPECT_EQ("事件", first("shijian"));
    EXPECT_EQ(!GetParam().ownPutBack, first("ta") == "她") << "the dictionary in place is the one written";
}

INSTANTIATE_TEST_SUITE_P(Table, HeldWrites,
                         ::testing::Values(HeldWritesCase{"TheOwnPutBack", true},
                                           HeldWritesCase{"TheSameInPlace", false}),
                         [](const ::testing::TestParamInfo<HeldWritesCase>& info) {
                             return info.param.name;
                         });

TEST_F(UserResource, WordAsTextIsLearnedToo) {
    EXPECT_EQ(0, e.ModifyUserdictResource(std::string("事件"), 1));
    EXPECT_EQ("事件", first("shijian"));
}

}  // namespace
