// libvox_ime.so as the module uses it: log-in, a session fed in 2048-byte
// blocks, results polled after every block, the last block marked with status 1.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "speech_sample.h"
#include "test_support.h"
#include "vox/vox_ime.h"

namespace {

// The log-in text every test here passes; logging in twice is refused with ALREADY_LOGGED_IN, so
// each test that logs in also logs out before it ends.
const char* const kLogin = "appid = b7f04c39, work_dir =/tmp";
// The module's parameter text with an English language part.
const std::string kPrefix = "sub = iat, domain = iat,";
// The part after the language; kEnglish is kPrefix + "language = en_us" + kTail, and VoxBegin
// builds its texts the same way with other language parts between the two halves.
const std::string kTail =
    ",sample_rate = 16000, eos=1800, dwa=wpgs, result_type = json, result_encoding = utf8";
const std::string kEnglish = kPrefix + "language = en_us" + kTail;
// 2048 bytes are 1024 16-bit samples, 64 ms of audio at 16 kHz.
const unsigned kBlock = 2048;

// The statuses after which a session gives no more results; INCOMPLETE and any other value mean it
// is still listening. The tests use it to assert that nothing ended early and to stop the polling
// loop of AudioAndResultThreadsTogether.
bool endsSession(int status) {
    return status == VSP_REC_STATUS_COMPLETE || status == VSP_REC_STATUS_MAX_SPEECH ||
           status == VSP_REC_STATUS_NO_MATCH || status == VSP_REC_STATUS_NON_SPEECH_DETECTED;
}

// One result text, reduced to the "ls" flag, the "pgs" mode (empty when the key is absent) and the
// words of the "ws" slots.
struct Result {
    bool last = false;
    std::string pgs;
    std::vector<std::string> words;  // trimmed
    std::string joined;              // the slots joined as the module joins them
};

// A text that does not parse is recorded as a failure together with the text, and the fields then
// come from an empty value. Each slot gives its first candidate's "w": joined keeps it as it is
// and words drops its leading spaces, so the slots "hello" and " world" give words {"hello",
// "world"} and joined "hello world".
Result parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &errors)) << text;
    Result r;
    r.last = v["ls"].asBool();
    r.pgs = v.isMember("pgs") ? v["pgs"].asString() : "";
    for (const Json::Value& slot : v["ws"]) {
        std::string w = slot["cw"][0]["w"].asString();
        r.joined += w;
        // Only leading spaces go; for an all-space word find_first_not_of gives npos and erase
        // empties it.
        w.erase(0, w.find_first_not_of(' '));
        r.words.push_back(w);
    }
    return r;
}

// Exact comparison, so the words must match after trimming, with no trailing spaces or
// punctuation.
bool has(const std::vector<std::string>& words, const char* w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

class VoxApi : public ::testing::Test {
protected:
    // More than 16000 bytes means more than 8000 samples, half a second, so a tool that produced
    // almost nothing fails the setup rather than the recognition checks.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(voxtest::speak(dir_.path(), "hello world", speech_, error)) << error;
        ASSERT_GT(speech_.size(), 16000u);
    }
    testsupport::TempDir dir_;
    std::string speech_;
    // 64000 bytes are 32000 samples, two seconds at 16 kHz, sent in one write marked
    // VSP_AUDIO_SAMPLE_FIRST, the write that ends the audio in these tests.
    const std::string silence_ = std::string(64000, '\0');  // two seconds, as the module's trailing block
};

// Speech goes in CONTINUE blocks with a poll after each one; every partial must be a non-last
// "rpl" result, and only the trailing silence may end the session with the final one.
TEST_F(VoxApi, HelloWorldGivesPartialsThenFinalAtTheLastBlock) {
    ASSERT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    int err = -1;
    const char* id = DctrSessionBegin(nullptr, kEnglish.c_str(), &err);
    ASSERT_EQ(VSP_SUCCESS, err);
    ASSERT_NE(nullptr, id);

    std::vector<Result> partials;
    for (size_t at = 0; at < speech_.size(); at += kBlock) {
        // Every block but the last is 2048 bytes; the last one takes the remainder, e.g. 1000
        // bytes for 21480 bytes of speech.
        const unsigned len = unsigned(std::min<size_t>(kBlock, speech_.size() - at));
        int ep = -1, rec = -1;
        ASSERT_EQ(VSP_SUCCESS,
                  DctrAudioWrite(id, speech_.data() + at, len, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
        // EXPECT rather than ASSERT, so the loop keeps feeding and also reports any status that
        // ends the session.
        EXPECT_NE(VSP_EP_AFTER_SPEECH, ep);
        int status = -1;
        const char* text = DctrGetResult(id, &status, 0, &err);
        ASSERT_EQ(VSP_SUCCESS, err);
        ASSERT_FALSE(endsSession(status)) << "ended while audio still arrives";
        // A null text means nothing new since the last poll; only real texts are parsed.
        if (text) partials.push_back(parse(text));
    }
    // kEnglish asks for "dwa=wpgs", so "hello world" must produce at least one partial before the
    // end.
    ASSERT_FALSE(partials.empty());
    for (const Result& p : partials) {
        EXPECT_FALSE(p.last);
        EXPECT_EQ("rpl", p.pgs);
    }

    int ep = -1, rec = -1;
    ASSERT_EQ(VSP_SUCCESS, DctrAudioWrite(id, silence_.data(), unsigned(silence_.size()),
                                          VSP_AUDIO_SAMPLE_FIRST, &ep, &rec));
    // The end point and the final status come from this write itself, not only from a later poll.
    EXPECT_EQ(VSP_EP_AFTER_SPEECH, ep);
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, rec);
    int status = -1;
    const char* text = DctrGetResult(id, &status, 0, &err);
    ASSERT_EQ(VSP_SUCCESS, err);
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, status);
    ASSERT_NE(nullptr, text);
    const Result final = parse(text);
    EXPECT_TRUE(final.last);
    EXPECT_EQ("", final.pgs) << text;  // no correction: the module commits it as it is
    EXPECT_TRUE(has(final.words, "hello")) << text;
    EXPECT_TRUE(has(final.words, "world")) << text;
    // joined keeps the spaces the module put into the slots, so the words must be separated in the
    // text itself.
    EXPECT_NE(std::string::npos, final.joined.find("hello world")) << "English words keep their spaces";

    // Nothing new after the final result; the state stays an ending one.
    status = -1;
    EXPECT_EQ(nullptr, DctrGetResult(id, &status, 0, &err));
    EXPECT_EQ(VSP_SUCCESS, err);
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, status);

    EXPECT_EQ(VSP_SUCCESS, DctrSessionEnd(id, nullptr));
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
}

// Without dwa and with eos=800, the module must find the end point on its own inside the silence,
// with no write marked as the last one.
TEST_F(VoxApi, SilenceAfterSpeechEndsTheSessionAndLaterAudioIsDropped) {
    ASSERT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    const std::string params = kPrefix + "language = en_us,sample_rate = 16000, eos=800, result_type = json";
    int err = -1;
    const char* id = DctrSessionBegin(nullptr, params.c_str(), &err);
    ASSERT_EQ(VSP_SUCCESS, err);
    // Speech, then up to five seconds of silence in the module's block size, status 2 only.
    const std::string audio = speech_ + std::string(160000, '\0');
    int ep = -1, rec = -1, status = -1;
    size_t at = 0;
    std::string text;
    // The loop stops after the first write that reports AFTER_SPEECH; `at` then stands one block
    // past that write.
    for (; at < audio.size() && ep != VSP_EP_AFTER_SPEECH; at += kBlock) {
        const unsigned len = unsigned(std::min<size_t>(kBlock, audio.size() - at));
        ASSERT_EQ(VSP_SUCCESS,
                  DctrAudioWrite(id, audio.data() + at, len, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
        const char* got = DctrGetResult(id, &status, 0, &err);
        ASSERT_EQ(VSP_SUCCESS, err);
        // Without "dwa = wpgs" the final result is the only one.
        if (ep != VSP_EP_AFTER_SPEECH) {
            EXPECT_EQ(nullptr, got);
            EXPECT_FALSE(endsSession(status));
        } else if (got) {
            text = got;
        }
    }
    ASSERT_EQ(VSP_EP_AFTER_SPEECH, ep) << "no end point within five seconds of silence";
    // 32000 bytes are one second, so the end point must have come with more than a second of
    // silence still unsent.
    EXPECT_LT(at, audio.size() - 32000);
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, rec);
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, status);
    const Result final = parse(text);
    EXPECT_TRUE(final.last);
    EXPECT_TRUE(has(final.words, "hello") && has(final.words, "world")) << text;

    // The module's result thread may still write a block or its trailing silence.
    EXPECT_EQ(VSP_SUCCESS, DctrAudioWrite(id, speech_.data(), kBlock, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
    // After the end point, writes are still accepted but change nothing: the end point stays
    // AFTER_SPEECH and no further result appears.
    EXPECT_EQ(VSP_SUCCESS, DctrAudioWrite(id, silence_.data(), unsigned(silence_.size()),
                                          VSP_AUDIO_SAMPLE_FIRST, &ep, &rec));
    EXPECT_EQ(VSP_EP_AFTER_SPEECH, ep);
    EXPECT_EQ(nullptr, DctrGetResult(id, &status, 0, &err));
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, status);
    EXPECT_EQ(VSP_SUCCESS, DctrSessionEnd(id, nullptr));
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
}

// One thread writes all the audio while the test thread polls until an ending status arrives; the
// two must not disturb each other.
TEST_F(VoxApi, AudioAndResultThreadsTogether) {
    ASSERT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    int err = -1;
    const char* id = DctrSessionBegin(nullptr, kEnglish.c_str(), &err);
    ASSERT_EQ(VSP_SUCCESS, err);
    // Atomic because it is incremented on the audio thread and read on this one after the join.
    std::atomic<int> writeErrors{0};
    std::thread audio([&] {
        int ep, rec;
        for (size_t at = 0; at < speech_.size(); at += kBlock) {
            const unsigned len = unsigned(std::min<size_t>(kBlock, speech_.size() - at));
            // Any non-zero return counts as a write error.
            if (DctrAudioWrite(id, speech_.data() + at, len, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec))
                ++writeErrors;
            std::this_thread::yield();
        }
        if (DctrAudioWrite(id, silence_.data(), unsigned(silence_.size()), VSP_AUDIO_SAMPLE_FIRST, &ep, &rec))
            ++writeErrors;
    });
    std::string last;
    int status = VSP_REC_STATUS_INCOMPLETE;
    while (!endsSession(status)) {
        const char* text = DctrGetResult(id, &status, 0, &err);
        ASSERT_EQ(VSP_SUCCESS, err);
        if (text) last = text;
        std::this_thread::yield();
    }
    // Joined before the checks and before DctrSessionEnd, so no write overlaps the end of the
    // session.
    audio.join();
    EXPECT_EQ(0, writeErrors.load());
    EXPECT_EQ(VSP_REC_STATUS_COMPLETE, status);
    // `last` holds the latest non-null text, which has to be the final result.
    const Result final = parse(last);
    EXPECT_TRUE(final.last);
    EXPECT_TRUE(has(final.words, "hello") && has(final.words, "world")) << last;
    EXPECT_EQ(VSP_SUCCESS, DctrSessionEnd(id, nullptr));
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
}

// Session begin for each language part the module may send, and the model
// folder settings behind it.
struct BeginCase {
    const char* name;
    const char* variable;  // set to `folder` for this case (null: none)
    const char* folder;    // "<empty>": an empty folder; "<en>": the English model
    // Placed between kPrefix and kTail; empty leaves the text without a language part.
    std::string languagePart;
    // The error code DctrSessionBegin must report; the id is expected to be non-null only when
    // this is VSP_SUCCESS.
    int expected;
};

// Without a folder setting, a language gets NO_MODEL; with a folder that is missing or empty it
// gets MODEL_INVALID. The accent's own variable is honoured, an accent without one falls back to
// the language variable, and the English model is accepted as a folder for zh_cn, so the folder's
// content is checked rather than its language.
TEST(VoxBegin, LanguagesAndModelFolders) {
    testsupport::TempDir empty;
    const BeginCase cases[] = {
        {"mandarin, no model set", nullptr, nullptr, "language = zh_cn, accent = mandarin",
         VSP_ERROR_NO_MODEL},
        {"no language part (zh_cn)", nullptr, nullptr, "", VSP_ERROR_NO_MODEL},
        {"unknown language", nullptr, nullptr, "language = fr_fr", VSP_ERROR_NO_MODEL},
        {"english folder missing", "VOX_MODEL_EN_US", "/nonexistent/vox-model", "language = en_us",
         VSP_ERROR_MODEL_INVALID},
        {"mandarin folder empty", "VOX_MODEL_ZH_CN", "<empty>", "language = zh_cn, accent = mandarin",
         VSP_ERROR_MODEL_INVALID},
        {"accent pointed at a model", "VOX_MODEL_ZH_CN_CANTONESE", "<en>",
         "language = zh_cn, accent = cantonese", VSP_SUCCESS},
        {"language pointed at a model", "VOX_MODEL_ZH_CN", "<en>", "language = zh_cn, accent = henanese",
         VSP_SUCCESS},
    };
    ASSERT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    for (const BeginCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = c.folder ? c.folder : "";
        // The placeholders become real folders here, so the case table holds no paths known only
        // at run time.
        if (folder == "<empty>") folder = empty.path();
        if (folder == "<en>") folder = VOX_TEST_EN_US_MODEL;
        // Both language variables get a ScopedEnv with a null value in every iteration, before the
        // case's own variable is set; all of them go out of scope when the iteration ends.
        testsupport::ScopedEnv zh("VOX_MODEL_ZH_CN", nullptr), en("VOX_MODEL_EN_US", nullptr);
        std::unique_ptr<testsupport::ScopedEnv> set;
        if (c.variable) set.reset(new testsupport::ScopedEnv(c.variable, folder.c_str()));
        const std::string params = kPrefix + c.languagePart + kTail;
        int err = -1;
        const char* id = DctrSessionBegin(nullptr, params.c_str(), &err);
        EXPECT_EQ(c.expected, err);
        EXPECT_EQ(c.expected == VSP_SUCCESS, id != nullptr);
        if (id) {
            EXPECT_EQ(VSP_SUCCESS, DctrSessionEnd(id, nullptr));
        }
    }
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
}

// Refused texts are a part without "=", a part with an empty key, an unsupported rate, a rate that
// is not a number, a negative eos and an unknown result type. Afterwards a log-in text without "="
// is refused and leaves the process logged out, as the NOT_LOGGED_IN from the last logout shows.
TEST(VoxBegin, MalformedParametersAreRefused) {
    const char* const cases[] = {
        "sub = iat, language en_us",
        "sub = iat, = en_us",
        "language = en_us, sample_rate = 8000",
        "language = en_us, sample_rate = fast",
        "language = en_us, eos = -5",
        "language = en_us, result_type = xml",
    };
    ASSERT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    for (const char* params : cases) {
        SCOPED_TRACE(params);
        int err = -1;
        EXPECT_EQ(nullptr, DctrSessionBegin(nullptr, params, &err));
        EXPECT_EQ(VSP_ERROR_INVALID_PARAM, err);
    }
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
    EXPECT_EQ(VSP_ERROR_INVALID_PARAM, VspLogin(nullptr, nullptr, "appid"));
    EXPECT_EQ(VSP_ERROR_NOT_LOGGED_IN, VspLogout());
}

// Before a log-in, every call is refused; null output pointers are allowed, and a null, an unknown
// and an empty id all give INVALID_SESSION.
TEST(VoxOrder, CallsBeforeLogin) {
    int err = -1, status = -1, ep = -1, rec = -1;
    const char block[4] = {0};
    EXPECT_EQ(VSP_ERROR_NOT_LOGGED_IN, VspLogout());
    EXPECT_EQ(nullptr, DctrSessionBegin(nullptr, kEnglish.c_str(), &err));
    EXPECT_EQ(VSP_ERROR_NOT_LOGGED_IN, err);
    EXPECT_EQ(nullptr, DctrSessionBegin(nullptr, kEnglish.c_str(), nullptr));
    for (const char* id : {static_cast<const char*>(nullptr), "vox-1", ""}) {
        EXPECT_EQ(VSP_ERROR_INVALID_SESSION,
                  DctrAudioWrite(id, block, 4, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
        EXPECT_EQ(VSP_ERROR_INVALID_SESSION,
                  DctrAudioWrite(id, block, 4, VSP_AUDIO_SAMPLE_CONTINUE, nullptr, nullptr));
        EXPECT_EQ(nullptr, DctrGetResult(id, &status, 0, &err));
        EXPECT_EQ(VSP_ERROR_INVALID_SESSION, err);
        // An invalid id gives an ending status, so a caller polling until endsSession stops
        // instead of looping.
        EXPECT_TRUE(endsSession(status));
        EXPECT_EQ(nullptr, DctrGetResult(id, nullptr, 0, nullptr));
        EXPECT_EQ(VSP_ERROR_INVALID_SESSION, DctrSessionEnd(id, nullptr));
    }
}

// Logout is refused while a session is open, bad audio arguments are refused without ending the
// session, and an ended id stays invalid even after a new session begins.
TEST(VoxOrder, CallsAroundAnOpenSession) {
    ASSERT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    EXPECT_EQ(VSP_ERROR_ALREADY_LOGGED_IN, VspLogin(nullptr, nullptr, kLogin));
    int err = -1, status = -1, ep = -1, rec = -1;
    const char* id = DctrSessionBegin(nullptr, kEnglish.c_str(), &err);
    ASSERT_EQ(VSP_SUCCESS, err);
    const std::string copy = id;  // the id is matched by its text
    const char block[6] = {0};

    EXPECT_EQ(VSP_ERROR_BUSY, VspLogout());
    EXPECT_EQ(VSP_ERROR_INVALID_PARAM, DctrAudioWrite(id, nullptr, 6, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
    // Status values 0 and 4 are refused as audio statuses.
    EXPECT_EQ(VSP_ERROR_INVALID_PARAM, DctrAudioWrite(id, block, 6, 0, &ep, &rec));
    EXPECT_EQ(VSP_ERROR_INVALID_PARAM, DctrAudioWrite(id, block, 6, 4, &ep, &rec));
    // Writing through the copy succeeds, so the id is matched by its text; an odd length (3 bytes)
    // is accepted, and all-zero audio leaves the end point LOOKING_FOR_SPEECH.
    EXPECT_EQ(VSP_SUCCESS, DctrAudioWrite(copy.c_str(), block, 3, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
    EXPECT_EQ(VSP_EP_LOOKING_FOR_SPEECH, ep);
    // A null block of length 0 marked as the last one ends the audio; having heard only silence,
    // the session reports NON_SPEECH_DETECTED.
    EXPECT_EQ(VSP_SUCCESS, DctrAudioWrite(id, nullptr, 0, VSP_AUDIO_SAMPLE_FIRST, &ep, &rec));
    EXPECT_EQ(VSP_EP_AFTER_SPEECH, ep);
    EXPECT_TRUE(endsSession(rec));
    EXPECT_EQ(nullptr, DctrGetResult(id, &status, 0, &err));  // nothing heard, nothing shown
    EXPECT_EQ(VSP_SUCCESS, err);
    EXPECT_EQ(VSP_REC_STATUS_NON_SPEECH_DETECTED, status);

    EXPECT_EQ(VSP_SUCCESS, DctrSessionEnd(id, nullptr));
    // Ending a session twice is refused, and after the end the id is refused by every call.
    EXPECT_EQ(VSP_ERROR_INVALID_SESSION, DctrSessionEnd(id, nullptr));
    EXPECT_EQ(VSP_ERROR_INVALID_SESSION, DctrAudioWrite(id, block, 6, VSP_AUDIO_SAMPLE_CONTINUE, &ep, &rec));
    EXPECT_EQ(nullptr, DctrGetResult(copy.c_str(), &status, 0, &err));
    EXPECT_EQ(VSP_ERROR_INVALID_SESSION, err);

    // A new session gets a new id, so the old one stays invalid.
    const char* second = DctrSessionBegin(nullptr, kEnglish.c_str(), &err);
    ASSERT_EQ(VSP_SUCCESS, err);
    EXPECT_NE(copy, std::string(second));
    EXPECT_EQ(VSP_ERROR_INVALID_SESSION, DctrSessionEnd(copy.c_str(), nullptr));
    EXPECT_EQ(VSP_SUCCESS, DctrSessionEnd(second, nullptr));
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
    // A logout after a logout is refused, and a new log-in then works again.
    EXPECT_EQ(VSP_ERROR_NOT_LOGGED_IN, VspLogout());
    EXPECT_EQ(VSP_SUCCESS, VspLogin(nullptr, nullptr, kLogin));
    EXPECT_EQ(VSP_SUCCESS, VspLogout());
}

}  // namespace
