/*
 * Loads, replaces, counts and unloads the resources of one engine. Loading has two steps: prepare
 * parses the bytes into a fresh value behind a shared pointer and returns a PreparedResource
 * closure, and install runs that closure on a set and bumps its generation. Dictionaries live in a
 * list matched by type and name, and every other type has one fixed slot. The switches in prepare,
 * unload and entryCount map each type to its slot, so a new resource type needs a case in all
 * three. A replaced value is swapped into the closure's captured value and is freed with it.
 */
#include "resource_set.h"

#include <sstream>

#include "lexicon_format.h"
#include "text_codec.h"

namespace orrery {
namespace {

// Dictionary types go to the list, not to a slot; the class range covers every cloud dictionary id
// from RESID_CLASS_DICT to RESID_MAX_CLASS_DICT inclusive.
bool isLexiconType(int type) {
    return type == RESID_MAIN_DICT || type == RESID_NONCOMMON_DICT || type == RESID_BIG_DICT ||
           type == RESID_HOT_DICT || type == RESID_POEM_DICT ||
           (type >= RESID_CLASS_DICT && type <= RESID_MAX_CLASS_DICT);
}

// Only meaningful for dictionary types: the uncommon dictionary is tested before the range check,
// a type at or above RESID_CLASS_DICT counts as cloud, and any other as main, the role
// referenceWeight sums.
LexiconRole roleOf(int type) {
    if (type == RESID_NONCOMMON_DICT) return LexiconRole::Uncommon;
    if (type >= RESID_CLASS_DICT) return LexiconRole::Cloud;
    return LexiconRole::Main;
}

}  // namespace

int ResourceSet::prepare(int type, const void* data, size_t size, int loadType, PreparedResource& prepared) {
    // A user dictionary without bytes (the file is missing or too short to be
    // one) starts empty; every other resource needs its bytes.
    if (data == nullptr && type == RESID_USER_DICT) size = 0;
    // This check comes after the user-dictionary case above, so the only parser that can receive a
    // null pointer is the user dictionary's, and then with a size of 0.
    if (data == nullptr && type != RESID_USER_DICT) return ORR_E_INVALID_ARG;
    // Dictionaries are matched before the switch, which therefore holds only single-slot types; a
    // type in neither returns ORR_E_RES_UNSUPPORTED and leaves prepared untouched.
    if (isLexiconType(type)) return prepareLexicon(type, data, size, prepared);
    switch (type) {
        case RESID_USER_DICT:
            return prepareSlot(&ResourceSet::userDict_, data, size, UserDict::parse, prepared);
        case RESID_CUSTOM:
            return prepareCustom(data, size, loadType, prepared);
        case RESID_SYLLABLE_TABLE:
            // Each case names the member slot the installer will fill and the parser that reads
            // the bytes; both spelling tables share SpellingTable, and symbols and emoji share
            // SymbolMap.
            return prepareSlot(&ResourceSet::aliases_, data, size, SpellingTable::parse, prepared);
        case RESID_SEQUENCE_CORRECT:
            return prepareSlot(&ResourceSet::corrections_, data, size, SpellingTable::parse, prepared);
        case RESID_STROKE:
            return prepareSlot(&ResourceSet::stroke_, data, size, CodeTable::parse, prepared);
        case RESID_TRAD_SIMPLE:
            return prepareSlot(&ResourceSet::tradSimple_, data, size, TradSimpleTable::parse, prepared);
        case RESID_UNI_PINYIN:
            return prepareSlot(&ResourceSet::readings_, data, size, CharReadings::parse, prepared);
        case RESID_ENG_DICT:
            return prepareSlot(&ResourceSet::english_, data, size, WordList::parse, prepared);
        case RESID_SYMBOL_MAP:
            return prepareSlot(&ResourceSet::symbols_, data, size, SymbolMap::parse, prepared);
        case RESID_EMOJI:
            return prepareSlot(&ResourceSet::emoji_, data, size, SymbolMap::parse, prepared);
        case RESID_BLACKLIST:
            return prepareSlot(&ResourceSet::blacklist_, data, size, parseBlacklist, prepared);
        default:
            return ORR_E_RES_UNSUPPORTED;
    }
}

// The generation is bumped after the installer runs, so candidate lists built against the old
// resources see they are stale. The replaced value stays alive for as long as the caller keeps
// prepared.
void ResourceSet::install(const PreparedResource& prepared, const std::string& name) {
    prepared(*this, name);
    touch();
}

// Putting a value in place swaps it with the slot's old one, which is then
// freed with the prepared resource, outside any lock.
template <class T>
PreparedResource ResourceSet::slotInstaller(ResourceSlot<T> ResourceSet::*slot, std::shared_ptr<T> value) {
    // The closure captures the shared pointer by value; after the swap it holds the slot's
    // previous data, and the name and loaded flag are set whether or not the slot was loaded
    // before.
    return [slot, value](ResourceSet& set, const std::string& name) {
        ResourceSlot<T>& target = set.*slot;
        std::swap(target.data, *value);
        target.name = name;
        target.loaded = true;
    };
}

// Parses into a fresh value, so a bad file never leaves a half-loaded
// resource behind.
template <class T, class Parse>
int ResourceSet::prepareSlot(ResourceSlot<T> ResourceSet::*slot, const void* data, size_t size, Parse parse,
                             PreparedResource& prepared) {
    auto value = std::make_shared<T>();
    // On a parse error the fresh value is dropped and prepared is left as it was, so nothing in
    // any set changes.
    const int rc = parse(data, size, *value);
    if (rc != ORR_OK) return rc;
    prepared = slotInstaller(slot, std::move(value));
    return ORR_OK;
}

int ResourceSet::prepareLexicon(int type, const void* data, size_t size, PreparedResource& prepared) {
    auto entry = std::make_shared<NamedLexicon>();
    entry->type = type;
    entry->role = roleOf(type);
    // The lexicon is parsed now, outside any set; type and role are fixed here, and the name only
    // at install time.
    const int rc = parseLexicon(data, size, entry->lexicon, nullptr);
    if (rc != ORR_OK) return rc;
    prepared = [entry](ResourceSet& set, const std::string& name) {
        entry->name = name;
        // A dictionary with the same type and name is replaced in place and keeps its position in
        // the list; the old one moves into the captured entry. A new name is appended, so one type
        // can hold many dictionaries.
        for (NamedLexicon& existing : set.lexicons_) {
            if (existing.type == entry->type && existing.name == name) {
                std::swap(existing, *entry);
                return;
            }
        }
        set.lexicons_.push_back(std::move(*entry));
    };
    return ORR_OK;
}

int ResourceSet::prepareCustom(const void* data, size_t size, int loadType, PreparedResource& prepared) {
    std::u16string text;
    // Text loads are UTF-8 and are converted; any other load type is read as UTF-16LE and fails
    // with ORR_E_RES_FORMAT when decodeUtf16le rejects the bytes.
    if (loadType == RES_LOAD_TXT) {
        text = utf8ToUtf16(std::string(static_cast<const char*>(data), size));
    } else if (!CustomPhrases::decodeUtf16le(data, size, text)) {
        return ORR_E_RES_FORMAT;
    }
    prepared = slotInstaller(&ResourceSet::custom_,
                             std::make_shared<CustomPhrases>(CustomPhrases::parse(std::move(text))));
    return ORR_OK;
}

int ResourceSet::parseBlacklist(const void* data, size_t size, std::set<std::u16string, std::less<>>& words) {
    std::istringstream in(std::string(static_cast<const char*>(data), size));
    std::string line;
    while (std::getline(in, line)) {
        // A CR left by CRLF is stripped before the empty and comment checks, so a line holding
        // only CR is skipped. Repeated words collapse in the set, and this parse never fails.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') words.insert(utf8ToUtf16(line));
    }
    return ORR_OK;
}

template <class T>
int ResourceSet::unloadSlot(ResourceSlot<T>& slot, const std::string& name) {
    // Both the loaded flag and the name must match; unloading under another name leaves the
    // resource in place and returns ORR_E_RES_NOT_LOADED.
    if (!slot.loaded || slot.name != name) return ORR_E_RES_NOT_LOADED;
    slot.loaded = false;
    slot.name.clear();
    // Resetting to a default value frees the old data right here, unlike install, which hands it
    // to the closure.
    slot.data = T();
    return ORR_OK;
}

int ResourceSet::unload(int type, const std::string& name) {
    int rc = ORR_E_RES_NOT_LOADED;
    if (isLexiconType(type)) {
        // Erases the first match; prepareLexicon's installer keeps one entry per type and name, so
        // that is the whole match.
        for (auto it = lexicons_.begin(); it != lexicons_.end(); ++it) {
            if (it->type == type && it->name == name) {
                lexicons_.erase(it);
                rc = ORR_OK;
                break;
            }
        }
    } else
        switch (type) {
            case RESID_USER_DICT:
                rc = unloadSlot(userDict_, name);
                break;
            case RESID_CUSTOM:
                rc = unloadSlot(custom_, name);
                break;
            case RESID_SYLLABLE_TABLE:
                rc = unloadSlot(aliases_, name);
                break;
            case RESID_SEQUENCE_CORRECT:
                rc = unloadSlot(corrections_, name);
                break;
            case RESID_STROKE:
                rc = unloadSlot(stroke_, name);
                break;
            case RESID_TRAD_SIMPLE:
                rc = unloadSlot(tradSimple_, name);
                break;
            case RESID_UNI_PINYIN:
                rc = unloadSlot(readings_, name);
                break;
            case RESID_ENG_DICT:
                rc = unloadSlot(english_, name);
                break;
            case RESID_SYMBOL_MAP:
                rc = unloadSlot(symbols_, name);
                break;
            case RESID_EMOJI:
                rc = unloadSlot(emoji_, name);
                break;
            case RESID_BLACKLIST:
                rc = unloadSlot(blacklist_, name);
                break;
            default:
                rc = ORR_E_RES_UNSUPPORTED;
                break;
        }
    // The generation changes only on success, so a failed unload does not mark candidate lists
    // stale.
    if (rc == ORR_OK) touch();
    return rc;
}

int ResourceSet::entryCount(int type, const std::string& name) const {
    // Dictionaries are searched first for any type; entries are added only by prepareLexicon, so a
    // slot type finds nothing here, and an unmatched dictionary type falls to the default -1.
    for (const NamedLexicon& l : lexicons_) {
        if (l.type == type && l.name == name) return static_cast<int>(l.lexicon.size());
    }
    // A slot counts only when it is loaded under this name, so a name mismatch reads as -1, just
    // like a type that was never loaded.
    auto count = [&](const auto& slot, size_t n) {
        return slot.loaded && slot.name == name ? static_cast<int>(n) : -1;
    };
    switch (type) {
        case RESID_USER_DICT:
            return count(userDict_, userDict_.data.size());
        case RESID_CUSTOM:
            return count(custom_, custom_.data.size());
        case RESID_SYLLABLE_TABLE:
            return count(aliases_, aliases_.data.size());
        case RESID_SEQUENCE_CORRECT:
            return count(corrections_, corrections_.data.size());
        case RESID_STROKE:
            return count(stroke_, stroke_.data.size());
        case RESID_TRAD_SIMPLE:
            return count(tradSimple_, tradSimple_.data.size());
        case RESID_UNI_PINYIN:
            return count(readings_, readings_.data.size());
        case RESID_ENG_DICT:
            return count(english_, english_.data.size());
        case RESID_SYMBOL_MAP:
            return count(symbols_, symbols_.data.size());
        case RESID_EMOJI:
            return count(emoji_, emoji_.data.size());
        case RESID_BLACKLIST:
            return count(blacklist_, blacklist_.data.size());
        default:
            return -1;
    }
}

double ResourceSet::referenceWeight() const {
    double total = 0;
    for (const NamedLexicon& l : lexicons_) {
        if (l.role == LexiconRole::Main) total += l.lexicon.totalWeight();
    }
    // Floored at 1: with no main dictionary loaded the total is 0, and the weight comes out as 1.
    return total < 1 ? 1 : total;
}

std::vector<std::u16string> ResourceSet::symbolsFor(const std::string& key) const {
    std::vector<std::u16string> out;
    // Unloaded slots are skipped; results are appended symbols first, then emoji, and a text found
    // in both appears twice.
    for (const auto* slot : {&symbols_, &emoji_}) {
        if (!slot->loaded) continue;
        if (const auto* list = slot->data.find(key)) out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

}  // namespace orrery
