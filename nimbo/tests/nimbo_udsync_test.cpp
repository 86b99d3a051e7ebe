// User-data sync through the exported API against the fake service: the upload's
// multipart body (checked by the fake's strict reader), the round trip of the three
// files, download faults that must leave local files alone, and the sync decisions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "kestime_cfg.h"
#include "nimbo_api.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "test_support.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

typedef std::vector<ZqAccountResourceType> Types;

// A user dictionary with every byte value, zeros included.
std::string dictBytes() {
    std::string out;
    // Because 7 is odd, (i * 7) & 0xFF runs through all 256 byte values for i from 0 to 255. The
    // byte 0 appears at i = 0 and again at i = 256.
    for (int i = 0; i < 600; ++i) out.push_back(static_cast<char>((i * 7) & 0xFF));
    return out;
}

// "usercustom.bin": BOM and UTF-16LE lines, with Chinese and an emoji.
std::string customBytes() {
    // The emoji is written as its two UTF-16 surrogate units.
    std::u16string text = u"nh=1,你好\nxl=2,笑\xD83D\xDE00\nab=3,a, b\n";
    std::string out("\xFF\xFE", 2);
    // Each unit is stored low byte first after the FF FE mark, so 'n' (0x006E) becomes 6E 00.
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

const char kSettings[] = "[common]\nenzh=1\ninput_mode=2\n";
// Every fault case fills the local files with this text, so any write to them shows up.
const char kOriginal[] = "ORIGINAL local file";
// Seeds nimbo.ini with an account, so requests carry the username the tests check for.
const char kAccountState[] = "[common]\nuid=SID-9\nuserId=UID-9\nusername=alice\nnickname=A\n";

class NimboUdsync : public NimboTestFixture {
protected:
    // tz_ is built before the constructor body runs, so tzset here already sees TZ=UTC.
    NimboUdsync() : NimboTestFixture({"NIMBO_RESOURCE_HOST"}, kTls, kAccountState) { tzset(); }

    // The service's upload time is read as local time without daylight saving:
    // in a zone that keeps it, a time text written here would read an hour off.
    testsupport::ScopedEnv tz_{"TZ", "UTC"};

    std::string path(int type) const {
        // Type 2 is the dictionary, type 4 the custom phrases, and any other type the settings
        // file.
        const char* name = type == 2 ? "userdict.bin" : type == 4 ? "usercustom.bin" : "inputmethod.ini";
        return tmp_.path() + "/.config/tavrin/" + name;
    }
    void writeLocal(int type, const std::string& data) { testsupport::writeFile(path(type), data); }
    std::string readLocal(int type) const { return testsupport::readFile(path(type)); }
    void writeAllLocal() {
        writeLocal(2, dictBytes());
        writeLocal(4, customBytes());
        writeLocal(18, kSettings);
    }

    // Picks the fake's recorded requests whose cmd matches, keeping the order in which they came.
    std::vector<Json::Value> requestsOf(const std::string& cmd) {
        std::vector<Json::Value> out;
        for (const Json::Value& r : fake_.requests())
            if (r["cmd"].asString() == cmd) out.push_back(r);
        return out;
    }
    int fetches() {
        int n = 0;
        for (const Json::Value& r : fake_.requests())
            if (r["path"].asString().rfind("/udfile/", 0) == 0) ++n;
        return n;
    }
};

// ---- upload ----------------------------------------------------------------------

struct UploadCase {
    const char* name;
    std::vector<int> present;  // local files that exist
    Types types;
    const char* sortidlist;  // null: nothing may be sent
    std::vector<const char*> partTypes;
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

class NimboUdsyncUpload : public NimboUdsync, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(NimboUdsyncUpload, MultipartBody) {
    if (ranInAProcessOfItsOwn()) return;
    const UploadCase& c = GetParam();
    for (int type : c.present)
        writeLocal(type, type == 2 ? dictBytes() : type == 4 ? customBytes() : kSettings);
    Types types = c.types;
    // Starting with "untouched" shows that a call sending nothing still sets msg to "".
    std::string msg = "untouched";
    EXPECT_EQ(NimboApi::uploadUserdata(types, msg), 0) << msg;
    std::vector<Json::Value> sent = requestsOf("1010");
    // With none of the listed files present, the call returns 0 without a 1010 request.
    if (!c.sortidlist) {
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(msg, "");
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    const Json::Value& r = sent[0];
    EXPECT_EQ(r["path"].asString(), "/udsync/do");
    EXPECT_EQ(r["content_types"][0].asString(), "multipart/mixed");
    EXPECT_EQ(r["param"]["sortidlist"].asString(), c.sortidlist);
    // Both the type list and sortidlist follow the caller's order of types, restricted to files
    // that were sent.
    EXPECT_EQ(r["param"]["type"].asString(), c.sortidlist);
    EXPECT_EQ(r["param"]["username"].asString(), "alice");
    // There is one part per file sent, in the same order as sortidlist.
    ASSERT_EQ(r["parts"].size(), c.partTypes.size());
    for (size_t i = 0; i < c.partTypes.size(); ++i)
        EXPECT_EQ(r["parts"][static_cast<int>(i)]["content_type"].asString(), c.partTypes[i]);
    EXPECT_EQ(msg, "uploaded");
}

// ListOrderKept passes settings before the dictionary and expects "18,2". OnlySettingsPresent
// drops the missing dictionary and sends only 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboUdsyncUpload,
    ::testing::Values(UploadCase{"AllThree",
                                 {2, 4, 18},
                                 {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION},
                                 "2,4,18",
                                 {"application/x-dict", "application/x-cp", "application/x-set-linux"}},
                      UploadCase{"ListOrderKept",
                                 {2, 18},
                                 {RES_USER_CONFIGURATION, RES_USER_DICT},
                                 "18,2",
                                 {"application/x-set-linux", "application/x-dict"}},
                      UploadCase{"OnlySettingsPresent",
                                 {18},
                                 {RES_USER_DICT, RES_USER_CONFIGURATION},
                                 "18",
                                 {"application/x-set-linux"}},
                      UploadCase{"NoFilePresent", {}, {RES_USER_DICT, RES_USER_CUSTOM}, nullptr, {}}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return info.param.name; });

TEST_F(NimboUdsync, FilesOfAtMostFourBytesAreLeftOut) {
    if (ranInAProcessOfItsOwn()) return;
    // A 4-byte dictionary counts as empty and is left out of the upload, so only 18 is listed.
    writeLocal(2, "abcd");
    writeLocal(18, kSettings);
    Types types = {RES_USER_DICT, RES_USER_CONFIGURATION};
    std::string msg;
    EXPECT_EQ(NimboApi::uploadUserdata(types, msg), 0);
    ASSERT_EQ(requestsOf("1010").size(), 1u);
    EXPECT_EQ(requestsOf("1010")[0]["param"]["sortidlist"].asString(), "18");
}

// ---- round trip ------------------------------------------------------------------

TEST_F(NimboUdsync, UploadDeleteDownloadGivesIdenticalFiles) {
    if (ranInAProcessOfItsOwn()) return;
    writeAllLocal();
    Types all = {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
    std::string msg;
    ASSERT_EQ(NimboApi::uploadUserdata(all, msg), 0) << msg;
    // All three files are deleted before the download, so only the restore can bring them back.
    for (int type : {2, 4, 18}) ASSERT_EQ(::remove(path(type).c_str()), 0);
    ASSERT_EQ(NimboApi::downloadUserdata(all, msg), 0) << msg;
    EXPECT_EQ(msg, "download ok");
    EXPECT_EQ(readLocal(2), dictBytes());
    EXPECT_EQ(readLocal(4), customBytes());
    EXPECT_EQ(readLocal(18), kSettings);
    // A copy made anew is the user's alone, whatever the umask.
    for (int type : {2, 4, 18}) {
        struct stat st {};
        ASSERT_EQ(::stat(path(type).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path(type);
    }
    // The download is a single 1009 request listing all three types, followed by one fetch per
    // linked file.
    Json::Value download = requestsOf("1009").at(0);
    EXPECT_EQ(download["param"]["type"].asString(), "2,4,18");
    EXPECT_EQ(download["param"]["username"].asString(), "alice");
    EXPECT_EQ(fetches(), 3);
    // No temporary file is left beside the user's files.
    std::vector<std::string> names;
    // Only the three restored files and nimbo.ini may remain in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path() + "/.config/tavrin"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"inputmethod.ini", "nimbo.ini", "usercustom.bin", "userdict.bin"}));
    // Linked URLs stay out of the log.
    std::string log = nimboLog();
    EXPECT_EQ(log.find("/udfile/"), std::string::npos);
}

TEST_F(NimboUdsync, SyncUserdataDownloadsThenUploadsEachType) {
    if (ranInAProcessOfItsOwn()) return;
    writeAllLocal();
    std::string msg;
    // syncUserdata covers types 2 and 4 only: one download for both, then one upload per type,
    // dictionary first.
    EXPECT_EQ(NimboApi::syncUserdata(msg), 0) << msg;
    ASSERT_EQ(requestsOf("1009").size(), 1u);
    EXPECT_EQ(requestsOf("1009")[0]["param"]["type"].asString(), "2,4");
    std::vector<Json::Value> uploads = requestsOf("1010");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0]["param"]["type"].asString(), "2");
    EXPECT_EQ(uploads[1]["param"]["type"].asString(), "4");
}

TEST_F(NimboUdsync, SyncUserdataStopsAtTheFailedDownload) {
    if (ranInAProcessOfItsOwn()) return;
    writeAllLocal();
    // With the download answered by status 500, the call returns -2 and sends no upload.
    ASSERT_TRUE(fake_.script("1009", R"([{"kind": "status500"}])"));
    std::string msg;
    EXPECT_EQ(NimboApi::syncUserdata(msg), -2);
    EXPECT_TRUE(requestsOf("1010").empty());
}

// ---- download faults -------------------------------------------------------------

struct DownloadFaultCase {
    const char* name;
    Types types;
    // A JSON array of replies the fake gives to successive 1009 requests.
    std::string replies;  // script of 1009
    int result;
};

void PrintTo(const DownloadFaultCase& c, std::ostream* os) { *os << c.name; }

class NimboUdsyncDownloadFault : public NimboUdsync,
                                 public ::testing::WithParamInterface<DownloadFaultCase> {};

TEST_P(NimboUdsyncDownloadFault, LocalFilesUntouched) {
    if (ranInAProcessOfItsOwn()) return;
    const DownloadFaultCase& c = GetParam();
    for (int type : {2, 4, 18}) writeLocal(type, kOriginal);
    std::string replies = c.replies;
    size_t at = replies.find("@SECRET@");
    if (at != std::string::npos) {
        testsupport::writeFile(tmp_.file("secret"), "a secret file that must not be copied");
        replies.replace(at, 8, tmp_.file("secret"));
    }
    ASSERT_TRUE(fake_.script("1009", replies));
    Types types = c.types;
    std::string msg;
    EXPECT_EQ(NimboApi::downloadUserdata(types, msg), c.result);
    // Whatever the result code, none of the three local files may change.
    for (int type : {2, 4, 18}) EXPECT_EQ(readLocal(type), kOriginal) << type;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NimboUdsyncDownloadFault,
    ::testing::Values(
        DownloadFaultCase{
            "ShortItem", {RES_USER_DICT}, R"([{"items": [{"type": "2", "content": "abcd"}]}])", 0},
        DownloadFaultCase{"Link404",
                          {RES_USER_DICT},
                          R"([{"items": [{"type": "2", "missing": true, "compress": "0"}]}])",
                          NimboApi::kNotDelivered},
        DownloadFaultCase{"UnrequestedType",
                          {RES_USER_DICT},
                          R"([{"items": [{"type": "18", "content": "[common]\nenzh=0\n"}]}])",
                          0},
        DownloadFaultCase{"FileLink",
                          {RES_USER_DICT},
                          R"([{"items": [{"type": "2", "link": "file://@SECRET@", "compress": "0"}]}])",
                          NimboApi::kNotDelivered},
        DownloadFaultCase{
            "TruncatedGzip",
            {RES_USER_DICT},
            R"([{"items": [{"type": "2", "content": "a long enough dictionary body", "truncate": true}]}])",
            NimboApi::kNotDelivered},
        DownloadFaultCase{
            "WrongPhraseVersion",
            {RES_USER_CUSTOM},
            R"([{"items": [{"type": "4", "content": "{\"version\": \"2.0\", \"lexicon\": []}"}]}])",
            NimboApi::kNotDelivered},
        DownloadFaultCase{
            "EntryWithoutText",
            {RES_USER_DICT},
            R"([{"kind": "reply", "extra": "<userdata><type></type><linkurl></linkurl><compress/></userdata><userdata/>"}])",
            0},
        DownloadFaultCase{
            "Status500WithSuccessBody",
            {RES_USER_DICT},
            R"([{"kind": "status500", "items": [{"type": "2", "content": "new dictionary bytes"}]}])",
            -2},
        DownloadFaultCase{"Refused",
                          {RES_USER_DICT},
                          R"([{"kind": "reply", "code": "100300", "desc": "no data"}])",
                          100300}),
    [](const ::testing::TestParamInfo<DownloadFaultCase>& info) { return info.param.name; });

// A restore given up while its linked files come writes none of them, also
// not one that had come whole, and returns soon: the local files stay as
// they were.
TEST_F(NimboUdsync, CancelledDownloadWritesNoFile) {
    if (ranInAProcessOfItsOwn()) return;
    for (int type : {2, 18}) writeLocal(type, kOriginal);
    ASSERT_TRUE(fake_.script(
        "1009", R"([{"items": [{"type": "2", "content": "new dictionary bytes, a line long enough"},
                               {"type": "18", "content": "[common]\nenzh=2\n# and some more text here\n"}]}])"));
    ASSERT_TRUE(fake_.paceDictionaries(4, 0.1));
    std::atomic<bool> cancel{false};
    // Waits until the second fetch has started, polling every 20 ms for at most 300 rounds (about
    // 6 seconds), then asks for cancellation.
    std::thread giveUp([&] {
        // The first file is whole by then (about a second), the second on its way.
        for (int i = 0; i < 300 && fetches() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel = true;
    });
    Types types = {RES_USER_DICT, RES_USER_CONFIGURATION};
    std::string msg;
    // A cancelled download returns -1. The log entry and the unchanged files below show that even
    // the dictionary that had fully arrived was not written.
    EXPECT_EQ(NimboApi::downloadUserdata(types, msg, cancel), -1);
    giveUp.join();
    EXPECT_EQ(fetches(), 2);
    for (int type : {2, 18}) EXPECT_EQ(readLocal(type), kOriginal) << type;
    EXPECT_NE(nimboLog().find("cancelled, no file written"), std::string::npos);
}

// A restored settings file the module would refuse to read is not put in place;
// one of exactly the bound is, and the other kinds are restored either way.
TEST_F(NimboUdsync, SettingsAboveTheModulesBoundAreNotRestored) {
    if (ranInAProcessOfItsOwn()) return;
    // The bound plus one comes first and must be refused, then exactly the bound, which must be
    // stored.
    for (size_t size : {KestimeCfg::kMaxFileBytes + 1, KestimeCfg::kMaxFileBytes}) {
        for (int type : {2, 18}) writeLocal(type, kOriginal);
        std::string settings = "[common]\nenzh=2\n";
        // Padding with '#' brings the whole settings text, header included, to exactly `size`
        // bytes.
        settings.resize(size, '#');
        Json::Value item18;
        item18["type"] = "18";
        item18["content"] = settings;
        Json::Value item2;
        item2["type"] = "2";
        item2["content"] = "new dictionary bytes";
        Json::Value plan;
        plan["items"].append(item18);
        plan["items"].append(item2);
        Json::Value plans(Json::arrayValue);
        plans.append(plan);
        ASSERT_TRUE(fake_.script("1009", Json::writeString(Json::StreamWriterBuilder(), plans)));
        Types types = {RES_USER_CONFIGURATION, RES_USER_DICT};
        std::string msg;
        const bool refused = size > KestimeCfg::kMaxFileBytes;
        // The kind not stored fails the call; the other one is stored all the same.
        EXPECT_EQ(NimboApi::downloadUserdata(types, msg), refused ? NimboApi::kNotDelivered : 0) << msg;
        // When the settings are refused, the old file stays. The dictionary in the same reply is
        // still written in both rounds.
        EXPECT_TRUE(readLocal(18) == (refused ? std::string(kOriginal) : settings)) << size;
        EXPECT_EQ(readLocal(2), "new dictionary bytes") << size;
        if (refused) EXPECT_NE(nimboLog().find("more than 1048576, skipped"), std::string::npos);
    }
}

// A copy that came but cannot be written (a full disk) is the local disk's
// fault and is reported as such, also beside a copy the service did not
// deliver; the local files stay as they were.
TEST_F(NimboUdsync, ACopyThatCannotBeWrittenIsNotStored) {
    if (ranInAProcessOfItsOwn()) return;
    for (int type : {2, 18}) writeLocal(type, kOriginal);
    ASSERT_TRUE(fake_.script("1009", R"([{"items": [{"type": "2", "content": "new dictionary bytes"},
        {"type": "18", "missing": true, "compress": "0"}]}])"));
    Types types = {RES_USER_DICT, RES_USER_CONFIGURATION};
    std::string msg;
    {
        testsupport::FileSizeLimit full;
        // Inside this block writes fail. The call reports kNotStored even though the settings file
        // was also not delivered, so not-stored takes precedence.
        EXPECT_EQ(NimboApi::downloadUserdata(types, msg), NimboApi::kNotStored);
    }
    for (int type : {2, 18}) EXPECT_EQ(readLocal(type), kOriginal) << type;
}

TEST_F(NimboUdsync, OnlyCustomPhrasesAreConverted) {
    if (ranInAProcessOfItsOwn()) return;
    for (int type : {2, 4, 18}) writeLocal(type, kOriginal);
    const char* replies = R"([{"items": [
        {"type": "4", "content": "{\"version\": \"1.0\", \"lexicon\": [{\"i\": \"ab\", \"p\": 2, \"o\": \"x\"}]}", "compress": "0"},
        {"type": "18", "content": "{\"version\": \"2.0\"}"},
        {"type": "2", "content": "{\"version\": \"1.0\", \"lexicon\": []}"}]}])";
    ASSERT_TRUE(fake_.script("1009", replies));
    Types types = {RES_USER_DICT, RES_USER_CUSTOM, RES_USER_CONFIGURATION};
    std::string msg;
    EXPECT_EQ(NimboApi::downloadUserdata(types, msg), 0);
    // Only type 4 is converted from JSON. The entry i "ab", p 2, o "x" becomes "ab=2,x\n" in
    // UTF-16LE after the FF FE mark: 2 + 7 × 2 = 16 bytes.
    EXPECT_EQ(readLocal(4), std::string("\xFF\xFE"
                                        "a\0b\0=\0"
                                        "2\0,\0x\0\n\0",
                                        16));
    // The settings and dictionary replies are written verbatim, even though they look like JSON.
    EXPECT_EQ(readLocal(18), "{\"version\": \"2.0\"}");
    EXPECT_EQ(readLocal(2), "{\"version\": \"1.0\", \"lexicon\": []}");
}

// ---- check and the settings sync ---------------------------------------------------

std::string localText(time_t t) {
    char buf[32];
    struct tm parts;
    // Formats t as local time (UTC here, because of tz_), in the same text form the service uses
    // for lastuptime.
    localtime_r(&t, &parts);
    strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &parts);
    return buf;
}

const time_t kLocalTime = 1700000000;

void setMtime(const std::string& file, time_t t) {
    struct utimbuf times = {t, t};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
}

TEST_F(NimboUdsync, CheckFillsTheMap) {
    if (ranInAProcessOfItsOwn()) return;
    writeLocal(18, kSettings);
    setMtime(path(18), kLocalTime);
    std::string replies =
        R"([{"resdata": [{"type": "18", "rescount": "1", "resbytes": "27", "lastuptime": ")" +
        localText(kLocalTime + 60) + R"("}, {"type": "4", "rescount": "2"}]}])";
    ASSERT_TRUE(fake_.script("1019", replies));
    Types types = {RES_USER_CONFIGURATION, RES_USER_CUSTOM};
    // An existing entry is kept. New entries are keyed as type, dash, field.
    std::unordered_map<std::string, std::string> map = {{"kept", "yes"}};
    std::string msg;
    ASSERT_EQ(NimboApi::checkUserdata(types, map, msg), 0) << msg;
    EXPECT_EQ(map["kept"], "yes");
    EXPECT_EQ(map["18-rescount"], "1");
    EXPECT_EQ(map["18-resbytes"], "27");
    // lastuptime is turned from text back into epoch seconds: kLocalTime + 60 becomes
    // "1700000060".
    EXPECT_EQ(map["18-lastuptime"], std::to_string(kLocalTime + 60));
    // localtime comes from the settings file's modification time, set to kLocalTime above.
    EXPECT_EQ(map["18-localtime"], std::to_string(kLocalTime));
    EXPECT_EQ(map.count("4-rescount"), 0u);  // an item lacking children adds nothing
    Json::Value request = requestsOf("1019").at(0);
    // The types go out in the caller's order, and checktype is 0.
    EXPECT_EQ(request["param"]["type"].asString(), "18,4");
    EXPECT_EQ(request["param"]["checktype"].asString(), "0");
}

struct DecisionCase {
    const char* name;
    int cloudOffset;  // seconds relative to the local file; ignored without cloud time
    bool cloudTime;   // the check reports a time for type 18
    bool localFile;
    const char* action;        // "1009", "1010" or null (nothing after the check)
    const char* checkReplies;  // overrides the check's script
    int result;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class NimboUdsyncDecision : public NimboUdsync, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(NimboUdsyncDecision, SyncUserConfiguration) {
    if (ranInAProcessOfItsOwn()) return;
    const DecisionCase& c = GetParam();
    if (c.localFile) {
        writeLocal(18, kSettings);
        setMtime(path(18), kLocalTime);
    }
    // By default the check reports no items. A case with cloudTime replaces that with a type-18
    // time offset from the local file's time.
    std::string replies = c.checkReplies ? c.checkReplies : R"([{"resdata": []}])";
    if (c.cloudTime)
        replies = R"([{"resdata": [{"type": "18", "rescount": "1", "resbytes": "9", "lastuptime": ")" +
                  localText(kLocalTime + c.cloudOffset) + R"("}]}])";
    ASSERT_TRUE(fake_.script("1019", replies));
    // The download reply has no items, so a chosen download writes nothing.
    ASSERT_TRUE(fake_.script("1009", R"([{"items": []}])"));
    std::string msg;
    EXPECT_EQ(NimboApi::syncUserConfiguration(msg), c.result) << msg;
    size_t downloads = requestsOf("1009").size();
    size_t uploads = requestsOf("1010").size();
    std::string action = c.action ? c.action : "";
    // Exactly one request follows the check, and only of the chosen kind.
    EXPECT_EQ(downloads, action == "1009" ? 1u : 0u);
    // Without a local file an upload has nothing to send.
    EXPECT_EQ(uploads, action == "1010" && c.localFile ? 1u : 0u);
}

// A cloud time newer than or equal to the local one, or no local file, leads to a download. An
// older cloud time or no cloud time leads to an upload. A refused check returns the service's code
// and does nothing more.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboUdsyncDecision,
    ::testing::Values(DecisionCase{"CloudNewer", 3600, true, true, "1009", nullptr, 0},
                      DecisionCase{"SameSecond", 0, true, true, "1009", nullptr, 0},
                      DecisionCase{"CloudOlder", -1, true, true, "1010", nullptr, 0},
                      DecisionCase{"NoCloudTime", 0, false, true, "1010", nullptr, 0},
                      DecisionCase{"NoLocalFile", -100000, true, false, "1009", nullptr, 0},
                      DecisionCase{"NoLocalNoCloud", 0, false, false, "1010", nullptr, 0},
                      DecisionCase{"CheckRefused", 0, false, true, nullptr,
                                   R"([{"kind": "reply", "code": "100500", "desc": "busy"}])", 100500}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// ---- calls that cannot be made ---------------------------------------------------

TEST_F(NimboUdsync, EmptyTypeList) {
    if (ranInAProcessOfItsOwn()) return;
    Types none;
    std::unordered_map<std::string, std::string> map;
    std::string msg = "untouched";
    // Every call refuses an empty type list with -3 before contacting the service and leaves msg
    // as it was.
    EXPECT_EQ(NimboApi::downloadUserdata(none, msg), -3);
    EXPECT_EQ(NimboApi::uploadUserdata(none, msg), -3);
    EXPECT_EQ(NimboApi::checkUserdata(none, map, msg), -3);
    EXPECT_EQ(msg, "untouched");
    EXPECT_EQ(fake_.requests().size(), 0u);
}

// Without HOME the user's files are the password database home's (this program's
// private one), never ones planted in the working folder: the backup holds the
// former, as the download into HOME shows.
TEST_F(NimboUdsync, WithoutHomeTheFilesAreThePasswordDatabaseHomes) {
    if (ranInAProcessOfItsOwn()) return;
    const std::string pwFolder = testsupport::passwordHome() + "/.config/tavrin";
    std::filesystem::create_directories(pwFolder);
    testsupport::writeFile(pwFolder + "/userdict.bin", dictBytes());
    // A folder literally named "~" in the working folder holds a planted dictionary that must not
    // be uploaded.
    std::filesystem::create_directories(tmp_.path() + "/~/.config/tavrin");
    testsupport::writeFile(tmp_.path() + "/~/.config/tavrin/userdict.bin", "planted words");
    Types dict = {RES_USER_DICT};
    std::string msg;
    {
        testsupport::ScopedEnv noHome("HOME", nullptr);
        testsupport::ScopedCwd inCwd(tmp_.path());
        ASSERT_TRUE(inCwd.entered());
        // The upload runs with HOME unset and the working folder set to the temporary folder.
        EXPECT_EQ(NimboApi::uploadUserdata(dict, msg), 0) << msg;
    }
    // The password database home's copy is deleted after the upload, so the later download can
    // only restore what the backup holds.
    std::filesystem::remove_all(pwFolder);
    ASSERT_EQ(requestsOf("1010").size(), 1u);
    // HOME is back to the temporary folder here. The restored dictionary matching dictBytes shows
    // the upload took the password database home's file, not the planted one.
    ASSERT_EQ(NimboApi::downloadUserdata(dict, msg), 0) << msg;
    EXPECT_EQ(readLocal(2), dictBytes());
}

}  // namespace
