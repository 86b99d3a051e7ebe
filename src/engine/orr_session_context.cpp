// Rendering the session for fcitx: one page of candidates, the preedit (the
// chosen words, then the input written out with syllable separators), the
// cursor's byte position in it and the commit preview.
//
// While the display code is built, '"' marks a separator the user typed and
// '\'' one added for display; the typed ones are shown as ';' in double pinyin.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dongle_log.h"
#include "kestime_cfg.h"
#include "orr_session.h"
#include "session_settings.h"

using namespace session_settings;

namespace {

// A marker distinct from the apostrophe lets separators the user typed survive displayCode until
// finishPreedit renders them.
const char kTypedSeparator = '"';
// Replaces the third candidate for "u" in full pinyin, because GetCommit turns the digit 3 on that
// input into the stroke-mode switch.
const char kStrokeHint[] = "笔画模式";
// Shown for an empty stroke input; the caller copies and frees nothing.
char kStrokePrefix[] = "u'";

// The copy keeps the terminator and is released with free by freeCandidates or FreeContext; null
// on allocation failure.
char* dupText(const std::string& text) {
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The menu is left empty and null, so a second call on the same menu frees nothing twice.
void freeCandidates(RimeMenu& menu) {
    if (menu.candidates) {
        for (int i = 0; i < menu.num_candidates; ++i) free(menu.candidates[i].text);
        free(menu.candidates);
    }
    menu.candidates = nullptr;
    menu.num_candidates = 0;
}

// The failure ending: the record shows nothing.
bool showNothing(rime_context_t* context) {
    // Candidates readPage allocated before it failed are released before the menu is zeroed.
    freeCandidates(context->menu);
    memset(&context->composition, 0, sizeof(context->composition));
    memset(&context->menu, 0, sizeof(context->menu));
    context->commit_text_preview = nullptr;
    return true;
}

}  // namespace

// Reads indices pageNo_*candNum_ up to the page end or count. For example, candNum_ 5, pageNo_ 2
// and count 12 read 10 and 11 and mark the last page. candVec_ mirrors the page for GetCommit.
bool OrrSession::readPage(rime_context_t* context, int count) {
    RimeMenu& menu = context->menu;
    menu.candidates = static_cast<RimeCandidate*>(
        calloc(static_cast<size_t>(candNum_ > 0 ? candNum_ : 1), sizeof(RimeCandidate)));
    menu.num_candidates = 0;
    candVec_.clear();
    if (!menu.candidates) return false;
    const KestimeCfg& cfg = KestimeCfg::instance();
    const int end = (pageNo_ + 1) * candNum_;
    int i = pageNo_ * candNum_;
    for (; i < end && i < count; ++i) {
        resultInfo r;
        WordNode node{};
        const int rc = inst_->GetResult(i, r.word, r.pinyin, r.incode, node);
        // The partly filled menu is left for showNothing to free.
        if (rc != 0) {
            DONGLELOG_ERROR("GetContext | GetResult   ret:%d, index: %d", rc, i);
            return false;
        }
        if (i == 2 && keys_ == "u" && isFullPinyin()) r.word = kStrokeHint;
        r.contextType = node.context;
        r.index = i;
        menu.candidates[menu.num_candidates++].text = dupText(r.word);
        candVec_.push_back(r);
        if (cfg.print_decoding_log()) {
            DONGLELOG_DEBUG(
                "Pinyin: %s, index: %d, result: %s, decodePY: %s, wordContext:  0x%x, wordLocation: 0x%x, "
                "wordFlags: 0x%x",
                keys_.c_str(), i, r.word.c_str(), r.pinyin.c_str(), node.context, node.location,
                node.flaginfo);
        }
    }
    menu.page_size = menu.num_candidates;
    menu.page_no = pageNo_;
    menu.select_keys = nullptr;
    menu.highlighted_candidate_index = candIndex_;
    const bool last = i >= count;
    menu.is_last_page = last ? 1 : 0;
    // isLastPage_ is only ever set here; ResetVariables clears it.
    if (last) isLastPage_ = true;
    return true;
}

std::string OrrSession::displayCode(const std::string& chosenPinyin) const {
    if (isWubi()) return keys_;
    // The first candidate's pinyin is read against the keys after the chosen words' pinyin, byte
    // for byte. A capital starts a syllable and gets a shown separator. For example, "XiAn"
    // becomes "xi'an".
    const std::string pinyin = candVec_.empty() ? std::string() : candVec_[0].pinyin;
    const size_t y = chosenPinyin.size();
    std::string d;
    for (size_t j = 0; j < pinyin.size(); ++j) {
        const unsigned char ch = static_cast<unsigned char>(pinyin[j]);
        // An engine apostrophe at an offset where the user also typed one becomes the typed
        // marker, and the letter after it is lowercased and consumed.
        if (ch == '\'' && y + j < keys_.size() && keys_[y + j] == '\'') {
            d += kTypedSeparator;
            if (j + 1 < pinyin.size())
                d += static_cast<char>(tolower(static_cast<unsigned char>(pinyin[++j])));
        } else if (isupper(ch)) {
            if (j != 0) d += '\'';
            d += static_cast<char>(tolower(ch));
        } else {
            d += static_cast<char>(ch);
        }
    }
    // The keys the first candidate does not cover follow as typed.
    const long rest =
        static_cast<long>(keys_.size()) - static_cast<long>(y) - static_cast<long>(pinyin.size());
    // For example, keys "nihaom" and pinyin "NiHao" leave rest 1: "ni'hao" ends in a letter, so
    // the tail becomes "ni'hao'm".
    if (rest > 0) {
        const std::string tail = keys_.substr(keys_.size() - static_cast<size_t>(rest));
        if (d.empty() || d.back() == kTypedSeparator || tail[0] == '\'')
            d += tail;
        else
            d += '\'' + tail;
    }
    return d;
}

// Walks back over the display code: a separator added for display is passed
// together with the syllable before it.
int OrrSession::cursorPos(const std::string& display, int preeditLength) const {
    // For example, display "ni'hao" with leftOffset_ 3: the walk from 'a' counts 'a', 'h', the
    // separator, then 'i'. That gives 6 - 3 - 1 = 2, the cursor after "ni". Typed markers count as
    // input characters.
    if (leftOffset_ == 0) return preeditLength;
    int separators = 0;
    int others = 0;
    for (long k = static_cast<long>(display.size()) - 2; k >= 0 && others < leftOffset_; --k) {
        if (display[static_cast<size_t>(k)] == '\'')
            ++separators;
        else
            ++others;
    }
    const int pos = preeditLength - leftOffset_ - separators;
    return pos < 0 ? 0 : pos;
}

// Chosen words before from stay untouched; in stroke mode every other byte goes through
// StrokeNumberToLetter.
void OrrSession::finishPreedit(std::string& preedit, size_t from) const {
    const bool doublePinyin = isDoublePinyin();
    for (size_t i = from; i < preedit.size(); ++i) {
        if (preedit[i] == kTypedSeparator)
            preedit[i] = doublePinyin ? ';' : '\'';
        else if (isStroke_)
            preedit[i] = StrokeNumberToLetter(preedit[i]);
    }
}

bool OrrSession::GetContext(rime_context_t* context) {
    // Without an instance or record, false is returned and the record is left untouched.
    if (!inst_ || !context) return false;
    if (keys_.empty()) {
        if (!isStroke_) return false;
        // lastContext_ is not updated here, so these constant pointers never reach FreeContext's
        // free.
        context->composition.preedit = kStrokePrefix;
        context->commit_text_preview = kStrokePrefix;
        context->composition.length = context->composition.cursor_pos = context->composition.sel_end = 2;
        return true;
    }
    std::string chosen, chosenPinyin;
    for (const resultInfo& w : sWords_) {
        chosen += w.word;
        chosenPinyin += w.pinyin;
    }
    int count = 0;
    int rc = inst_->GetAllCount(count);
    if (rc != 0) {
        DONGLELOG_ERROR("GetContext | GetAllCount   ret:%d", rc);
        return showNothing(context);
    }
    // When the current page reaches the end of the list, uncommon candidates are expanded and
    // counted again. For example, candNum_ 5, pageNo_ 1 and count 10 expand.
    if ((pageNo_ + 1) * candNum_ >= count) {
        rc = inst_->Control(CTRL_EXPAND_UNCOMMON, 0);
        if (rc != 0) {
            DONGLELOG_ERROR("GetContext | Control CTRL_EXPAND_UNCOMMON   ret:%d", rc);
            return showNothing(context);
        }
        rc = inst_->GetAllCount(count);
        if (rc != 0) {
            DONGLELOG_ERROR("GetContext | GetAllCount CTRL_EXPAND_UNCOMMON   ret:%d", rc);
            return showNothing(context);
        }
    }
    if (!readPage(context, count)) return showNothing(context);
    // No candidate: nothing to preview, but the preedit still holds the keys
    // (the raw input that Shift and Return commit).
    context->commit_text_preview = candVec_.empty() ? nullptr : dupText(chosen + candVec_[0].word);
    const std::string display = displayCode(chosenPinyin);
    // Stroke mode shows the prefix and the raw keys in place of the display code.
    std::string preedit = isStroke_ ? std::string(kStrokePrefix) + keys_ : chosen + display;
    RimeComposition& comp = context->composition;
    comp.length = static_cast<int>(preedit.size());
    // Byte offsets: the selection runs from the end of the chosen words to the end.
    comp.sel_start = static_cast<int>(chosen.size());
    comp.sel_end = comp.length;
    // Computed before finishPreedit, which only swaps single bytes, so the offsets stay valid.
    comp.cursor_pos = cursorPos(display, comp.length);
    finishPreedit(preedit, chosen.size());
    comp.preedit = dupText(preedit);
    FreeContext();
    // The shallow copy shares the record's allocated texts with the caller, and the session frees
    // them later in FreeContext.
    lastContext_ = new rime_context_t(*context);
    return true;
}

std::string OrrSession::DisplayWords() {
    if (!lastContext_ || !lastContext_->composition.preedit) return std::string();
    std::string words;
    for (const char* p = lastContext_->composition.preedit; *p != '\0'; ++p) {
        // Only apostrophes are dropped; double pinyin's ';' separators remain.
        if (*p != '\'') words += *p;
    }
    return words;
}

void OrrSession::FreeContext() {
    if (!lastContext_) return;
    free(lastContext_->commit_text_preview);
    freeCandidates(lastContext_->menu);
    free(lastContext_->composition.preedit);
    delete lastContext_;
    lastContext_ = nullptr;
}
