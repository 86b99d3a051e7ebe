// Shared set-up of the dictation tests: a private HOME, the main-thread
// hand-over attached with the test as fcitx's main thread, and a VoiceUi that
// records what would reach fcitx.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fcitx_kestime.h"
#include "kestime_cfg.h"
#include "main_thread_queue.h"
#include "test_support.h"
#include "voice_commit_mgr.h"
#include "voice_control.h"

namespace voicetest {

struct RecordingUi : VoiceUi {
    std::vector<std::string> commits;
    std::vector<std::string> preedits;
    std::vector<std::string> statuses;  // short texts
    void commit(_FcitxRime*, const std::string& text) override { commits.push_back(text); }
    void preedit(_FcitxRime*, const std::string& text) override { preedits.push_back(text); }
    void status(_FcitxRime*, const std::string& shortText, const std::string&) override {
        statuses.push_back(shortText);
    }
};

class VoiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(home_.path().empty());
        home_env_.reset(new testsupport::ScopedEnv("HOME", home_.path().c_str()));
        mkdir((home_.path() + "/.config").c_str(), 0700);
        mkdir((home_.path() + "/.config/tavrin").c_str(), 0700);
        MainThreadQueue::instance().attachWatch(nullptr);
        setVoiceUi(&ui_);
        fillSpeechParams();
    }
    void TearDown() override {
        FcitxRimeVoiceForget(&rime_);
        iatWapper->LogoutVox();
        setVoiceUi(nullptr);
        MainThreadQueue::instance().detach();
    }

    void writeNimbo(const std::string& body) {
        testsupport::writeFile(home_.path() + "/.config/tavrin/nimbo.ini", "[common]\n" + body);
    }
    void setLanguage(int value) {
        KestimeCfg& cfg = KestimeCfg::instance();
        cfg.loadCfg(getCfgPath().c_str());
        ASSERT_EQ(0, cfg.speech_language(value));
    }
    // Runs the hand-over as fcitx's main loop would until `done` holds; false
    // when nothing more arrives for a long time (a hang, not a timing check).
    bool pumpUntil(const std::function<bool()>& done) {
        MainThreadQueue& q = MainThreadQueue::instance();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            struct pollfd p = {q.eventFd(), POLLIN, 0};
            poll(&p, 1, 100);
            q.drain();
        }
        return true;
    }
    bool sawStatus(const std::string& text) const {
        for (const std::string& s : ui_.statuses)
            if (s == text) return true;
        return false;
    }

    testsupport::TempDir home_;
    std::unique_ptr<testsupport::ScopedEnv> home_env_;
    RecordingUi ui_;
    _FcitxRime rime_;
};

}  // namespace voicetest
