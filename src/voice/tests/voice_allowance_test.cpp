// The day's dictation allowance in "nimbo.ini" and the session parameters.
#include <gtest/gtest.h>

#include "iat_wapper.h"
#include "nimbo_config.h"
#include "voice_fixture.h"

namespace {

using voicetest::VoiceFixture;

// One row of the allowance table: what nimbo.ini holds before a start, and what the start must
// return, store and show.
struct AllowanceCase {
    const char* name;
    bool today;         // the stored day is today
    const char* count;  // stored "date_cnt", null for none
    bool loggedIn;
    int rc;
    const char* stored;  // "date_cnt" afterwards
    bool refused;
};

class VoiceAllowanceTest : public VoiceFixture {};

// No speech log-in here: every granted start then fails at the session begin,
// which still uses one dictation of the day.
TEST_F(VoiceAllowanceTest, CountsTheDaysDictations) {
    // Traced through the start: a stale day resets the count to 100, so one start leaves 99. A
    // missing date_cnt reads as "100", also leaving 99. "1" drops to 0 and is still allowed. "0"
    // would drop to -1, so it is refused and stays "0" without a nickname, but is stored as "-1"
    // with one. Text that is not a number counts 0, so "many" is refused and left as written.
    const AllowanceCase cases[] = {
        {"first of a new day", false, "3", false, -1, "99", false},
        {"no count yet", true, nullptr, false, -1, "99", false},
        {"one left", true, "1", false, -1, "0", false},
        {"used up, not logged in", true, "0", false, -1, "0", true},
        {"used up, logged in", true, "0", true, -1, "-1", false},
        {"logged in goes on below zero", true, "-1", true, -1, "-2", false},
        {"count not a number", true, "many", false, -1, "many", true},
    };
    for (const AllowanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's statuses are cleared so the pump below waits for this start's own
        // status.
        ui_.statuses.clear();
        const std::string today = NimboConfig::GetDayStr();
        std::string body = "date=" + (c.today ? today : "2001-01-01") + "\n";
        if (c.count) body += std::string("date_cnt=") + c.count + "\n";
        body += c.loggedIn ? "nickname=someone\n" : "nickname=\n";
        writeNimbo(body);
        const int rc = FcitxRimeStartIat(&rime_);
        // Past midnight the start rightly began the new day's allowance.
        if (NimboConfig::GetDayStr() != today) GTEST_SKIP() << "ran across midnight";
        EXPECT_EQ(c.rc, rc);
        NimboConfig::initConfig();
        EXPECT_EQ(c.stored, NimboConfig::getValue("date_cnt", "none"));
        // The date is today in every row, refused ones too, because the start stores a new day
        // before it checks the count.
        EXPECT_EQ(today, NimboConfig::getValue("date", ""));
        ASSERT_TRUE(pumpUntil([&] { return !ui_.statuses.empty(); }));
        // A refusal posts the allowance text and then idle. An allowed start has no log-in, so its
        // session begin is expected to fail with -1 and post only its error.
        if (c.refused) {
            EXPECT_EQ((std::vector<std::string>{"识别次数受限，请登陆", "voiceidle"}), ui_.statuses);
        } else {
            EXPECT_EQ((std::vector<std::string>{"sessionBegin_err"}), ui_.statuses);
        }
    }
}

TEST_F(VoiceAllowanceTest, CountIsStoredWhenTheMicrophoneThenFails) {
    // The microphone start is expected to fail here, as the test waits for startReord_err, after
    // the count of 5 has already been stored as 4.
    ASSERT_EQ(0, iatWapper->LoginVox());
    setLanguage(3);
    record.setSource(std::unique_ptr<AudioSource>(new WavFileSource(home_.file("missing.wav"))));
    const std::string today = NimboConfig::GetDayStr();
    writeNimbo("date=" + today + "\ndate_cnt=5\n");
    EXPECT_EQ(-1, FcitxRimeStartIat(&rime_));
    NimboConfig::initConfig();
    // Past midnight the start rightly began the new day's allowance.
    if (NimboConfig::GetDayStr() == today) EXPECT_EQ("4", NimboConfig::getValue("date_cnt", ""));
    ASSERT_TRUE(pumpUntil([&] { return sawStatus("startReord_err"); }));
    // The session begun stays open until the stop, which ends it.
    EXPECT_TRUE(iatWapper->isWorking());
    EXPECT_EQ(0, FcitxRimeStopIat());
    EXPECT_FALSE(iatWapper->isWorking());
}

// Two starts with a count of 5. The first begins a session, fails at the microphone and stores 4.
// The second finds the session still working, stores 3 and returns 0 without beginning another.
TEST_F(VoiceAllowanceTest, StartDuringASessionOnlyTakesOneDictation) {
    ASSERT_EQ(0, iatWapper->LoginVox());
    setLanguage(3);
    record.setSource(std::unique_ptr<AudioSource>(new WavFileSource(home_.file("missing.wav"))));
    const std::string today = NimboConfig::GetDayStr();
    writeNimbo("date=" + today + "\ndate_cnt=5\n");
    EXPECT_EQ(-1, FcitxRimeStartIat(&rime_));
    EXPECT_EQ(0, FcitxRimeStartIat(&rime_));
    NimboConfig::initConfig();
    if (NimboConfig::GetDayStr() == today) EXPECT_EQ("3", NimboConfig::getValue("date_cnt", ""));
    FcitxRimeStopIat();
}

TEST(VoiceParamsTest, ComposesTheSessionParameters) {
    fillSpeechParams();
    const std::string head = "sub = iat, domain = iat,";
    const std::string tail =
        ",sample_rate = 16000, eos=1800, dwa=wpgs, result_type = json, result_encoding = utf8";
    // Values 1 and 2 pick accents from the table, and 3 is overridden to English. 11 and 0 lie
    // outside keys 1 to 10, so head and tail meet with nothing between them.
    EXPECT_EQ(head + "language = zh_cn, accent = mandarin" + tail, composeIatParams(1));
    EXPECT_EQ(head + "language = en_us" + tail, composeIatParams(3));
    EXPECT_EQ(head + "language = zh_cn, accent = cantonese" + tail, composeIatParams(2));
    EXPECT_EQ(head + tail, composeIatParams(11));
    EXPECT_EQ(head + tail, composeIatParams(0));
}

}  // namespace
