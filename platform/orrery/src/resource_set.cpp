#include "resource_set.h"

#include <sstream>

#include "lexicon_format.h"
#include "text_codec.h"

namespace orrery {
namespace {

bool isLexiconType(int type) {
    return type == RESID_MAIN_DICT || type == RESID_NONCOMMON_DICT || type == RESID_BIG_DICT ||
           type == RESID_HOT_DICT || type == RESID_POEM_DICT ||
           (type >= RESID_CLASS_DICT && type <= RESID_MAX_CLASS_DICT);
}

LexiconRole roleOf(int type) {
    if (type == RESID_NONCOMMON_DICT) return LexiconRole::Uncommon;
    if (type >= RESID_CLASS_DICT) return LexiconRole::Cloud;
    return LexiconRole::Main;
}

// Parses into a fresh value and replaces the slot only on success, so a bad
// file never leaves a half-loaded resource behind.
template <class T, class Parse>
int loadSlot(ResourceSlot<T>& slot, const std::string& name, const void* data, size_t size, Parse parse) {
    T value;
    const int rc = parse(data, size, value);
    if (rc != ORR_OK) return rc;
    slot.data = std::move(value);
    slot.name = name;
    slot.loaded = true;
    return ORR_OK;
}

}  // namespace

int ResourceSet::load(int type, const std::string& name, const void* data, size_t size, int loadType) {
    // A user dictionary without bytes (the file is missing or too short to be
    // one) starts empty; every other resource needs its bytes.
    if (data == nullptr && type == RESID_USER_DICT) size = 0;
    if (data == nullptr && type != RESID_USER_DICT) return ORR_E_INVALID_ARG;
    int rc = ORR_E_RES_UNSUPPORTED;
    if (isLexiconType(type))
        rc = loadLexicon(type, name, data, size);
    else
        switch (type) {
            case RESID_USER_DICT:
                rc = loadSlot(userDict_, name, data, size, UserDict::parse);
                break;
            case RESID_CUSTOM:
                rc = loadCustom(name, data, size, loadType);
                break;
            case RESID_SYLLABLE_TABLE:
                rc = loadSlot(aliases_, name, data, size, SpellingTable::parse);
                break;
            case RESID_SEQUENCE_CORRECT:
                rc = loadSlot(corrections_, name, data, size, SpellingTable::parse);
                break;
            case RESID_STROKE:
                rc = loadSlot(stroke_, name, data, size, CodeTable::parse);
                break;
            case RESID_TRAD_SIMPLE:
                rc = loadSlot(tradSimple_, name, data, size, TradSimpleTable::parse);
                break;
            case RESID_UNI_PINYIN:
                rc = loadSlot(readings_, name, data, size, CharReadings::parse);
                break;
            case RESID_ENG_DICT:
                rc = loadSlot(english_, name, data, size, WordList::parse);
                break;
            case RESID_SYMBOL_MAP:
                rc = loadSlot(symbols_, name, data, size, SymbolMap::parse);
                break;
            case RESID_EMOJI:
                rc = loadSlot(emoji_, name, data, size, SymbolMap::parse);
                break;
            case RESID_BLACKLIST:
                rc = loadBlacklist(name, data, size);
                break;
            default:
                break;
        }
    if (rc == ORR_OK) touch();
    return rc;
}

int ResourceSet::loadLexicon(int type, const std::string& name, const void* data, size_t size) {
    NamedLexicon entry;
    entry.type = type;
    entry.name = name;
    entry.role = roleOf(type);
    const int rc = parseLexicon(data, size, entry.lexicon, nullptr);
    if (rc != ORR_OK) return rc;
    for (NamedLexicon& existing : lexicons_) {
        if (existing.type == type && existing.name == name) {
            existing = std::move(entry);
            return ORR_OK;
        }
    }
    lexicons_.push_back(std::move(entry));
    return ORR_OK;
}

int ResourceSet::loadCustom(const std::string& name, const void* data, size_t size, int loadType) {
    std::u16string text;
    if (loadType == RES_LOAD_TXT) {
        text = utf8ToUtf16(std::string(static_cast<const char*>(data), size));
    } else if (!CustomPhrases::decodeUtf16le(data, size, text)) {
        return ORR_E_RES_FORMAT;
    }
    custom_.data = CustomPhrases::parse(std::move(text));
    custom_.name = name;
    custom_.loaded = true;
    return ORR_OK;
}

int ResourceSet::loadBlacklist(const std::string& name, const void* data, size_t size) {
    std::set<std::u16string, std::less<>> words;
    std::istringstream in(std::string(static_cast<const char*>(data), size));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') words.insert(utf8ToUtf16(line));
    }
    blacklist_.data = std::move(words);
    blacklist_.name = name;
    blacklist_.loaded = true;
    return ORR_OK;
}

template <class T>
int ResourceSet::unloadSlot(ResourceSlot<T>& slot, const std::string& name) {
    if (!slot.loaded || slot.name != name) return ORR_E_RES_NOT_LOADED;
    slot.loaded = false;
    slot.name.clear();
    slot.data = T();
    return ORR_OK;
}

int ResourceSet::unload(int type, const std::string& name) {
    int rc = ORR_E_RES_NOT_LOADED;
    if (isLexiconType(type)) {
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
    if (rc == ORR_OK) touch();
    return rc;
}

int ResourceSet::entryCount(int type, const std::string& name) const {
    for (const NamedLexicon& l : lexicons_) {
        if (l.type == type && l.name == name) return static_cast<int>(l.lexicon.size());
    }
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
    return total < 1 ? 1 : total;
}

std::vector<std::u16string> ResourceSet::symbolsFor(const std::string& key) const {
    std::vector<std::u16string> out;
    for (const auto* slot : {&symbols_, &emoji_}) {
        if (!slot->loaded) continue;
        if (const auto* list = slot->data.find(key)) out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

}  // namespace orrery
