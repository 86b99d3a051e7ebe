/*
 * Holds one typing session: the raw keys, the words already chosen from them, and the candidate
 * list for the keys not yet covered. Key and control calls edit raw_ and choices_ and only mark
 * the list stale. refresh rebuilds it on the next query when it is stale or when the resource
 * set's generation has moved. Pinyin methods keep the list in pinyin_ (lazy_), wubi and stroke in
 * candidates_, and an association list stands in for both until the input changes. Caller
 * positions count chosen words by their code units, so edits map them back to raw keys.
 */
#include "input_session.h"

#include <algorithm>
#include <type_traits>

#include "code_candidates.h"
#include "code_table.h"
#include "double_pinyin_scheme.h"
#include "double_pinyin_splitter.h"
#include "full_pinyin_splitter.h"
#include "intercode.h"
#include "pinyin_candidates.h"
#include "resource_set.h"
#include "text_codec.h"
#include "word_readings.h"

namespace orrery {
namespace {

constexpr uint16_t kBackspace = 8;
constexpr uint16_t kDelete = 127;
constexpr int kMaxContext = 1024;
constexpr size_t kWubiPrefixLimit = 200;
constexpr size_t kStrokePrefixLimit = 300;
constexpr char kStrokeWildcard = '6';
// One unit of each result field stays free for the terminating 0 that copyUnits writes.
constexpr int kCodeLimit = ORR_WORD_UNITS - 1;

// Text longer than kCodeLimit is cut there, and a 0 follows the copied units.
void copyUnits(pyUInt16 (&dst)[ORR_WORD_UNITS], const std::u16string& src) {
    const size_t n = std::min(src.size(), static_cast<size_t>(kCodeLimit));
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
}

// Keys are ASCII after normalizeKey, so each byte becomes one unit unchanged.
std::u16string asUnits(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

InputSession::InputSession(const ResourceSet& res, const CodeTable* wubi, const SessionParams& params)
    : res_(res), wubi_(wubi), params_(params) {}

static_assert(std::is_nothrow_move_constructible<PinyinCandidates>::value, "buffers move, not copy");

// Moves the ended session's pinyin list in and clears it, so the new session starts with no
// candidates.
InputSession::InputSession(const ResourceSet& res, const CodeTable* wubi, const SessionParams& params,
                           InputSession&& ended)
    : res_(res), wubi_(wubi), params_(params), pinyin_(std::move(ended.pinyin_)) {
    pinyin_.clear();
}

// A failed set changes nothing; a successful one marks the list stale and clears all input only if
// the method changed.
int InputSession::setParam(const std::string& key, const std::string& value) {
    const InputMethod before = params_.method;
    const int rc = params_.set(key, value);
    if (rc == ORR_OK) {
        // Keys typed for one method mean nothing to another.
        if (params_.method != before) clearInput();
        stale_ = true;
    }
    return rc;
}

// Unlike inputChanged, this drops keys, choices and both lists; singleCharOnly_ and context_ are
// kept.
void InputSession::clearInput() {
    raw_.clear();
    choices_.clear();
    undoArmed_ = false;
    reservedIndex_ = -1;
    expandUncommon_ = false;
    association_ = false;
    candidates_.clear();
    pinyin_.clear();
    lazy_ = false;
    stale_ = true;
}

// Keys and choices stay, but state tied to the old list goes: armed undo, the reserved index,
// uncommon expansion and association mode.
void InputSession::inputChanged() {
    undoArmed_ = false;
    reservedIndex_ = -1;
    expandUncommon_ = false;
    association_ = false;
    stale_ = true;
}

int InputSession::covered() const {
    int n = 0;
    for (const Choice& c : choices_) n += c.word.span;
    return n;
}

int InputSession::codeUnits() const {
    int n = 0;
    for (const Choice& c : choices_) n += c.codeUnits;
    return n;
}

// Returns 0 for any key the current method does not take; non-ASCII labels always give 0, and
// capitals are lowered first.
char InputSession::normalizeKey(uint16_t label) const {
    char c = label < 128 ? static_cast<char>(label) : 0;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    switch (params_.method) {
        case InputMethod::Pinyin:
            return (c >= 'a' && c <= 'z') || c == '\'' ? c : 0;
        case InputMethod::DoublePinyin:
            // ';' is kept as an apostrophe, the form the double-pinyin tables use for that key.
            if (c == ';') return '\'';
            return (c >= 'a' && c <= 'z') || c == '\'' ? c : 0;
        case InputMethod::Wubi:
            return c >= 'a' && c <= 'z' ? c : 0;
        case InputMethod::Stroke: {
            if (c >= '1' && c <= '6') return c;
            // Stroke letters map by position to digits, h -> 1 through x -> 6, and 6 is the
            // wildcard passed to the stroke lookup.
            static const char kLetters[] = "hspnzx";
            for (int i = 0; i < 6; ++i) {
                if (c == kLetters[i]) return static_cast<char>('1' + i);
            }
            return 0;
        }
    }
    return 0;
}

// status is 1 while raw keys remain and 0 when the input is empty; an unknown key_type returns
// ORR_E_INVALID_ARG with nothing changed.
int InputSession::processKeys(const KeyParam& param, int32_t* status) {
    if (param.key_num == 0 || param.key_label == nullptr) return ORR_E_INVALID_ARG;
    int rc = ORR_E_INVALID_ARG;
    if (param.key_type == KP_KEY)
        rc = appendKeys(param);
    else if (param.key_type == KP_EDIT)
        rc = editAt(param);
    if (status) *status = raw_.empty() ? 0 : 1;
    return rc;
}

int InputSession::appendKeys(const KeyParam& param) {
    std::string keys;
    // Every key is checked before any is appended, so one bad key or an over-long result leaves
    // raw_ unchanged.
    for (int i = 0; i < param.key_num; ++i) {
        const char c = normalizeKey(param.key_label[i].label);
        if (c == 0) return ORR_E_BAD_KEY;
        keys += c;
    }
    if (raw_.size() + keys.size() > ORR_MAX_INPUT) return ORR_E_TOO_LONG;
    raw_ += keys;
    inputChanged();
    return ORR_OK;
}

int InputSession::editAt(const KeyParam& param) {
    if (param.key_num != 1) return ORR_E_INVALID_ARG;
    const uint16_t label = param.key_label[0].label;
    const int pos = param.edit_pos;
    // Backspace at position 0, once CTRL_SET_RESERVED_STATE -1 has armed undo, takes back the last
    // chosen word instead of a key.
    if (label == kBackspace && pos == 0 && undoArmed_ && !choices_.empty()) {
        choices_.pop_back();
        inputChanged();
        return ORR_OK;
    }
    // The caller's position counts chosen words by their codes; map it back to keys.
    const int rawPos = pos - codeUnits() + covered();
    if (pos < codeUnits() || rawPos < covered() || rawPos > static_cast<int>(raw_.size()))
        return ORR_E_INDEX_RANGE;
    // Backspace removes the key before the position and Delete the one at it; any other label is
    // normalized and inserted there.
    if (label == kBackspace) return erase(rawPos - 1);
    if (label == kDelete) return erase(rawPos);
    const char c = normalizeKey(label);
    if (c == 0) return ORR_E_BAD_KEY;
    if (raw_.size() + 1 > ORR_MAX_INPUT) return ORR_E_TOO_LONG;
    raw_.insert(raw_.begin() + rawPos, c);
    inputChanged();
    return ORR_OK;
}

int InputSession::erase(int rawPos) {
    // Positions below covered() are out of range, so chosen keys are never erased and Backspace
    // right after the chosen words fails.
    if (rawPos < covered() || rawPos >= static_cast<int>(raw_.size())) return ORR_E_INDEX_RANGE;
    raw_.erase(raw_.begin() + rawPos);
    // An apostrophe cannot lead the input: the caller drops it too.
    if (choices_.empty() && !raw_.empty() && raw_[0] == '\'') raw_.erase(0, 1);
    inputChanged();
    return ORR_OK;
}

int InputSession::control(const ControlParam& param, int32_t* status) {
    int rc = ORR_OK;
    switch (param.ctrl_type) {
        case CTRL_START:
        case CTRL_START_PROCESSING:
        case CTRL_STOP:
        case CTRL_STOP_PROCESSING:
            clearInput();
            break;
        case CTRL_EXPAND_UNCOMMON:
            expandUncommon_ = true;
            stale_ = true;
            break;
        case CTRL_CHOOSE_WORD:
            rc = chooseWord(param.select_pos);
            break;
        case CTRL_SINGER_WORD_FILTER:
            singleCharOnly_ = param.select_pos != 0;
            stale_ = true;
            break;
        case CTRL_SET_CONTENT:
            // A null word is allowed only with length 0, which sets an empty context.
            if (param.word_len < 0 || param.word_len > kMaxContext ||
                (param.word == nullptr && param.word_len > 0)) {
                rc = ORR_E_INVALID_ARG;
            } else {
                context_ = unitsToString(param.word, param.word_len);
            }
            break;
        case CTRL_SET_RESERVED_STATE:
            refresh();
            // -1 arms undo for the next Backspace at position 0; any other valid index is recorded
            // as reserved and disarms undo.
            if (param.select_pos == -1) {
                if (choices_.empty())
                    rc = ORR_E_INDEX_RANGE;
                else
                    undoArmed_ = true;
            } else if (param.select_pos < 0 || param.select_pos >= candidateCount()) {
                rc = ORR_E_INDEX_RANGE;
            } else {
                reservedIndex_ = param.select_pos;
                undoArmed_ = false;
            }
            break;
        case CTRL_TIME_OUT:
            break;
        case CTRL_CHOOSE_PINYIN:
        case CTRL_CHOOSE_ENGWORD:
            rc = ORR_E_UNSUPPORTED;
            break;
        default:
            rc = ORR_E_INVALID_ARG;
            break;
    }
    if (status) *status = raw_.empty() ? 0 : 1;
    return rc;
}

int InputSession::chooseWord(int index) {
    // The index is range-checked even in association mode, where choosing succeeds without
    // consuming keys.
    refresh();
    if (index < 0 || index >= candidateCount()) return ORR_E_INDEX_RANGE;
    if (association_) return ORR_OK;  // association words do not consume input
    Choice choice;
    choice.word = candidateAt(index);
    // Capped like the copied intercode, so codeUnits() matches what the caller was shown.
    choice.codeUnits = std::min(static_cast<int>(choice.word.intercode.size()), kCodeLimit);
    choices_.push_back(std::move(choice));
    inputChanged();
    return ORR_OK;
}

int InputSession::associate(const WordAssociateParam& param) {
    if (param.word == nullptr || param.word_len <= 0 || param.word_len > kMaxContext ||
        param.prefix_len < 0) {
        return ORR_E_INVALID_ARG;
    }
    std::u16string word = unitsToString(param.word, param.word_len);
    // Incode words are decoded to text first; any type other than in-code or out-code is rejected.
    if (param.word_type == WORD_INCODE)
        word = decodeIntercode(word).text;
    else if (param.word_type != WORD_OUTCODE)
        return ORR_E_INVALID_ARG;
    // A prefix length asks to associate from the word's last units only.
    if (param.prefix_len > 0 && static_cast<size_t>(param.prefix_len) < word.size()) {
        // E.g. a 5-unit word with prefix_len 2 keeps its last 2 units; a prefix_len at or above
        // the length keeps the whole word.
        word = word.substr(word.size() - param.prefix_len);
    }
    // clearInput marks the list stale, so the flags below come after it and keep the association
    // list from being rebuilt.
    clearInput();
    candidates_ = associateWords(res_, word);
    lazy_ = false;
    association_ = true;
    stale_ = false;
    builtGeneration_ = res_.generation();
    return ORR_OK;
}

void InputSession::refresh() {
    if (association_) return;
    // The list is rebuilt when input or settings marked it stale, or when the resources changed
    // generation since it was built.
    if (!stale_ && builtGeneration_ == res_.generation()) return;
    lazy_ = buildPinyin();
    if (lazy_)
        candidates_.clear();
    else
        candidates_ = buildCandidates();
    builtGeneration_ = res_.generation();
    stale_ = false;
}

int InputSession::candidateCount() const {
    return static_cast<int>(lazy_ ? pinyin_.size() : candidates_.size());
}

Candidate InputSession::candidateAt(int index) const {
    return lazy_ ? pinyin_.at(static_cast<size_t>(index)) : candidates_[static_cast<size_t>(index)];
}

// The pinyin methods keep their list as references; false for the others.
bool InputSession::buildPinyin() {
    // True for both pinyin methods even when the open input is empty or the scheme number has no
    // table; pinyin_ is then cleared and the list is empty.
    if (params_.method != InputMethod::Pinyin && params_.method != InputMethod::DoublePinyin) return false;
    const std::string open = openInput();
    PinyinListOptions options;
    options.expandUncommon = expandUncommon_;
    options.singleCharOnly = singleCharOnly_;
    if (open.empty()) {
        pinyin_.clear();
    } else if (params_.method == InputMethod::Pinyin) {
        SplitOptions split;
        split.fuzzyMask = params_.fuzzyMask;
        split.aliases = res_.aliases();
        split.corrections = res_.corrections();
        pinyin_.buildFullPinyin(open, split, res_, options);
    } else {
        const DoublePinyinTable* table = DoublePinyinTable::forScheme(params_.doublePinyinScheme);
        if (table)
            pinyin_.build(splitDoublePinyin(open, *table, params_.fuzzyMask), res_, options);
        else
            pinyin_.clear();
    }
    return true;
}

std::vector<Candidate> InputSession::buildCandidates() const {
    const std::string open = openInput();
    if (open.empty()) return {};
    PinyinListOptions options;
    options.expandUncommon = expandUncommon_;
    options.singleCharOnly = singleCharOnly_;
    switch (params_.method) {
        case InputMethod::Pinyin: {
            SplitOptions split;
            split.fuzzyMask = params_.fuzzyMask;
            split.aliases = res_.aliases();
            split.corrections = res_.corrections();
            return buildPinyinCandidates(splitFullPinyin(open, split), res_, options);
        }
        case InputMethod::DoublePinyin: {
            const DoublePinyinTable* table = DoublePinyinTable::forScheme(params_.doublePinyinScheme);
            if (!table) return {};
            return buildPinyinCandidates(splitDoublePinyin(open, *table, params_.fuzzyMask), res_, options);
        }
        case InputMethod::Wubi:
            // Without a loaded wubi or stroke table the list is empty; stroke lookups pass '6' as
            // the wildcard key.
            return wubi_ ? buildCodeCandidates(open, *wubi_, kWubiPrefixLimit, 0) : std::vector<Candidate>{};
        case InputMethod::Stroke:
            return res_.stroke()
                       ? buildCodeCandidates(open, *res_.stroke(), kStrokePrefixLimit, kStrokeWildcard)
                       : std::vector<Candidate>{};
    }
    return {};
}

void InputSession::fillResult(const Candidate& c, ResultWord& out) const {
    copyUnits(out.pinyin, asUnits(c.keys));
    copyUnits(out.intercode, c.intercode);
    copyUnits(out.unicode, c.text);
    // flaginfo carries the keys this word spans, and location the raw keys already covered by
    // chosen words.
    out.word_node.flaginfo = static_cast<uint32_t>(c.span);
    out.word_node.context = c.source;
    out.word_node.location = static_cast<pyUInt16>(covered());
    // Cost is scaled by 100 and capped at 65535: a cost of 1.25 gives 125.
    out.word_node.uvalue = static_cast<pyUInt16>(std::min(c.cost * 100.0f, 65535.0f));
    out.word_node.pad = 0;
}

int InputSession::getResult(GetRltParWord& param) {
    if (param.paramhead.ext_size != static_cast<int32_t>(sizeof(ResultWord))) return ORR_E_INVALID_ARG;
    if (param.paramhead.type != GET_RLT_WORD) return ORR_E_UNSUPPORTED;
    refresh();
    ResultWord& word = param.rltword;
    switch (word.rltflag) {
        case GET_ALL_COUNT:
            word.index = candidateCount();
            return ORR_OK;
        case GET_INDEX_RLT:
            if (word.index < 0 || word.index >= candidateCount()) return ORR_E_INDEX_RANGE;
            // The pinyin list fills the word itself; location and pad are then set as fillResult
            // would set them.
            if (lazy_) {
                pinyin_.fill(static_cast<size_t>(word.index), word);
                word.word_node.location = static_cast<pyUInt16>(covered());
                word.word_node.pad = 0;
            } else {
                fillResult(candidates_[word.index], word);
            }
            return ORR_OK;
        case GET_CHOOSE_RLT: {
            // All chosen words are joined into one result in choice order; with no choices the
            // fields come back empty.
            Candidate joined;
            for (const Choice& c : choices_) {
                joined.text += c.word.text;
                joined.keys += c.word.keys;
                joined.intercode += c.word.intercode;
                joined.span += c.word.span;
            }
            fillResult(joined, word);
            return ORR_OK;
        }
    }
    return ORR_E_INVALID_ARG;
}

}  // namespace orrery
