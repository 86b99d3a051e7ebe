// Choosing a candidate: a partial choice that covers the start of the input,
// or a complete one that is committed, learned and ends the input.
#include <cstring>

#include "dongle_log.h"
#include "orr_session.h"
#include "session_settings.h"

using namespace session_settings;

namespace {

// Characters, not bytes, of a UTF-8 text.
size_t charCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// The full-width texts of the bracket keys on an empty input.
const char* bracketText(OrrKeySym sym) {
    if (sym == '[') return "【";
    if (sym == ']') return "】";
    if (sym == '`') return "·";
    return nullptr;
}

}  // namespace

bool OrrSession::GetCommit(Engine* e, OrrKeySym sym, std::string& text) {
    if (isWubi()) {
        // A unique four-key code commits itself: read its page first.
        rime_context_t context;
        memset(&context, 0, sizeof(context));
        GetContext(&context);
    }
    size_t pos = 0;
    if (sym == ' ') {
        pos = static_cast<size_t>(candIndex_);
    } else if ((sym >= '1' && sym <= '9') || (sym >= ORR_KEY_KP_1 && sym <= ORR_KEY_KP_9)) {
        const bool three = sym == '3' || sym == ORR_KEY_KP_1 + 2;
        if (three && keys_ == "u" && isFullPinyin()) {
            ProcessKey(e, '\'');  // "u'" enters stroke mode
            return false;
        }
        pos = sym <= '9' ? sym - '1' : sym - ORR_KEY_KP_1;
    } else if (const char* bracket = bracketText(sym)) {
        text = bracket;
        return true;
    }
    if (pos >= candVec_.size() || !inst_) {
        DONGLELOG_ERROR("OrrSession::GetCommit | index   ret:%d", static_cast<int>(pos));
        return false;
    }
    const resultInfo chosen = candVec_[pos];
    int rc = inst_->Control(CTRL_SET_RESERVED_STATE, chosen.index);
    if (rc != 0) {
        DONGLELOG_ERROR("OrrSession::GetCommit | Control CTRL_SET_RESERVED_STATE   ret:%d,", rc);
        return false;
    }
    rc = inst_->Control(CTRL_CHOOSE_WORD, chosen.index);
    if (rc != 0) {
        DONGLELOG_ERROR("OrrSession::GetCommit | Control CTRL_CHOOSE_WORD   ret:%d,", rc);
        return false;
    }
    ResetVariables();
    std::string words, pinyin;
    std::u16string code;
    for (const resultInfo& w : sWords_) {
        words += w.word;
        pinyin += w.pinyin;
        code += w.incode;
    }
    words += chosen.word;
    pinyin += chosen.pinyin;
    code += chosen.incode;
    ToLowerString(pinyin);
    const bool complete = isWubi() || isStroke_ || charCount(pinyin) == keys_.size();
    if (!complete) {
        sWords_.push_back(chosen);
        return false;
    }
    text = words;
    lastContent_ = chosen.word;
    // The reset's look at the user's files comes first: a dictionary another
    // program put in place is read before this word is learned and saved.
    Reset(e, false);
    if (e) e->CommitUserWord(code, chosen.contextType);
    return true;
}
