#include "voice_control.h"

#include <fcitx/ui.h>

#include <string>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "iat_wapper.h"
#include "kestime_cfg.h"

namespace {
FcitxInstance* voiceOwner = nullptr;

void setVoiceTexts(const char* shortText, const char* longText) {
    if (voiceOwner) FcitxUISetStatusString(voiceOwner, "kestime-voice", shortText, kestimeText(longText));
}
}  // namespace

void FcitxRimeStartIat(_FcitxRime* rime) {
    DONGLELOG_FUNC_TRACE("FcitxRimeStartIat");
    if (!rime) return;
    voiceOwner = rime->owner;
    const int language = KestimeCfg::instance().speech_language();
    auto it = speech_param.find(language);
    const std::string params =
        "result_type = json, dwa=wpgs, " + (it != speech_param.end() ? it->second : speech_param[1]);
    if (iatWapper->sessionBegin(params.c_str()) != 0) {
        setVoiceTexts("sessionBegin_err", "sessionBegin错误");
        return;
    }
    setVoiceTexts("voiceworking", "塔文语音输入听写进行中...");
}

void FcitxRimeStopIat() {
    DONGLELOG_FUNC_TRACE("FcitxRimeStopIat");
    iatWapper->sessionEnd();
    setVoiceTexts("voiceidle", "点击进行塔文语音输入");
}
