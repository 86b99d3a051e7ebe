// Whole dictations through the real speech library: espeak-ng says "hello
// world", a WAV source plays it as the microphone, and the text arrives at the
// fcitx side through the main-thread hand-over.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "iat_wapper.h"
#include "nimbo_config.h"
#include "speech_sample.h"
#include "voice_fixture.h"

namespace {

class VoiceDictationTest : public voicetest::VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        // The reachability probe's host: a local listening socket.
        listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
        ASSERT_EQ(0, listen(listenFd_, 64));
        socklen_t len = sizeof(addr);
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        iatWapper->setProbeTarget("127.0.0.1", ntohs(addr.sin_port));

        std::string pcm, error;
        ASSERT_TRUE(voxtest::speak(home_.path(), "hello world", pcm, error)) << error;
        wav_ = home_.file("speech-16k.wav");
        ASSERT_EQ(0, iatWapper->LoginVox());
        setLanguage(3);
        writeNimbo("");
    }
    void TearDown() override {
        VoiceFixture::TearDown();
        close(listenFd_);
    }
    bool heard() const {
        for (const std::string& c : ui_.commits)
            if (c.find("hello") != std::string::npos || c.find("world") != std::string::npos) return true;
        return false;
    }

    std::string describe() const {
        std::string out = "commits:";
        for (const std::string& c : ui_.commits) out += " [" + c + "]";
        out += " preedits:";
        for (const std::string& p : ui_.preedits) out += " [" + p + "]";
        return out;
    }

    int listenFd_ = -1;
    std::string wav_;
};

TEST_F(VoiceDictationTest, SpokenTextIsCommittedAndTheStatusReturnsToIdle) {
    // Eight times real time; the library ends the input after the trailing silence.
    record.setSource(std::unique_ptr<AudioSource>(new WavFileSource(wav_, 8)));
    ASSERT_EQ(0, FcitxRimeStartIat(&rime_));
    // The idle status is shown from the final result; the session closes right after.
    ASSERT_TRUE(pumpUntil([&] { return sawStatus("voiceidle") && !iatWapper->isWorking(); }))
        << "dictation never ended";
    EXPECT_EQ("voiceworking", ui_.statuses.front());
    EXPECT_TRUE(heard()) << (ui_.commits.empty() ? std::string("nothing committed") : ui_.commits.back());
    EXPECT_FALSE(record.isRecording());
    EXPECT_FALSE(iatWapper->isWorking());
    NimboConfig::initConfig();
    EXPECT_EQ("99", NimboConfig::getValue("date_cnt", ""));
}

TEST_F(VoiceDictationTest, StopFinishesTheUtteranceAndCommitsIt) {
    // Real time, so the stop comes while the words are still being spoken.
    record.setSource(std::unique_ptr<AudioSource>(new WavFileSource(wav_, 64)));
    ASSERT_EQ(0, FcitxRimeStartIat(&rime_));
    // Stop once a partial result shows a word, while the audio still runs.
    ASSERT_TRUE(pumpUntil([&] {
        for (const std::string& p : ui_.preedits)
            if (p.find("hello") != std::string::npos || p.find("world") != std::string::npos) return true;
        return sawStatus("voiceidle");
    })) << "no partial result";
    EXPECT_EQ(0, FcitxRimeStopIat());
    EXPECT_FALSE(record.isRecording());
    ASSERT_TRUE(pumpUntil([&] { return sawStatus("voiceidle"); }));
    EXPECT_TRUE(heard()) << describe();
    EXPECT_FALSE(iatWapper->isWorking());
}

}  // namespace
