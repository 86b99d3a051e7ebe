// The account operations through the exported API against the fake service, which
// renders each request document on its own and compares it with what arrived.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "full_disk.h"
#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

// Login name and plain password used by most cases; the digest the client must send for this pair
// is kDigest.
const char kUser[] = "13800138000";
const char kPassword[] = "secret123";
// A name of several bytes per character: the digest reverses its bytes, not its characters.
const char kWideUser[] = "张三@例子.cn";
const char kDigest[] = "ab10103c7cca7f180bceb946c3f034de";
// The keys a login writes to the state file and a logout or cancellation empties; tests loop over
// them to check all of them at once.
const char* const kAccountKeys[] = {"uid", "userId", "nickname", "email", "username", "gender"};

class NimboAccount : public NimboTestFixture {
protected:
    NimboAccount() : NimboTestFixture({"NIMBO_ACCOUNT_HOST"}, kTls) {}

    // The value of `key` in "nimbo.ini"; "<absent>" when there is no such line.
    std::string stateValue(const std::string& key) const {
        // A newline is put in front so a key on the file's first line is found by the same
        // "\nkey=" search as every other key.
        std::string text = "\n" + state();
        size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) return "<absent>";
        // Skips the leading newline, the key and the '='. Example: in "\n[common]\nuid=S1\n",
        // "\nuid=" is found at 9, the start moves 5 bytes to 14, and the value read is "S1".
        at += key.size() + 2;
        // When no newline follows the value, find gives npos and substr takes the rest of the
        // text.
        return text.substr(at, text.find('\n', at) - at);
    }

    // Scans from the end so a command sent twice yields its latest recorded request; gives a null
    // value when the command never arrived.
    Json::Value lastRequest(const std::string& cmd) {
        Json::Value all = fake_.requests();
        for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i)
            if (all[i]["cmd"].asString() == cmd) return all[i];
        return Json::Value(Json::nullValue);
    }

    // The registration flow: code, verification with the returned sequence number, account.
    void registerUser(const std::string& user, const std::string& password) {
        std::string msg;
        ASSERT_EQ(NimboApi::sendVerify(FLOWNO_REGISTER, user, msg), 0) << msg;
        // The fake records the code and sequence number it issued alongside the request; the code
        // is fed back to verifyCode, and the sequence number the client sends with it must equal
        // the issued one.
        Json::Value sent = lastRequest("105");
        ASSERT_FALSE(sent["issued_code"].asString().empty());
        ASSERT_EQ(NimboApi::verifyCode(sent["issued_code"].asString(), msg), 0) << msg;
        EXPECT_EQ(lastRequest("106")["param"]["sequenceNo"].asString(), sent["issued_seq"].asString());
        ASSERT_EQ(NimboApi::accountRegister(user, password, msg), 0) << msg;
    }

    // Writes an account with known old values plus activeStat=3, so tests can tell kept keys from
    // emptied ones and see that activeStat outlives a logout.
    void writeAccountState() {
        testsupport::writeFile(stateFile(),
                               "[common]\nuid=SID-old\nuserId=UID-old\nnickname=Old\nemail=o@x\n"
                               "username=old\ngender=1\nactiveStat=3\n");
    }
};

// ---- the request document of every command -------------------------------------

struct DocumentCase {
    // Also becomes the test name through the name generator at the end of the instantiation.
    const char* name;
    const char* cmd;
    const char* expect;  // script of the command (checks of the fake), or null
    std::function<void()> call;
    const char* param;  // the expected end of the document from "param" on
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class NimboAccountDocument : public NimboAccount, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(NimboAccountDocument, MatchesTheProtocol) {
    if (ranInAProcessOfItsOwn()) return;
    const DocumentCase& c = GetParam();
    // Only commands whose document holds a password digest get a script, giving the fake the plain
    // password that the received document must correspond to.
    if (c.expect) {
        ASSERT_TRUE(fake_.script(c.cmd, c.expect));
    }
    c.call();
    // The document is checked as the fake recorded it; the call's own result is not looked at
    // here.
    Json::Value request = lastRequest(c.cmd);
    ASSERT_FALSE(request.isNull());
    EXPECT_EQ(request["method"].asString(), "POST");
    EXPECT_EQ(request["path"].asString(), "/account");
    EXPECT_TRUE(request["tls"].asBool());
    std::string query = request["query"].asString();
    // rfind at position 0 only matches at the start, so this is a starts-with check: version,
    // command number, then a t parameter whose varying value is not compared.
    EXPECT_EQ(query.rfind(std::string("v=2.0&c=") + c.cmd + "&t=", 0), 0u) << query;
    std::string xml = request["xml"].asString();
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n    <cmd>", 0), 0u) << xml;
    // Sent documents end in a zero byte after the closing tag, so the expected tail carries one
    // too; comparing only from "param" on leaves out the base block, whose ids depend on the
    // stored state.
    std::string tail = std::string(c.param) + "</request>\n" + std::string(1, '\0');
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail) << xml;
    // Only the digest may travel; the plain password must appear nowhere in the document.
    EXPECT_EQ(xml.find(kPassword), std::string::npos);
}

// Shared script for every command whose document carries a password digest.
const char kExpectPassword[] = R"([{"kind": "store", "expect": {"password": "secret123"}}])";

INSTANTIATE_TEST_SUITE_P(
    Commands, NimboAccountDocument,
    ::testing::Values(
        DocumentCase{"Login", "101", kExpectPassword,
                     [] {
                         // Results are ignored in every case; only the document sent matters.
                         std::string m;
                         NimboApi::accountLogin(kUser, kPassword, m);
                     },
                     "    <param>\n        <username>13800138000</username>\n"
                     "        <password>ab10103c7cca7f180bceb946c3f034de</password>\n"
                     "        <mode>2</mode>\n        <sequenceno></sequenceno>\n        <code></code>\n"
                     "    </param>\n"},
        DocumentCase{"Register", "102", kExpectPassword,
                     [] {
                         std::string m;
                         NimboApi::accountRegister(kUser, kPassword, m);
                     },
                     "    <param>\n        <username>13800138000</username>\n"
                     "        <password>ab10103c7cca7f180bceb946c3f034de</password>\n"
                     "        <regfrom>2</regfrom>\n    </param>\n"},
        DocumentCase{"LoginWideName", "101", kExpectPassword,
                     [] {
                         std::string m;
                         // For the wide name the digest differs from kDigest, and the name goes
                         // out as its raw UTF-8 bytes, unescaped.
                         NimboApi::accountLogin(kWideUser, kPassword, m);
                     },
                     "    <param>\n        <username>张三@例子.cn</username>\n"
                     "        <password>6c2b65907eb477febb4dcc7f4872695d</password>\n"
                     "        <mode>2</mode>\n        <sequenceno></sequenceno>\n        <code></code>\n"
                     "    </param>\n"},
        DocumentCase{"RegisterWideName", "102", kExpectPassword,
                     [] {
                         std::string m;
                         NimboApi::accountRegister(kWideUser, kPassword, m);
                     },
                     "    <param>\n        <username>张三@例子.cn</username>\n"
                     "        <password>6c2b65907eb477febb4dcc7f4872695d</password>\n"
                     "        <regfrom>2</regfrom>\n    </param>\n"},
        DocumentCase{"Logoff", "103", nullptr,
                     [] {
                         std::string m;
                         // The logoff document carries no account data in param, only a fixed
                         // type.
                         NimboApi::accountLogout(m);
                     },
                     "    <param>\n        <type>1</type>\n    </param>\n"},
        DocumentCase{"ModifyPassword", "104", kExpectPassword,
                     [] {
                         std::string m;
                         NimboApi::modifyPassword(kUser, kPassword, m);
                     },
                     "    <param>\n        <username>13800138000</username>\n"
                     "        <password>ab10103c7cca7f180bceb946c3f034de</password>\n    </param>\n"},
        DocumentCase{"SendVerify", "105", nullptr,
                     [] {
                         std::string m;
                         // FLOWNO_REGISTER is written as flowno 0, both here and in the later
                         // verify document.
                         NimboApi::sendVerify(FLOWNO_REGISTER, kUser, m);
                     },
                     "    <param>\n        <username>13800138000</username>\n        <flowno>0</flowno>\n"
                     "        <useseqno>0</useseqno>\n    </param>\n"},
        DocumentCase{"VerifyCodeEscapesText", "106", nullptr,
                     [] {
                         std::string m;
                         // sendVerify runs first so the verify document picks up the user name
                         // given here and the sequence number the fake replied with (SEQ0001); in
                         // both name and code, &, < and > become entities.
                         NimboApi::sendVerify(FLOWNO_REGISTER, "a&b<c>", m);
                         NimboApi::verifyCode("12<34", m);
                     },
                     "    <param>\n        <username>a&amp;b&lt;c&gt;</username>\n"
                     "        <sequenceNo>SEQ0001</sequenceNo>\n        <flowno>0</flowno>\n"
                     "        <code>12&lt;34</code>\n    </param>\n"},
        DocumentCase{"VerifyCodeWithoutSendVerify", "106", nullptr,
                     [] {
                         std::string m;
                         // With no earlier sendVerify, user name and sequence number go out empty
                         // while flowno still reads 0.
                         NimboApi::verifyCode("5", m);
                     },
                     "    <param>\n        <username></username>\n        <sequenceNo></sequenceNo>\n"
                     "        <flowno>0</flowno>\n        <code>5</code>\n    </param>\n"},
        DocumentCase{"SearchAccountInfo", "111", nullptr,
                     [] {
                         std::string m;
                         NimboApi::searchAccountInfo("user@mail.example", m);
                     },
                     "    <param>\n        <username>user@mail.example</username>\n    </param>\n"},
        DocumentCase{"CancelAccount", "117", nullptr,
                     [] {
                         std::string m;
                         // Cancellation has an empty param, written as a self-closing element.
                         NimboApi::deleteAccount(m);
                     },
                     "    <param/>\n"}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

TEST_F(NimboAccount, BaseCarriesTheStoredIds) {
    if (ranInAProcessOfItsOwn()) return;
    // The stored uid fills both the uid and sid elements and the stored userId fills userid, as
    // the expected block shows.
    writeAccountState();
    std::string msg;
    NimboApi::searchAccountInfo(kUser, msg);
    std::string xml = lastRequest("111")["xml"].asString();
    EXPECT_NE(xml.find("    <base>\n        <aid>"), std::string::npos) << xml;
    EXPECT_NE(
        xml.find("        <osid>Linux</osid>\n        <ua>apple|iPhone|x86_64|12.2|828*1792</ua>\n"
                 "        <ap>wifi</ap>\n        <version>0.9.992</version>\n        <df>010000000</df>\n"
                 "        <uid>SID-old</uid>\n        <userid>UID-old</userid>\n        <lg>zh</lg>\n"
                 "        <imei></imei>\n        <imsi></imsi>\n        <caller></caller>\n"
                 "        <sid>SID-old</sid>\n        <sno></sno>\n    </base>\n"),
        std::string::npos)
        << xml;
}

// ---- flows against the fake's account store --------------------------------------

TEST_F(NimboAccount, RegisterLoginLogout) {
    if (ranInAProcessOfItsOwn()) return;
    // After a full registration the login succeeds; the session id the fake issued becomes uid in
    // the state file, and nickname, username and gender come from the fake's account, with email
    // present but empty.
    registerUser(kUser, kPassword);
    std::string msg;
    ASSERT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), 0) << msg;
    EXPECT_EQ(msg, "login ok");
    EXPECT_EQ(lastRequest("101")["param"]["password"].asString(), kDigest);
    std::string sid = lastRequest("101")["issued_sid"].asString();
    ASSERT_FALSE(sid.empty());
    EXPECT_EQ(stateValue("uid"), sid);
    EXPECT_EQ(stateValue("userId").rfind("UID-", 0), 0u);
    EXPECT_EQ(stateValue("nickname"), std::string("nick-") + kUser);
    EXPECT_EQ(stateValue("email"), "");
    EXPECT_EQ(stateValue("username"), kUser);
    EXPECT_EQ(stateValue("gender"), "0");
    // The in-process config reports the same nickname as the file, so the login updated memory as
    // well as disk.
    EXPECT_EQ(NimboConfig::getNickname(), std::string("nick-") + kUser);

    // Logout sends the session id as base uid, then empties every account key.
    ASSERT_EQ(NimboApi::accountLogout(msg), 0) << msg;
    EXPECT_EQ(lastRequest("103")["base"]["uid"].asString(), sid);
    for (const char* key : kAccountKeys) EXPECT_EQ(stateValue(key), "") << key;
    // Neither password, digest nor session id reaches the log.
    std::string text = nimboLog();
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find(kDigest), std::string::npos);
    EXPECT_EQ(text.find(sid), std::string::npos);
}

// Names of several bytes per character: registered through the client, and held by
// the service from before (its own digest).
TEST_F(NimboAccount, WideUserNameLogsIn) {
    if (ranInAProcessOfItsOwn()) return;
    registerUser(kWideUser, kPassword);
    std::string msg;
    ASSERT_EQ(NimboApi::accountLogin(kWideUser, kPassword, msg), 0) << msg;
    EXPECT_EQ(stateValue("username"), kWideUser);

    // An account seeded straight into the fake, which computes its digest itself; the login
    // succeeds only if the client's digest of a wide name and password agrees with it.
    ASSERT_TRUE(fake_.seedAccounts(R"([{"username": "李四@例子.cn", "password": "pw-李四"}])"));
    EXPECT_EQ(NimboApi::accountLogin("李四@例子.cn", "pw-李四", msg), 0) << msg;
    EXPECT_EQ(stateValue("username"), "李四@例子.cn");
}

TEST_F(NimboAccount, PasswordResetAndCancellation) {
    if (ranInAProcessOfItsOwn()) return;
    registerUser(kUser, kPassword);
    std::string msg;
    // The reset runs the same send and verify steps as registration, with flowno 1 instead of 0.
    ASSERT_EQ(NimboApi::sendVerify(FLOWNO_PHONE_PASSWORD, kUser, msg), 0) << msg;
    Json::Value sent = lastRequest("105");
    ASSERT_EQ(NimboApi::verifyCode(sent["issued_code"].asString(), msg), 0) << msg;
    Json::Value verify = lastRequest("106");
    EXPECT_EQ(verify["param"]["flowno"].asString(), "1");
    EXPECT_EQ(verify["param"]["sequenceNo"].asString(), sent["issued_seq"].asString());
    ASSERT_EQ(NimboApi::modifyPassword(kUser, "new-secret", msg), 0) << msg;

    // After the change the old password is refused with the fake's code and message, and only the
    // new one works.
    EXPECT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), 100102);
    EXPECT_EQ(msg, "wrong password");
    ASSERT_EQ(NimboApi::accountLogin(kUser, "new-secret", msg), 0) << msg;
    EXPECT_EQ(NimboApi::searchAccountInfo(kUser, msg), 0);
    // deleteAccount relies on the session from the login just before; afterwards the keys are
    // emptied and the fake knows the user neither for search nor login.
    ASSERT_EQ(NimboApi::deleteAccount(msg), 0) << msg;
    for (const char* key : kAccountKeys) EXPECT_EQ(stateValue(key), "") << key;
    EXPECT_EQ(NimboApi::searchAccountInfo(kUser, msg), 100101);
    EXPECT_EQ(NimboApi::accountLogin(kUser, "new-secret", msg), 100101);
}

TEST_F(NimboAccount, WrongCodeIsRefusedAndFailedSendKeepsTheSequence) {
    if (ranInAProcessOfItsOwn()) return;
    std::string msg;
    ASSERT_EQ(NimboApi::sendVerify(FLOWNO_REGISTER, kUser, msg), 0);
    // Sequence number of the successful send; it must survive the refused send below.
    std::string seq = lastRequest("105")["issued_seq"].asString();
    EXPECT_EQ(NimboApi::verifyCode("000000", msg), 100105);
    EXPECT_EQ(msg, "wrong code");
    // A refused send-verify leaves the earlier sequence number in place.
    ASSERT_TRUE(
        fake_.script("105", R"([{"kind": "reply", "code": "100999", "desc": "busy", "sequenceNo": "X"}])"));
    // The refused reply carries sequenceNo "X", which must be ignored because the code is not
    // success.
    EXPECT_EQ(NimboApi::sendVerify(FLOWNO_REGISTER, kUser, msg), 100999);
    // Its result is ignored; only the document matters, which must still carry the first sequence
    // number.
    NimboApi::verifyCode("1", msg);
    EXPECT_EQ(lastRequest("106")["param"]["sequenceNo"].asString(), seq);
}

TEST_F(NimboAccount, RefusedLoginLeavesTheStateFileAlone) {
    if (ranInAProcessOfItsOwn()) return;
    writeAccountState();
    // Byte-for-byte copy of the file to compare after the refusal.
    std::string before = state();
    ASSERT_TRUE(fake_.script("101", R"([{"kind": "reply", "code": "100102", "desc": "wrong password"}])"));
    // A refusal replaces this marker with the reply's desc.
    std::string msg = "untouched";
    EXPECT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), 100102);
    EXPECT_EQ(msg, "wrong password");
    EXPECT_EQ(state(), before);
}

TEST_F(NimboAccount, RefusedCancellationLeavesTheStateFileAlone) {
    if (ranInAProcessOfItsOwn()) return;
    writeAccountState();
    std::string before = state();
    std::string msg;
    // No login happened in this test, so the fake refuses, and the keys written by
    // writeAccountState stay as they were.
    EXPECT_EQ(NimboApi::deleteAccount(msg), 100104);
    EXPECT_EQ(msg, "not logged in");
    EXPECT_EQ(state(), before);
}

TEST_F(NimboAccount, LogoutWhileUnreachableStillLogsOutLocally) {
    if (ranInAProcessOfItsOwn()) return;
    writeAccountState();
    // Points the account host at a local port where nothing is expected to listen, for this scope
    // only.
    testsupport::ScopedEnv unreachable("NIMBO_ACCOUNT_HOST", "127.0.0.1:1");
    std::string msg = "untouched";
    // A logout that cannot reach the service returns -1 and leaves msg unchanged, yet still
    // empties the account keys locally; activeStat is not among them and keeps its value.
    EXPECT_EQ(NimboApi::accountLogout(msg), -1);
    EXPECT_EQ(msg, "untouched");
    for (const char* key : kAccountKeys) EXPECT_EQ(stateValue(key), "") << key;
    EXPECT_EQ(stateValue("activeStat"), "3");
}

// ---- what each kind of login reply gives ----------------------------------------

struct LoginReplyCase {
    const char* name;
    const char* replies;
    int result;       // INT_MIN: the XML library's code for "this is not XML at all"
    const char* msg;  // the error message afterwards ("untouched" when left alone)
    bool stored;      // the account keys were written
};

void PrintTo(const LoginReplyCase& c, std::ostream* os) { *os << c.name; }

class NimboAccountLoginReply : public NimboAccount, public ::testing::WithParamInterface<LoginReplyCase> {};

TEST_P(NimboAccountLoginReply, Result) {
    if (ranInAProcessOfItsOwn()) return;
    const LoginReplyCase& c = GetParam();
    writeAccountState();
    std::string before = state();
    ASSERT_TRUE(fake_.script("101", c.replies));
    int expected = c.result;
    // The expected code is taken from tinyxml2 at run time by parsing a non-XML text, so the case
    // follows the library's own numbering instead of a written number.
    if (expected == INT_MIN) {
        tinyxml2::XMLDocument probe;
        expected = probe.Parse("this is not XML at all");
        ASSERT_NE(expected, 0);
    }
    // The marker shows whether accountLogin wrote msg: refusals put the desc there, NotXml empty
    // text, and malformed replies leave it alone.
    std::string msg = "untouched";
    EXPECT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), expected);
    EXPECT_EQ(msg, c.msg);
    // Every listed case has stored false, so each compares the whole file with its earlier bytes.
    if (!c.stored) {
        EXPECT_EQ(state(), before);
    }
}

// Malformed replies give -1 with msg untouched; a 500 status gives -2 even with a success body; a
// non-numeric code gives -1 but still passes its desc on.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboAccountLoginReply,
    ::testing::Values(LoginReplyCase{"Refusal", R"([{"kind": "reply", "code": "100234", "desc": "locked"}])",
                                     100234, "locked", false},
                      LoginReplyCase{"NotXml", R"([{"kind": "notxml"}])", INT_MIN, "", false},
                      LoginReplyCase{"NoResultElement", R"([{"kind": "noresult"}])", -1, "untouched", false},
                      LoginReplyCase{"NoStatusElement", R"([{"kind": "nostatus"}])", -1, "untouched", false},
                      LoginReplyCase{"NotGzip", R"([{"kind": "garbage"}])", -1, "untouched", false},
                      LoginReplyCase{"Empty200", R"([{"kind": "empty200"}])", -1, "untouched", false},
                      LoginReplyCase{"Dropped", R"([{"kind": "drop"}])", -1, "untouched", false},
                      LoginReplyCase{"Status500WithSuccessBody",
                                     R"([{"kind": "status500", "userinfo": {"sid": "S", "nickname": "N"}}])",
                                     -2, "untouched", false},
                      LoginReplyCase{"NonNumericCode", R"([{"kind": "reply", "code": "E1", "desc": "odd"}])",
                                     -1, "odd", false}),
    [](const ::testing::TestParamInfo<LoginReplyCase>& info) { return info.param.name; });

TEST_F(NimboAccount, SuccessWithoutUserinfoEmptiesTheKeys) {
    if (ranInAProcessOfItsOwn()) return;
    writeAccountState();
    // A success reply with no userinfo block: the account keys are emptied, not kept.
    ASSERT_TRUE(fake_.script("101", R"([{"kind": "reply", "desc": "ok"}])"));
    std::string msg;
    EXPECT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), 0);
    for (const char* key : kAccountKeys) EXPECT_EQ(stateValue(key), "") << key;
}

// A login whose keys cannot be saved (a full disk, say) is no login: the next
// start would not know of it, so the caller must not act on it either.
TEST_F(NimboAccount, LoginWhoseKeysCannotBeSavedFails) {
    if (ranInAProcessOfItsOwn()) return;
    registerUser(kUser, kPassword);
    // Removes the state file so a directory can take its path.
    std::remove(stateFile().c_str());
    // A folder in its place: no file can be renamed over it.
    ASSERT_EQ(mkdir(stateFile().c_str(), 0700), 0);
    std::string msg;
    // The result is kNotStored, not 0, and the in-memory nickname and userId stay empty, so this
    // process agrees with what the next start would read.
    EXPECT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), NimboApi::kNotStored);
    EXPECT_EQ(NimboConfig::getNickname(), "");
    EXPECT_EQ(NimboConfig::getUserId(), "");
    EXPECT_NE(nimboLog().find("account keys not saved"), std::string::npos);
    // Frees the path again for later tests.
    rmdir(stateFile().c_str());
}

// On a full disk a login's account keys cannot be stored: the file keeps its
// bytes (where there was none, none appears), the call says the result was
// not kept (never success), and this process reads the file's account as the
// next start will. A logout empties them all the same, within the file's own
// bytes (the emptied keys take less room), its other keys kept.
TEST_F(NimboAccount, AFullDiskKeepsTheAccountKeysAndSaysSo) {
    // The file's state before each call: an account, an anonymous uid with empty keys, or no file
    // at all.
    enum Before { kAccount, kAnonymous, kNoFile };
    const struct {
        const char* name;
        Before before;
        std::function<int(std::string&)> call;
        // True for the logouts, whose emptied keys fit within the file's existing bytes.
        bool emptied;
    } cases[] = {
        // First: a key missing from the file leaves this process's value as it was.
        {"first login", kNoFile,
         [](std::string& msg) { return NimboApi::accountLogin(kUser, kPassword, msg); }, false},
        {"logout", kAccount, [](std::string& msg) { return NimboApi::accountLogout(msg); }, true},
        {"logout given up", kAccount,
         [](std::string& msg) {
             // The flag is already set, and the logout must still empty the keys as the plain
             // logout does.
             const std::atomic<bool> givenUp{true};
             return NimboApi::accountLogout(msg, givenUp);
         },
         true},
        {"login", kAnonymous, [](std::string& msg) { return NimboApi::accountLogin(kUser, kPassword, msg); },
         false},
    };
    // The account file after a logout: the same keys in the same order, values empty, activeStat
    // kept.
    const std::string emptied =
        "[common]\nuid=\nuserId=\nnickname=\nemail=\nusername=\ngender=\nactiveStat=3\n";
    // One registration serves all cases; each login finds the account at the fake.
    registerUser(kUser, kPassword);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own file, or from none for kNoFile.
        remove(stateFile().c_str());
        if (c.before == kAccount) {
            writeAccountState();
        } else if (c.before == kAnonymous) {
            testsupport::writeFile(stateFile(),
                                   "[common]\nuid=ANON\nuserId=\nnickname=\nemail=\nusername=\ngender=\n"
                                   "activeStat=3\n");
        }
        // Reloads the in-process values from the freshly written file, so memory matches disk
        // before each call.
        NimboConfig::initConfig();
        const std::string before = state();
        // Expected in-memory ids: logouts clear them, and a login that could not be stored keeps
        // what the file says (ANON for the anonymous file, nothing where there was no file).
        const std::string userId = c.before == kAccount && !c.emptied ? "UID-old" : "";
        const std::string uid = c.before == kAccount && !c.emptied ? "SID-old"
                                : c.before == kAnonymous           ? "ANON"
                                                                   : "";
        // The emptied keys, padded with blank lines to the file's size.
        const std::string after =
            c.emptied ? emptied + std::string(before.size() - emptied.size(), '\n') : before;
        {
            // A zero-size tmpfs over the config folder, so no new bytes can be written there while
            // disk lives.
            testsupport::FullDisk disk(tmp_.path() + "/.config/tavrin", 0);
            if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
            std::string msg;
            // A logout must not report kNotStored; a login must.
            const int rc = c.call(msg);
            if (c.emptied) {
                EXPECT_NE(rc, NimboApi::kNotStored);
            } else {
                EXPECT_EQ(rc, NimboApi::kNotStored);
            }
            EXPECT_EQ(state(), after);
            EXPECT_EQ(testsupport::fileExists(stateFile()), c.before != kNoFile);
            EXPECT_EQ(NimboConfig::getUserId(), userId);
        }
        // Repeating the checks after the disk is gone shows file and memory stayed as the call
        // left them, not only while the disk was full.
        EXPECT_EQ(state(), after);
        EXPECT_EQ(testsupport::fileExists(stateFile()), c.before != kNoFile);
        EXPECT_EQ(NimboConfig::getUserId(), userId);
        EXPECT_EQ(NimboConfig::getUid(), uid);
    }
}

TEST_F(NimboAccount, ServiceValuesAreStoredWithoutLineBreaks) {
    if (ranInAProcessOfItsOwn()) return;
    ASSERT_TRUE(fake_.script("101", R"([{"kind": "reply", "userinfo": {
        "sid": "S1", "userid": "U1", "username": "u", "nickname": "Nick\r\n[evil]\nuid=x", "gender": "1"}}])"));
    std::string msg;
    EXPECT_EQ(NimboApi::accountLogin(kUser, kPassword, msg), 0);
    // Line breaks are dropped, not escaped, and the rest of the text is kept, so the value cannot
    // start a new line, section or key in the file.
    EXPECT_EQ(stateValue("nickname"), "Nick[evil]uid=x");
    EXPECT_EQ(stateValue("uid"), "S1");
    EXPECT_EQ(stateValue("email"), "");  // missing in the reply
    // No line of the file begins with the injected section header.
    EXPECT_EQ(state().find("\n[evil]"), std::string::npos) << state();
}

}  // namespace
