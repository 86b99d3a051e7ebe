/*
 * Gates each dictation start on a per-day count kept in nimbo.ini, then begins a speech session
 * and binds the result callback and the microphone to it. Microphone audio flows through
 * RecordAudioCBImpl into iatWapper. Results come back through IatWapperCBImpl to imemgr, which
 * shows or commits them; an error or the finish stops the microphone and unbinds. Start and stop
 * both hold isIatMutex, so they never interleave, and a stop only ends a session that isWorking
 * reports.
 */
#include "voice_control.h"

#include <cstdio>
#include <cstdlib>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "iat_wapper.h"
#include "kestime_cfg.h"
#include "nimbo_config.h"
#include "settings_reload.h"
#include "voice_commit_mgr.h"

namespace {
const int kDailyAllowance = 100;
const char kAllowanceText[] = "识别次数受限，请登陆";

// The text as a count; text that is not a number counts 0.
int countOf(const std::string& text) {
    char* end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    // Worked example: "12" gives 12 and "-1" gives -1. With "", end stays at the start, and with
    // "12x" a character follows, so both give 0.
    if (end == text.c_str() || *end != '\0') return 0;
    return static_cast<int>(value);
}

// The idle status is posted before the unbind because resetUiStatus needs the bound record to post
// it; after the unbind, later results are dropped.
void stopAndIdle() {
    record.StopReord();
    imemgr.resetUiStatus();
    imemgr.setGlobalIme(nullptr);
}
}  // namespace

void fillSpeechParams() {
    static const char* const kAccents[] = {"mandarin", "cantonese",  "mandarin",   "lmz",
                                           "henanese", "dongbeiese", "tianjinese", "changshanese",
                                           "wuhanese", "hefeinese"};
    // Index key - 1 maps keys 1 to 10 onto the ten accents, so key 1 is mandarin and key 2 is
    // cantonese.
    for (int key = 1; key <= 10; ++key)
        speech_param[key] = std::string("language = zh_cn, accent = ") + kAccents[key - 1];
    // The settings program labels value 3 English.
    speech_param[3] = "language = en_us";
}

std::string composeIatParams(int language) {
    // A value outside the table gives no language part.
    const std::string& middle = speech_param[language];
    return "sub = iat, domain = iat," + middle +
           ",sample_rate = 16000, eos=1800, dwa=wpgs, result_type = json, result_encoding = utf8";
}

void prepareDictation() { iatWapper->warmUp(composeIatParams(KestimeCfg::instance().speech_language())); }

void RecordAudioCBImpl(const char* data, int len, void*) { iatWapper->appendAudio(data, len, false); }

void IatWapperCBImpl(const char* type, const char* ans, bool finish, void*) {
    DONGLELOG_FUNC_TRACE("IatWapperCBImpl");
    const std::string kind = type ? type : "";
    const std::string text = ans ? ans : "";
    bool stopped = false;
    if (kind == "result" && !text.empty()) {
        printf("IatWapperCBImpl ans: %s\n", text.c_str());
        DONGLELOG_INFO("IatWapperCBImpl | ans_str :%s", text.c_str());
        imemgr.paserResult(text);
    } else if (kind == "error") {
        stopAndIdle();
        stopped = true;
    }
    if (finish) {
        DONGLELOG_INFO("IatWapperCBImpl | 结束听写 finish 结束录音");
        // An error in the same call has already stopped, so the idle status is posted only once.
        if (!stopped) stopAndIdle();
    }
}

int FcitxRimeStartIat(void* arg) {
    DONGLELOG_FUNC_TRACE("FcitxRimeStartIat");
    mutex_guard<thread_mutex> guard(isIatMutex);
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    // This is set first so the statuses posted below for this record are not dropped on the main
    // thread.
    setVoiceLiveIme(rime);

    NimboConfig::initConfig();
    const std::string day = NimboConfig::getValue("date", "");
    int count = countOf(NimboConfig::getValue("date_cnt", "100"));
    const std::string today = NimboConfig::GetDayStr();
    // A stored day other than today discards whatever count was stored, and counting starts again
    // from 100.
    if (day != today) {
        count = kDailyAllowance;
        NimboConfig::setValue("date", today);
    }
    const std::string nickname = NimboConfig::getNickname();
    DONGLELOG_DEBUG("FcitxRimeStartIat | getNickname:%s", nickname.c_str());
    // The decrement comes before the check, so a stored 0 becomes -1. Without a nickname that
    // start is refused; with one, "-1" is stored and later logged-in starts go on below zero.
    count -= 1;
    if (count < 0 && nickname.empty()) {
        postVoiceStatus(rime, kAllowanceText, kAllowanceText);
        postVoiceStatus(rime, "voiceidle", "voiceidle");
        DONGLELOG_DEBUG("FcitxRimeStartIat | kestime-voice 识别次数受限，请登陆");
        // A refusal stores no count, though a new day's date was already stored above.
        return -1;
    }
    const std::string countText = std::to_string(count);
    // The count is stored before the running-session check, so a start while a session works still
    // uses one dictation and returns 0.
    NimboConfig::setValue("date_cnt", countText);
    DONGLELOG_DEBUG("FcitxRimeStartIat | curdate:%s, cnt:%s", today.c_str(), countText.c_str());

    if (iatWapper->isWorking()) return 0;

    KestimeCfg& cfg = KestimeCfg::instance();
    if (cfg.checkCfgUpdated()) {
        cfg.reloadCfg();
        modsettings::publish(cfg);
    }
    const std::string params = composeIatParams(cfg.speech_language());
    // The begin comes before the binding: the final callback of the session
    // that ended last either ran before it or is dropped, so it cannot unbind
    // this dictation or stop its microphone.
    int rc = iatWapper->sessionBegin(params.c_str());
    if (rc != 0) {
        DONGLELOG_ERROR("FcitxRimeStartIat | 开始听写 sessionBegin(%s)  ret:%d", params.c_str(), rc);
    } else {
        DONGLELOG_INFO("FcitxRimeStartIat | 开始听写 sessionBegin(%s)  ret:%d", params.c_str(), rc);
    }
    imemgr.setGlobalIme(rime);
    iatWapper->setAnsCb(IatWapperCBImpl, arg);
    record.setAnsCb(RecordAudioCBImpl, iatWapper);
    if (rc != 0) {
        postVoiceStatus(rime, "sessionBegin_err", "sessionBegin错误");
        DONGLELOG_ERROR("FcitxRimeStartIat | 开始听写 sessionBegin  ret:%d", rc);
        return rc;
    }
    if (record.StartReord(-1)) {
        postVoiceStatus(rime, "voiceworking", "塔文语音输入听写进行中...");
        return 0;
    }
    // The microphone callback is unbound, but the begun session stays open until FcitxRimeStopIat
    // ends it.
    record.setAnsCb(nullptr, nullptr);
    postVoiceStatus(rime, "startReord_err", "startReord错误");
    DONGLELOG_ERROR("FcitxRimeStartIat | StartReord failed");
    return -1;
}

int FcitxRimeStopIat() {
    DONGLELOG_FUNC_TRACE("FcitxRimeStopIat");
    mutex_guard<thread_mutex> guard(isIatMutex);
    if (!iatWapper->isWorking()) return 0;
    // Unbinding before stopping keeps audio from reaching a session that is being ended; a
    // sessionEnd failure is only logged.
    record.setAnsCb(nullptr, nullptr);
    record.StopReord();
    const int rc = iatWapper->sessionEnd(std::string());
    if (rc != 0) {
        DONGLELOG_ERROR("FcitxRimeStopIat | 结束听写 sessionEnd  ret:%d 结束录音", rc);
    } else {
        DONGLELOG_INFO("FcitxRimeStopIat | 结束听写 sessionEnd  ret:%d 结束录音", rc);
    }
    return 0;
}

void FcitxRimeVoiceForget(_FcitxRime* rime) {
    // Stopping first, then unbinding imemgr and clearing the live record, drops results and queued
    // work still on their way.
    FcitxRimeStopIat();
    imemgr.setGlobalIme(nullptr);
    setVoiceLiveIme(nullptr);
}
