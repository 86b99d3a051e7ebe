// Turning the key session's context into fcitx's preedit, client preedit and
// candidate list.
#include <fcitx/candidate.h>
#include <fcitx/instance.h>
#include <fcitx/ui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "input_callbacks.h"
#include "kestime_cfg.h"

namespace {

const int kPageSize = 10;
const char kDigits[] = "1234567890";

// Byte offsets from the session, kept inside the text they index.
size_t clampTo(int offset, size_t length) {
    // Negative offsets become 0 and ones past the end become `length`: with length 6, -1 gives 0
    // and 9 gives 6, so substr never starts beyond the string.
    if (offset < 0) return 0;
    return static_cast<size_t>(offset) > length ? length : static_cast<size_t>(offset);
}

void addMessage(FcitxMessages* messages, int type, const std::string& text) {
    if (!text.empty())
        FcitxMessagesAddMessageAtLast(messages, static_cast<FcitxMessageType>(type), "%s", text.c_str());
}

void fillPreedit(FcitxInputState* input, const rime_context_t& ctx) {
    const std::string preedit = ctx.composition.preedit ? ctx.composition.preedit : "";
    const std::string preview = ctx.commit_text_preview;
    FcitxInputStateSetShowCursor(input, true);
    FcitxInputStateSetCursorPos(input, static_cast<int>(clampTo(ctx.composition.cursor_pos, preedit.size())));
    // The client's cursor sits after the whole preview, counted in bytes.
    FcitxInputStateSetClientCursorPos(input, static_cast<int>(preview.size()));
    FcitxMessages* pre = FcitxInputStateGetPreedit(input);
    FcitxMessages* client = FcitxInputStateGetClientPreedit(input);
    const size_t selStart = clampTo(ctx.composition.sel_start, preedit.size());
    // Kept no smaller than selStart, so the highlighted length selEnd - selStart cannot wrap
    // around.
    const size_t selEnd = std::max(selStart, clampTo(ctx.composition.sel_end, preedit.size()));
    // The preedit splits into three runs: before the selection, the selection highlighted, and the
    // rest. Example: "ni hao" with sel_start 3 and sel_end 6 gives "ni ", then a highlighted
    // "hao", and no third run. The session's offsets are also applied to the preview, clamped to
    // its own length.
    if (selStart > 0) {
        addMessage(pre, MSG_OTHER, preedit.substr(0, selStart));
        addMessage(client, MSG_INPUT, preview.substr(0, clampTo(ctx.composition.sel_start, preview.size())));
    }
    if (selStart < selEnd) {
        addMessage(pre, MSG_HIGHLIGHT | MSG_CODE, preedit.substr(selStart, selEnd - selStart));
        // The client side has two runs only: everything from sel_start to the preview's end is
        // highlighted.
        addMessage(client, MSG_HIGHLIGHT, preview.substr(clampTo(ctx.composition.sel_start, preview.size())));
    }
    if (selEnd < preedit.size()) addMessage(pre, MSG_CODE, preedit.substr(selEnd));
}

// Returns the candidates' log text when `logged`, else nothing.
std::string fillCandidates(_FcitxRime* rime, FcitxInputState* input, const rime_context_t& ctx, bool logged) {
    const RimeMenu& menu = ctx.menu;
    FcitxCandidateWordList* list = FcitxInputStateGetCandidateList(input);
    FcitxCandidateWordSetPageSize(list, kPageSize);
    const size_t selectLen = menu.select_keys ? strlen(menu.select_keys) : 0;
    // Eleven zeroed bytes keep the choose string terminated when fewer than ten candidates fill
    // it.
    char keys[kPageSize + 1] = {0};
    std::string logText;
    for (int i = 0; i < menu.num_candidates; ++i) {
        const RimeCandidate& cand = menu.candidates[i];
        FcitxCandidateWord word;
        memset(&word, 0, sizeof(word));
        word.strWord = strdup(cand.text ? cand.text : "");
        word.strExtra = cand.comment ? strdup(cand.comment) : nullptr;
        word.callback = FcitxRimeGetCandWord;
        // Only the session's highlighted candidate is drawn with the cursor style.
        word.wordType = i == menu.highlighted_candidate_index ? MSG_CANDIATE_CURSOR : MSG_OTHER;
        word.extraType = MSG_CODE;
        word.owner = rime;
        int* position = static_cast<int*>(malloc(sizeof(int)));  // fcitx frees it with free()
        *position = i;
        word.priv = position;
        // The first ten candidates take the session's select key at the same index, else a digit:
        // with select keys "asdf", ten candidates get "asdf567890".
        if (i < kPageSize) keys[i] = static_cast<size_t>(i) < selectLen ? menu.select_keys[i] : kDigits[i];
        if (logged) logText += toString(word);
        FcitxCandidateWordAppend(list, &word);
    }
    FcitxCandidateWordSetChoose(list, keys);
    // Paging goes back to the session through FcitxRimePaging: a previous page exists when page_no
    // is not 0, and a next one while is_last_page is 0.
    FcitxCandidateWordSetOverridePaging(list, menu.page_no != 0, menu.is_last_page == 0, FcitxRimePaging,
                                        rime, nullptr);
    return logText;
}

}  // namespace

std::string toString(FcitxCandidateWord& word) {
    char buf[1024];
    // Output longer than the 1023 characters the buffer holds is cut off by snprintf.
    snprintf(buf, sizeof(buf),
             "{strWord:%s, strExtra:%s, callback:%p, wordType:%d, extraType:%d, owner:%p, priv:%p}",
             word.strWord ? loggableText(word.strWord).c_str() : "",
             word.strExtra ? loggableText(word.strExtra).c_str() : "", reinterpret_cast<void*>(word.callback),
             static_cast<int>(word.wordType), static_cast<int>(word.extraType), word.owner, word.priv);
    return buf;
}

INPUT_RETURN_VALUE FcitxRimeGetCandWords(void* arg) {
    _FcitxRime* rime = static_cast<_FcitxRime*>(arg);
    FcitxInstanceCleanInputWindow(rime->owner);
    rime_context_t ctx;
    // Zeroed first, so fields the session leaves unset read as null and 0, which the checks below
    // rely on.
    memset(&ctx, 0, sizeof(ctx));
    rime->sess.GetContext(&ctx);
    // With no preview nothing is filled, and the window cleared above is shown empty.
    if (!ctx.commit_text_preview) return IRV_DISPLAY_CANDWORDS;
    FcitxInputState* input = FcitxInstanceGetInputState(rime->owner);
    fillPreedit(input, ctx);
    const bool logged = DONGLELOG_ENABLED(lgl_info);
    std::string cands;
    // The candidates' log text is gathered while the list is filled, so logging needs no second
    // pass over the menu.
    if (ctx.menu.num_candidates > 0) cands = fillCandidates(rime, input, ctx, logged);
    if (!logged) return IRV_DISPLAY_CANDWORDS;
    std::string line = "FcitxRimeGetCandWords | CursorPos:" + std::to_string(ctx.composition.cursor_pos);
    if (ctx.menu.num_candidates > 0) {
        line += ", cands:[" + cands + "], hasPrev:" + std::to_string(ctx.menu.page_no != 0 ? 1 : 0) +
                ", hasNext:" + std::to_string(ctx.menu.is_last_page == 0 ? 1 : 0);
    }
    DONGLELOG_INFO("%s", line.c_str());
    return IRV_DISPLAY_CANDWORDS;
}
