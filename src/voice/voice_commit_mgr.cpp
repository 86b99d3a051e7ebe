/*
 * Carries dictation output from the speech result thread to fcitx. VoiceCommitMgr sorts each
 * result into committed text or preedit, and keeps the pending partial text and the bound module
 * record under one mutex. Commits, preedits and statuses all pass through onMainThread, which
 * posts a closure to MainThreadQueue. On the main thread that closure runs only if its record is
 * still the one set by setVoiceLiveIme. It picks the target VoiceUi at that moment, so the
 * receiver is either a UI set with setVoiceUi or the fcitx one.
 */
#include "voice_commit_mgr.h"

#include <fcitx/instance.h>
#include <fcitx/ui.h>

#include <atomic>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "iat_wapper.h"
#include "main_thread_queue.h"

namespace {

class FcitxVoiceUi : public VoiceUi {
public:
    void commit(_FcitxRime* rime, const std::string& text) override {
        FcitxInputContext* ic = FcitxInstanceGetCurrentIC(rime->owner);
        // Clearing the preedit first keeps the shown partial text from staying beside the
        // committed one; with no input context, preedit returns at once.
        preedit(rime, "");
        if (!ic) return;
        FcitxInstanceCommitString(rime->owner, ic, text.c_str());
        DONGLELOG_INFO("VoiceCommitMgr::commitStr | ic:%p, CommitString :%s", static_cast<void*>(ic),
                       loggableText(text).c_str());
    }

    void preedit(_FcitxRime* rime, const std::string& text) override {
        FcitxInputContext* ic = FcitxInstanceGetCurrentIC(rime->owner);
        if (!ic || !FcitxInstanceICSupportPreedit(rime->owner, ic)) return;
        FcitxInputState* input = FcitxInstanceGetInputState(rime->owner);
        FcitxMessages* clientPreedit = FcitxInputStateGetClientPreedit(input);
        FcitxMessagesSetMessageCount(clientPreedit, 0);
        // The cursor is put at the end, counted in bytes of the text.
        FcitxInputStateSetClientCursorPos(input, static_cast<int>(text.size()));
        FcitxMessagesAddMessageStringsAtLast(
            clientPreedit, static_cast<FcitxMessageType>(MSG_HIGHLIGHT | MSG_DONOT_COMMIT_WHEN_UNFOCUS),
            text.c_str());
        DONGLELOG_INFO("FcitxRimeCommitPgs | kestime->session_id:%p pgs:%s", static_cast<void*>(rime),
                       loggableText(text).c_str());
        FcitxInstanceUpdatePreedit(rime->owner, ic);
    }

    void status(_FcitxRime* rime, const std::string& shortText, const std::string& longText) override {
        FcitxUISetStatusString(rime->owner, "kestime-voice", shortText.c_str(), longText.c_str());
    }
};

FcitxVoiceUi theFcitxUi;
std::atomic<VoiceUi*> currentUi{nullptr};
std::atomic<_FcitxRime*> liveIme{nullptr};

VoiceUi& ui() {
    // This is read when the queued work runs, not when it is posted, so a UI swapped in between
    // receives the work.
    VoiceUi* set = currentUi.load();
    return set ? *set : theFcitxUi;
}

// Runs `work` on fcitx's main thread for `rime`, unless that record is gone by then.
template <typename Work>
void onMainThread(_FcitxRime* rime, const char* what, Work work) {
    if (!rime) return;
    const bool queued = MainThreadQueue::instance().post([rime, work]() {
        // If the record was forgotten or replaced after posting, this check fails and the work is
        // dropped.
        if (liveIme.load() != rime) return;
        work(ui(), rime);
    });
    if (!queued) DONGLELOG_WARN("voice | %s not handed to fcitx: no main loop", what);
}

}  // namespace

VoiceUi& fcitxVoiceUi() { return theFcitxUi; }

void setVoiceUi(VoiceUi* voiceUi) { currentUi = voiceUi; }

void setVoiceLiveIme(_FcitxRime* rime) { liveIme = rime; }

void postVoiceStatus(_FcitxRime* rime, const char* shortText, const char* longText) {
    // The caller's C strings are copied before posting because the closure runs later on another
    // thread.
    const std::string shortCopy = shortText;
    const std::string longCopy = kestimeText(longText);
    onMainThread(rime, "status", [shortCopy, longCopy](VoiceUi& target, _FcitxRime* owner) {
        target.status(owner, shortCopy, longCopy);
    });
}

void FcitxRimeCommitPgs(void* arg, std::string pgs) {
    onMainThread(static_cast<_FcitxRime*>(arg), "preedit",
                 [pgs](VoiceUi& target, _FcitxRime* owner) { target.preedit(owner, pgs); });
}

void VoiceCommitMgr::setGlobalIme(_FcitxRime* rime) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    gkestime_ = rime;
}

std::string VoiceCommitMgr::pendingText() {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    return pgs_;
}

void VoiceCommitMgr::paserResult(std::string ans) {
    // Text with neither brace is taken as plain final text and committed whole.
    if (ans.find('{') == std::string::npos && ans.find('}') == std::string::npos) {
        commitStr(ans);
        return;
    }
    std::string text;
    IatWapper::IatResultType type = IatWapper::eIatResultType_NoPgs;
    bool last = false;
    if (IatWapper::paserIatResultPgs(ans.c_str(), text, type, last) != 0) return;
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // Worked example: with "hello" pending, a non-last appending result "world" commits "hello"
    // and leaves "world" pending; a last one with "!" then commits "world!". A result of any other
    // type replaces the pending text and only shows it as preedit.
    if (type == IatWapper::eIatResultType_NoPgs) {
        if (!text.empty()) commitStr(text);
    } else if (type == IatWapper::eIatResultType_PgsApd) {
        if (last) {
            pgs_ += text;
            commitStr(pgs_);
            pgs_.clear();
        } else {
            commitStr(pgs_);
            pgs_ = text;
        }
    } else {
        pgs_ = text;
        if (gkestime_) FcitxRimeCommitPgs(gkestime_, pgs_);
    }
}

void VoiceCommitMgr::commitStr(std::string text) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // With no bound record, as after stopAndIdle or FcitxRimeVoiceForget, the text is dropped.
    if (!gkestime_) return;
    // A final result replaces what the preedit showed of it.
    pgs_.clear();
    onMainThread(gkestime_, "commit",
                 [text](VoiceUi& target, _FcitxRime* owner) { target.commit(owner, text); });
}

void VoiceCommitMgr::resetUiStatus() {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // Nothing is shown when no record is bound.
    if (gkestime_) postVoiceStatus(gkestime_, "voiceidle", "点击进行塔文语音输入");
}
