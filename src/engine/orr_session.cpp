// The key session's life (configuring and dropping its engine instance,
// resets) and the rules that sort each key.
#include "orr_session.h"

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "session_settings.h"

using namespace session_settings;

namespace {

struct MethodRow {
    int value;
    const char* error;
};

// The four rows are told apart by address in configureInst, so each must stay its own object; a
// copied row would never match kDoublePinyin.
const MethodRow kWubi = {0x10104, "OrrSession::Init | SetParam PARAM_METHOD:WB_26   ret:%d"};
const MethodRow kStroke = {2, "OrrSession::Init | SetParam PARAM_METHOD:U_STROKE   ret:%d"};
const MethodRow kPinyin = {0x30109, "OrrSession::Init | SetParam PARAM_METHOD:PY_26   ret:%d"};
const MethodRow kDoublePinyin = {0x30118, "OrrSession::Init | SetParam PARAM_METHOD:DP_26   ret:%d"};

// Only 1 to 9 count, on the main row or the keypad; '0' is not a digit here, so with input present
// it falls through processEditKey and is swallowed.
bool isDigitKey(OrrKeySym sym) {
    return (sym >= '1' && sym <= '9') || (sym >= ORR_KEY_KP_1 && sym <= ORR_KEY_KP_9);
}

}  // namespace

// Returns true at once while an instance exists. Otherwise it creates one, configures it, starts
// processing, hands over the last committed word as preceding text, and reads the page size and
// page keys. A failed start leaves inst_ set, so later calls return true until Destroy drops it.
bool OrrSession::Init(Engine* e) {
    if (inst_) return true;
    DONGLELOG_INFO("OrrSession::Init | NewEngineInst before");
    // A null engine yields no instance; Init then fails with nothing else changed.
    inst_ = e ? e->NewEngineInst() : nullptr;
    if (!inst_) {
        DONGLELOG_ERROR("OrrSession::Init | NewEngineInst error");
        return false;
    }
    DONGLELOG_INFO("OrrSession::Init | NewEngineInst end");
    // A refused option (say a double-pinyin plan the engine does not know) is
    // reported, but the rest of the set-up still runs: the instance stays with
    // the session, and without a page size and a started engine nothing could
    // be typed until the next reset.
    const bool configured = configureInst(e);
    int rc = inst_->Control(CTRL_START_PROCESSING, 0);
    if (rc != 0) {
        DONGLELOG_ERROR("OrrSession::Init | Control   ret:%d,", rc);
        return false;
    }
    // lastContent_ is set only by GetCommit and cleared by Reset(e, true), so a new instance after
    // an outside reset starts with no preceding text.
    if (!lastContent_.empty()) {
        rc = inst_->Control(lastContent_);
        DONGLELOG_DEBUG("OrrSession::Init | Set content, ret: %d", rc);
    }
    candNum_ = candidatesPerPage();
    pageBtnCtl_ = pageTurningBits();
    // A fresh instance must not inherit keys or paging from before, including after the switch
    // into stroke mode.
    keys_.clear();
    ResetVariables();
    return configured;
}

// The input method and its options from the settings; false when the engine
// refuses one (the instance stays, so the next Init does not retry).
bool OrrSession::configureInst(Engine* e) {
    const KestimeCfg& cfg = KestimeCfg::instance();
    // Checked in order: wubi, then stroke, then phonetic habit 1 for full pinyin, and any other
    // habit value means double pinyin. For example, isStroke_ true outside wubi selects kStroke.
    const MethodRow& row = isWubi()                    ? kWubi
                           : isStroke_                 ? kStroke
                           : cfg.phonetic_habit() == 1 ? kPinyin
                                                       : kDoublePinyin;
    int rc = e->SetParam(inst_, "par_param_method", row.value);
    if (rc != 0) {
        DONGLELOG_ERROR(row.error, rc);
        return false;
    }
    // The sub-method plan is sent only for double pinyin; comparing addresses identifies the
    // chosen row.
    if (&row == &kDoublePinyin) {
        const int plan = cfg.double_phonetic_plan();
        rc = e->SetParam(inst_, "par_param_submethod", plan);
        if (rc != 0) {
            DONGLELOG_ERROR("OrrSession::Init | SetParam PARAM_SUB_METHOD:%d   ret:%d", plan, rc);
            return false;
        }
    }
    if (!isWubi()) {
        const int mask = convertFuzzypy(cfg.fuzzy_syllables());
        // A mask of 0 (no fuzzy syllables set) sends nothing and counts as success.
        rc = mask != 0 ? e->SetParam(inst_, "ipt_param_fuzzypy", mask) : 0;
        if (rc != 0) {
            DONGLELOG_ERROR("OrrSession::Init | SetParam PARAM_FUZZYPY:%d   ret:%d", mask, rc);
            return false;
        }
    }
    return true;
}

// Order matters: the rendered context is freed and paging zeroed first, then processing stops
// before the engine deletes the instance. Without an engine the instance is deleted directly,
// after -1 is logged. Partial choices and the shown page go too, so none survive into the next
// input.
void OrrSession::Destroy(Engine* e) {
    FreeContext();
    ResetVariables();
    if (inst_) {
        inst_->Control(CTRL_STOP_PROCESSING, 0);
        const int rc = e ? e->DeleteEngineInst(inst_) : -1;
        if (rc != 0) DONGLELOG_ERROR("OrrSession::Destroy | DeleteEngineInst   ret:%d", rc);
        if (!e) delete inst_;
        inst_ = nullptr;
    }
    sWords_.clear();
    candVec_.clear();
}

// Reset creates no instance; the next key that needs one makes it through ensureInst. isStroke_ is
// cleared after Destroy, so the next Init configures the normal method.
bool OrrSession::Reset(Engine* e, bool outside) {
    if (outside) lastContent_.clear();
    Destroy(e);
    CheckResource(e);
    isStroke_ = false;
    keys_.clear();
    ResetVariables();
    return true;
}

void OrrSession::CheckResource(Engine* e) {
    if (!e) return;
    const Engine::UserFilesChecked rc = e->CheckUserFiles();
    // A file that keeps failing is checked at every focus change: its failure
    // is logged when it begins or changes, not at each of them.
    if (rc.userdict != 0 && rc.userdict != userdictChecked_)
        DONGLELOG_ERROR("OrrSession::CheckResource | CheckUserdictResource   ret:%d", rc.userdict);
    // Only a change is logged. For example, userdict failing with 5 twice logs once; a later 0 is
    // stored, so a new 5 logs again.
    if (rc.usercustom != 0 && rc.usercustom != usercustomChecked_)
        DONGLELOG_ERROR("OrrSession::CheckResource | CheckUsercustomResource   ret:%d", rc.usercustom);
    userdictChecked_ = rc.userdict;
    usercustomChecked_ = rc.usercustom;
}

void OrrSession::ResetVariables() {
    pageNo_ = 0;
    candIndex_ = 0;
    isLastPage_ = false;
    leftOffset_ = 0;
}

bool OrrSession::ensureInst(Engine* e) {
    if (inst_) return true;
    const bool ok = Init(e);
    DONGLELOG_INFO("ProcessKey | Init     ret:%d", ok ? 1 : 0);
    // Success means an instance exists, not that Init's configuration was accepted: a refused
    // option still lets typing go on.
    return inst_ != nullptr;
}

ProcessKeyResult OrrSession::ProcessKey(Engine* e, OrrKeySym sym) {
    // In wubi, z and Z are reported as taken without touching the input.
    if (isWubi() && (sym == 'Z' || sym == 'z')) return ORR_DISPLAY_CANDWORDS;
    if (isDoublePinyin()) {
        // ";" is the separator key of double pinyin; the apostrophe key itself does nothing.
        if (sym == '\'') return keys_.empty() ? ORR_TO_PROCESS : ORR_DISPLAY_CANDWORDS;
        // The translated ';' is then handled like a typed separator, but only when input exists;
        // on empty input it reaches the application.
        if (sym == ';') sym = '\'';
    }
    // Capitals never start an input: on empty input they belong to the application, otherwise they
    // are added to it.
    if (sym >= 'A' && sym <= 'Z') {
        if (keys_.empty()) return ORR_TO_PROCESS;
        if (!ensureInst(e)) return ORR_TO_PROCESS;
        BtnAToZ(static_cast<char>(sym));
        return ORR_DISPLAY_CANDWORDS;
    }
    if ((sym >= 'a' && sym <= 'z') || (sym == '\'' && !keys_.empty())) return processLetter(e, sym);
    if (keys_.empty()) {
        // On an empty stroke input, any key that is not a letter leaves stroke mode and is
        // swallowed.
        if (isStroke_) {
            Reset(e, false);
            return ORR_DISPLAY_CANDWORDS;
        }
        // These keys on an empty input ask for a commit; GetCommit turns them into their
        // full-width texts.
        if (sym == '[' || sym == ']' || sym == '`') return ORR_COMMIT_RESULT;
        return ORR_TO_PROCESS;
    }
    if (!ensureInst(e)) return ORR_TO_PROCESS;
    return processEditKey(e, sym);
}

ProcessKeyResult OrrSession::processLetter(Engine* e, OrrKeySym sym) {
    if (!ensureInst(e)) return ORR_TO_PROCESS;
    BtnAToZ(static_cast<char>(sym));
    // With the wubi option on, a fourth key that leaves exactly one candidate asks for its commit
    // at once.
    if (isWubi() && KestimeCfg::instance().five_stroke_habit_decklink() != 0 && keys_.size() == 4) {
        int count = 0;
        if (inst_->GetAllCount(count) == 0 && count == 1) return ORR_COMMIT_RESULT;
    }
    // Typing "u'" restarts the instance in stroke mode; the Init call clears keys_, so the stroke
    // input starts empty.
    if (keys_ == "u'") {
        Destroy(e);
        isStroke_ = true;
        Init(e);
    }
    return ORR_DISPLAY_CANDWORDS;
}

ProcessKeyResult OrrSession::processEditKey(Engine* e, OrrKeySym sym) {
    if (sym == ' ' || isDigitKey(sym)) return ORR_COMMIT_RESULT;
    // pageBtnCtl_ bits enable the page-key pairs. For example, with 5 the ",." and "[]" pairs turn
    // pages, while "-" and "=" match nothing and are simply swallowed.
    if (sym == ORR_KEY_PAGE_UP || (sym == ',' && (pageBtnCtl_ & 4)) || (sym == '-' && (pageBtnCtl_ & 2)) ||
        (sym == '[' && (pageBtnCtl_ & 1))) {
        BtnPageUpOrDown(true);
    } else if (sym == ORR_KEY_PAGE_DOWN || (sym == '.' && (pageBtnCtl_ & 4)) ||
               (sym == '=' && (pageBtnCtl_ & 2)) || (sym == ']' && (pageBtnCtl_ & 1))) {
        BtnPageUpOrDown(false);
    } else if (sym == ORR_KEY_UP || sym == ORR_KEY_DOWN) {
        BtnUpOrDown(sym == ORR_KEY_UP);
    } else if (sym == ORR_KEY_LEFT || sym == ORR_KEY_RIGHT) {
        BtnLeftOrRight(sym == ORR_KEY_LEFT);
    } else if (sym == ORR_KEY_BACKSPACE || sym == ORR_KEY_DELETE) {
        if (sym == ORR_KEY_BACKSPACE)
            BtnBackSpace();
        else
            BtnDelete();
        // Deleting the last key ends the input through a reset, so the session does not linger
        // with an empty input.
        if (keys_.empty()) Reset(e, false);
    } else if (sym == ORR_KEY_ESCAPE) {
        Reset(e, false);
    }
    // Every other key, matched or not, is taken while input exists, so it never reaches the
    // application mid-input.
    return ORR_DISPLAY_CANDWORDS;
}
