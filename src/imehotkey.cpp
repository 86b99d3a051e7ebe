/*
 * Keeps five fcitx hotkey slots in line with the key texts and enable flags of the settings, and
 * connects each slot to a handler that toggles one input feature. For each hotkey, a row pairs the
 * settings getters and setter with its slot, status name, handler and the member that remembers
 * the text last registered. Register and update both first rewrite stored Ctrl+Alt texts to
 * Ctrl+Shift, then sync every row. An enabled Ctrl+Shift text is parsed into its slot, and
 * anything else empties the slot. Handlers reach the current record through one shared holder,
 * which unregistering clears.
 */
#include "imehotkey.h"

#include <fcitx-utils/utils.h>
#include <fcitx/hook.h>
#include <fcitx/instance.h>
#include <fcitx/ui.h>

#include <cstdlib>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "hotkey_text.h"
#include "iat_wapper.h"
#include "kestime_cfg.h"
#include "settings_save_retry.h"
#include "status_buttons.h"

namespace {

// fcitx's hotkey slots: two entries each, only the first filled. They and the
// filters that read them live as long as fcitx; each slot's filter is
// registered once, and later changes rewrite the slot in place.
FcitxHotkey voiceHotkey[2];
FcitxHotkey inputEngineHotkey[2];
FcitxHotkey chinese_english_punctuation[2];
FcitxHotkey simplified_traditional[2];
FcitxHotkey full_half_angle[2];

// Records whether fcitx already holds a filter for a slot, so a slot changed later is only
// rewritten and not registered again.
struct SlotState {
    FcitxHotkey* slot;
    bool filterRegistered;
};
SlotState slotStates[] = {{voiceHotkey, false},
                          {inputEngineHotkey, false},
                          {chinese_english_punctuation, false},
                          {simplified_traditional, false},
                          {full_half_angle, false}};

// Searches slots linearly by address and returns nullptr for an array not listed; doRegiest then
// fills such a slot but registers no filter for it.
SlotState* stateOf(FcitxHotkey* slot) {
    for (SlotState& s : slotStates) {
        if (s.slot == slot) return &s;
    }
    return nullptr;
}

// Clears both entries' sym and state; desc is left as it was.
void emptySlot(FcitxHotkey* slot) {
    for (int i = 0; i < 2; ++i) {
        slot[i].sym = FcitxKey_None;
        slot[i].state = 0;
    }
}

// The record the filters act on. The filters outlive any one record, so they
// reach it through this holder, which is cleared when the record goes away.
_FcitxRime* hotkeyRecord = nullptr;

// arg is the address of hotkeyRecord given to every filter, so this reads the holder's current
// value; a null arg and a cleared holder both give nullptr.
_FcitxRime* recordOf(void* arg) { return arg ? *static_cast<_FcitxRime**>(arg) : nullptr; }

KestimeCfg& cfg() { return KestimeCfg::instance(); }

// Lets the key go on when there is no record or the named status is missing or hidden; otherwise
// it toggles the status and consumes the key.
INPUT_RETURN_VALUE toggleFcitxStatus(void* arg, const char* name) {
    _FcitxRime* rime = recordOf(arg);
    if (!rime) return IRV_TO_PROCESS;
    FcitxUIStatus* status = FcitxUIGetStatusByName(rime->owner, name);
    if (!status || !status->visible) return IRV_TO_PROCESS;
    FcitxUIUpdateStatus(rime->owner, name);
    return IRV_DO_NOTHING;
}

}  // namespace

// Describes one hotkey through member pointers, so syncRow, changeCtrlAlt2CtrlShift and
// UnRegistHotKey handle all five alike.
struct CIMEHotKeyMgr::HotkeyRow {
    bool (KestimeCfg::*enabled)() const;
    std::string (KestimeCfg::*text)() const;
    int (KestimeCfg::*setText)(std::string);
    FcitxHotkey* slot;
    const char* name;
    INPUT_RETURN_VALUE (*handler)(void*);
    std::string CIMEHotKeyMgr::*remembered;
};

// The setters share the getters' names, so this cast picks the overload that takes a string.
typedef int (KestimeCfg::*TextSetter)(std::string);

// The table is built on the first call; count receives 5.
const CIMEHotKeyMgr::HotkeyRow* CIMEHotKeyMgr::rows(size_t* count) {
    static const HotkeyRow table[] = {
        {&KestimeCfg::speech_shortcut_enable, &KestimeCfg::speech_shortcut_value,
         static_cast<TextSetter>(&KestimeCfg::speech_shortcut_value), voiceHotkey, "kestime_voice",
         ToggleFcitxRimeVoiceHotkey, &CIMEHotKeyMgr::speech_shortcut_value_},
        {&KestimeCfg::input_engine_enable, &KestimeCfg::input_engine_value,
         static_cast<TextSetter>(&KestimeCfg::input_engine_value), inputEngineHotkey, "kestime_input_engine",
         ToggleFcitxRimeInputEngineHotkey, &CIMEHotKeyMgr::input_engine_value_},
        {&KestimeCfg::chinese_english_punctuation_enable, &KestimeCfg::chinese_english_punctuation_value,
         static_cast<TextSetter>(&KestimeCfg::chinese_english_punctuation_value), chinese_english_punctuation,
         "kestime_chinese_english_punctuation", ToggleFcitxRimeChineseEnglishPunctuationHotkey,
         &CIMEHotKeyMgr::chinese_english_punctuation_value_},
        {&KestimeCfg::simplified_traditional_enable, &KestimeCfg::simplified_traditional_value,
         static_cast<TextSetter>(&KestimeCfg::simplified_traditional_value), simplified_traditional,
         "kestime_simplified_traditional", ToggleFcitxRimeSimplifiedTraditionalHotkey,
         &CIMEHotKeyMgr::simplified_traditional_value_},
        {&KestimeCfg::full_half_angle_enable, &KestimeCfg::full_half_angle_value,
         static_cast<TextSetter>(&KestimeCfg::full_half_angle_value), full_half_angle, "kestime_full_half",
         ToggleFcitxRimeFullHalfAngleHotkey, &CIMEHotKeyMgr::full_half_angle_value_},
    };
    *count = sizeof(table) / sizeof(table[0]);
    return table;
}

CIMEHotKeyMgr::CIMEHotKeyMgr(_FcitxRime* record) : kestime_(record) {}

// Ctrl+Alt texts are rewritten first, so syncRow reads the rewritten text and isHotKeyOK accepts
// it.
int CIMEHotKeyMgr::RegistHotKey() {
    DONGLELOG_FUNC_TRACE("CIMEHotKeyMgr::RegistHotKey");
    changeCtrlAlt2CtrlShift();
    size_t count = 0;
    const HotkeyRow* table = rows(&count);
    for (size_t i = 0; i < count; ++i) syncRow(table[i]);
    return 0;
}

int CIMEHotKeyMgr::UpdateHotKey() {
    DONGLELOG_FUNC_TRACE("CIMEHotKeyMgr::UpdateHotKey");
    changeCtrlAlt2CtrlShift();
    size_t count = 0;
    const HotkeyRow* table = rows(&count);
    for (size_t i = 0; i < count; ++i) syncRow(table[i]);
    return 0;
}

// The filters stay registered, so only the slots' keys are emptied. Clearing the remembered texts
// makes the next sync register each enabled text again. Clearing the holder makes every handler
// return IRV_TO_PROCESS.
int CIMEHotKeyMgr::UnRegistHotKey() {
    DONGLELOG_FUNC_TRACE("CIMEHotKeyMgr::UnRegistHotKey");
    size_t count = 0;
    const HotkeyRow* table = rows(&count);
    for (size_t i = 0; i < count; ++i) {
        emptySlot(table[i].slot);
        this->*(table[i].remembered) = "";
    }
    hotkeyRecord = nullptr;
    return 0;
}

void CIMEHotKeyMgr::syncRow(const HotkeyRow& row) {
    const std::string text = (cfg().*(row.text))();
    std::string& remembered = this->*(row.remembered);
    // An unchanged text skips parsing. A text that fails to parse leaves remembered as it was, so
    // it is tried again on each sync. A disabled or non-Ctrl+Shift text empties the slot and is
    // forgotten, so enabling it again registers it anew.
    if ((cfg().*(row.enabled))() && isHotKeyOK(text)) {
        if (text != remembered && doRegiest(row.slot, text, row.name, row.handler)) remembered = text;
        return;
    }
    emptySlot(row.slot);
    remembered.clear();
}

// For example, "Ctrl+Alt+V" is stored back as "Ctrl+Shift+V". A failed save is logged, a retry is
// armed when a record exists, and the loop goes on with the other rows.
void CIMEHotKeyMgr::changeCtrlAlt2CtrlShift() {
    size_t count = 0;
    const HotkeyRow* table = rows(&count);
    for (size_t i = 0; i < count; ++i) {
        std::string changed = (cfg().*(table[i].text))();
        if (!hotkeytext::ctrlAltToCtrlShift(changed)) continue;
        const int rc = (cfg().*(table[i].setText))(changed);
        // 0 means the setter saved the text.
        if (rc == 0) continue;
        DONGLELOG_ERROR("CIMEHotKeyMgr::changeCtrlAlt2CtrlShift | save ret:%d", rc);
        // The rewritten text stands and is saved again until it lands.
        if (kestime_) modsettings::SaveRetry::instance().arm(kestime_->owner);
    }
}

bool CIMEHotKeyMgr::doRegiest(FcitxHotkey* slot, std::string text, const char* name,
                              INPUT_RETURN_VALUE (*handler)(void*)) {
    FcitxKeySym sym = FcitxKey_None;
    unsigned state = 0;
    if (!HotkeyParseKey(text.c_str(), &sym, &state)) {
        DONGLELOG_WARN("CIMEHotKeyMgr::doRegiest | %s[%s] paser err, not regist", name, text.c_str());
        return false;
    }
    DONGLELOG_INFO("CIMEHotKeyMgr::doRegiest | %s[%s] paser ok, regist", name, text.c_str());
    // Only entry 0 is filled; the previous description is freed before the trimmed copy of name
    // replaces it.
    free(slot[0].desc);
    slot[0].desc = fcitx_utils_trim(name);
    slot[0].sym = sym;
    slot[0].state = state;
    SlotState* s = stateOf(slot);
    // The holder points at this manager's record after each successful parse, so filters
    // registered earlier act on it too.
    hotkeyRecord = kestime_;
    // A filter is registered at most once per slot, and only when there is a record whose owner
    // instance can take it.
    if (s && !s->filterRegistered && kestime_) {
        FcitxHotkeyHook hook;
        hook.hotkey = slot;
        hook.hotkeyhandle = handler;
        hook.arg = &hotkeyRecord;
        FcitxInstanceRegisterHotkeyFilter(kestime_->owner, hook);
        s->filterRegistered = true;
    }
    return true;
}

std::string CIMEHotKeyMgr::decodeQtEscapes(const std::string& text) {
    return hotkeytext::decodeQtEscapes(text);
}

// Parses into an unsigned first and casts it afterwards; the outputs stay untouched when parsing
// returns false.
bool CIMEHotKeyMgr::HotkeyParseKey(const char* text, FcitxKeySym* sym, unsigned* state) {
    unsigned key = 0;
    if (!hotkeytext::parseKey(text, &key, state)) return false;
    *sym = static_cast<FcitxKeySym>(key);
    return true;
}

bool CIMEHotKeyMgr::isHotKeyOK(std::string text) { return hotkeytext::isCtrlShift(text); }

// The dictation status string is set before the toggle only when dictation is not already working.
INPUT_RETURN_VALUE ToggleFcitxRimeVoiceHotkey(void* arg) {
    DONGLELOG_FUNC_TRACE("ToggleFcitxRimeVoiceHotkey");
    _FcitxRime* rime = recordOf(arg);
    if (!rime) return IRV_TO_PROCESS;
    if (!iatWapper->isWorking())
        FcitxUISetStatusString(rime->owner, "kestime-voice", "voiceshow", "voiceshow");
    FcitxRimeToggleVoice(rime);
    return IRV_DO_NOTHING;
}

INPUT_RETURN_VALUE ToggleFcitxRimeInputEngineHotkey(void* arg) {
    DONGLELOG_FUNC_TRACE("ToggleFcitxRimeInputEngineHotkey");
    _FcitxRime* rime = recordOf(arg);
    if (!rime) return IRV_TO_PROCESS;
    FcitxRimeToggleWuPin(rime);
    return IRV_DO_NOTHING;
}

INPUT_RETURN_VALUE ToggleFcitxRimeChineseEnglishPunctuationHotkey(void* arg) {
    return toggleFcitxStatus(arg, "punc");
}

INPUT_RETURN_VALUE ToggleFcitxRimeSimplifiedTraditionalHotkey(void* arg) {
    return toggleFcitxStatus(arg, "chttrans");
}

INPUT_RETURN_VALUE ToggleFcitxRimeFullHalfAngleHotkey(void* arg) {
    return toggleFcitxStatus(arg, "fullwidth");
}
