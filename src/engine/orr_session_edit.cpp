// Editing the input (adding and erasing keys), pages, highlight and cursor.
#include <cctype>

#include "dongle_log.h"
#include "orr_session.h"

namespace {

// Index i holds the letter for stroke '1'+i, so 'p' at index 2 stands for '3'.
const char kStrokeLetters[] = "hspnzx";  // strokes 1 to 6

}  // namespace

// Scans the table; a character not in it comes back unchanged, so digits and the separator pass
// through, while 'h' becomes '1'.
char OrrSession::StrokeLetterToNumber(char c) {
    for (int i = 0; kStrokeLetters[i] != '\0'; ++i) {
        if (kStrokeLetters[i] == c) return static_cast<char>('1' + i);
    }
    return c;
}

// The reverse of StrokeLetterToNumber: '4' becomes 'n'; anything outside '1'..'6' is returned as
// is.
char OrrSession::StrokeNumberToLetter(char c) {
    if (c >= '1' && c <= '6') return kStrokeLetters[c - '1'];
    return c;
}

// Sums the keys covered by the chosen words in sWords_; 0 when nothing is chosen.
int OrrSession::chosenPinyinLength() const {
    int total = 0;
    for (const resultInfo& w : sWords_) total += static_cast<int>(w.pinyin.size());
    return total;
}

// Where the cursor sits in the engine's own input, in which each chosen word
// stands as its internal code instead of the keys it covered.
int OrrSession::editPosition() const {
    int q = static_cast<int>(keys_.size());
    const int pinyin = chosenPinyinLength();
    if (pinyin > 0) {
        int codes = 0;
        for (const resultInfo& w : sWords_) codes += static_cast<int>(w.incode.size());
        // Each chosen word swaps its keys for its code: with "nihaoma" typed (7 keys) and a choice
        // covering 5 keys whose incode holds 2 characters, q = 7 + 2 - 5 = 4.
        q += codes - pinyin;
    }
    // leftOffset_ counts keys to the right of the cursor, so subtracting it turns the end position
    // into the cursor's.
    return q - leftOffset_;
}

void OrrSession::BtnAToZ(char key) {
    char c = static_cast<char>(tolower(static_cast<unsigned char>(key)));
    // In stroke mode keys_ and the engine see the digit, never the letter.
    if (isStroke_) c = StrokeLetterToNumber(c);
    if (keys_.size() < static_cast<size_t>(MAX_KEYS_SIZE)) {
        // p is the cursor index from the left: "nihao" with leftOffset_ 2 gives p = 3, between 'h'
        // and 'a'.
        const size_t p = keys_.size() - static_cast<size_t>(leftOffset_);
        // A separator is dropped at the very start, or next to another separator on either side,
        // so keys_ never holds two in a row.
        if (c == '\'' && (p == 0 || keys_[p - 1] == '\'' || (p < keys_.size() && keys_[p] == '\''))) return;
        // At the end the key is appended; inside the input the engine is told where, in its own
        // positions. keys_ only changes once the engine accepts, so the two stay in step.
        const int rc = leftOffset_ == 0 ? inst_->ProcessKey(c, KP_KEY, 0)
                                        : inst_->ProcessKey(c, KP_EDIT, editPosition());
        if (rc != 0) {
            DONGLELOG_ERROR("OrrSession::BtnAToZ | ProcessKeys     ret:%d", rc);
            return;
        }
        keys_.insert(p, 1, c);
    }
    // Keeping the offset across the reset leaves the cursor just after the inserted key; a key
    // dropped for length still resets the rest.
    const int keep = leftOffset_;
    ResetVariables();
    leftOffset_ = keep;
}

void OrrSession::BtnBackSpace() {
    const int keep = leftOffset_;
    ResetVariables();
    // On empty input the return comes before the restore, so the offset stays as ResetVariables
    // left it.
    if (keys_.empty()) return;
    leftOffset_ = keep;
    // Backspace first undoes a choice: the engine goes back to its reserved state and gets a
    // backspace (8); keys_ itself is untouched.
    if (!sWords_.empty()) {
        // Undo the last partial choice; the keys it covered stay typed.
        sWords_.pop_back();
        int rc = inst_->Control(CTRL_SET_RESERVED_STATE, -1);
        if (rc != 0) {
            DONGLELOG_ERROR("OrrSession::BtnBackSpace | Control CTRL_SET_RESERVED_STATE   ret:%d,", rc);
            return;
        }
        rc = inst_->ProcessKey(8, KP_EDIT, 0);
        if (rc != 0) DONGLELOG_ERROR("OrrSession::BtnBackSpace | ProcessKeys     ret:%d", rc);
        return;
    }
    if (leftOffset_ >= static_cast<int>(keys_.size())) {
        leftOffset_ = 0;  // nothing before the cursor: it goes back to the end
        return;
    }
    // Deletes the key before the cursor: "nihao" with offset 2 gives pos 3, erasing 'h' at index
    // 2.
    const int pos = static_cast<int>(keys_.size()) - leftOffset_;
    const int rc = inst_->ProcessKey(8, KP_EDIT, pos);
    if (rc != 0) {
        DONGLELOG_ERROR("OrrSession::BtnBackSpace | ProcessKeys     ret:%d", rc);
        return;
    }
    keys_.erase(static_cast<size_t>(pos - 1), 1);
    // A separator left at the front is dropped from keys_ only, and the offset is clamped so it
    // never exceeds the length.
    if (!keys_.empty() && keys_[0] == '\'') {
        keys_.erase(0, 1);
        if (leftOffset_ > static_cast<int>(keys_.size())) leftOffset_ = static_cast<int>(keys_.size());
    }
}

void OrrSession::BtnDelete() {
    // Forward delete moves the cursor one key right, then backspaces; with the cursor at the end
    // there is nothing to its right.
    if (leftOffset_ == 0 || keys_.empty()) return;
    --leftOffset_;
    BtnBackSpace();
}

void OrrSession::BtnPageUpOrDown(bool up) {
    if (candVec_.empty()) return;
    if (up) {
        if (pageNo_ > 0) {
            --pageNo_;
            isLastPage_ = false;
        }
    } else if (!isLastPage_) {
        ++pageNo_;
    }
}

void OrrSession::BtnUpOrDown(bool up) {
    if (candVec_.empty()) return;
    if (up) {
        if (candIndex_ > 0) {
            --candIndex_;
        } else if (pageNo_ > 0) {
            --pageNo_;
            candIndex_ = candNum_ - 1;
            isLastPage_ = false;
        }
        return;
    }
    // Past the page size the highlight goes to the next page, or back to place 0 of the same page
    // when it is the last one.
    if (++candIndex_ >= candNum_) {
        if (!isLastPage_) ++pageNo_;
        candIndex_ = 0;
    }
}

void OrrSession::BtnLeftOrRight(bool left) {
    if (keys_.empty()) return;
    if (left) {
        // The cursor never moves left into keys covered by chosen words: with 7 keys and 5 chosen
        // the offset stops at 2.
        if (leftOffset_ < static_cast<int>(keys_.size()) - chosenPinyinLength()) ++leftOffset_;
    } else if (leftOffset_ > 0) {
        --leftOffset_;
    }
}
