// The resources loaded into one engine, each known by its type and name.
// Every dictionary type may be loaded many times under different names (each
// cloud dictionary is one RESID_CLASS_DICT); the other types hold one
// resource, and loading another replaces it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "char_readings.h"
#include "code_table.h"
#include "custom_phrases.h"
#include "lexicon.h"
#include "orrery/orr_sdk.h"
#include "spelling_table.h"
#include "symbol_map.h"
#include "trad_simple.h"
#include "user_dict.h"

namespace orrery {

enum class LexiconRole { Main, Cloud, Uncommon };

struct NamedLexicon {
    int type = 0;
    std::string name;
    LexiconRole role = LexiconRole::Main;
    Lexicon lexicon;
};

class ResourceSet;

// A resource parsed from its bytes, not yet in use: handing it to a set puts
// it in place under the given name. Parsing reads nothing of any set, so it
// can run while other threads use the engine.
using PreparedResource = std::function<void(ResourceSet&, const std::string& name)>;

template <class T>
struct ResourceSlot {
    bool loaded = false;
    std::string name;
    T data;
};

class ResourceSet {
public:
    // Loading in two halves: parsing, which touches no set, and putting the
    // result in place. What it replaces lives on in `prepared` until that goes.
    static int prepare(int type, const void* data, size_t size, int loadType, PreparedResource& prepared);
    void install(const PreparedResource& prepared, const std::string& name);
    int unload(int type, const std::string& name);
    // Entry count of a loaded resource, or -1.
    int entryCount(int type, const std::string& name) const;

    const std::vector<NamedLexicon>& lexicons() const { return lexicons_; }
    // Reference weight for costs: the main dictionaries' total (at least 1).
    double referenceWeight() const;

    ResourceSlot<UserDict>& userDict() { return userDict_; }
    const ResourceSlot<UserDict>& userDict() const { return userDict_; }
    ResourceSlot<CustomPhrases>& custom() { return custom_; }
    const ResourceSlot<CustomPhrases>& custom() const { return custom_; }
    const SpellingTable* aliases() const { return aliases_.loaded ? &aliases_.data : nullptr; }
    const SpellingTable* corrections() const { return corrections_.loaded ? &corrections_.data : nullptr; }
    const CodeTable* stroke() const { return stroke_.loaded ? &stroke_.data : nullptr; }
    const TradSimpleTable* tradSimple() const { return tradSimple_.loaded ? &tradSimple_.data : nullptr; }
    const CharReadings* readings() const { return readings_.loaded ? &readings_.data : nullptr; }
    const WordList* english() const { return english_.loaded ? &english_.data : nullptr; }
    // Symbols, then emoji, for a key; empty when neither has it.
    std::vector<std::u16string> symbolsFor(const std::string& key) const;
    bool hasBlacklist() const { return !blacklist_.data.empty(); }
    bool blacklisted(std::u16string_view text) const {
        return !blacklist_.data.empty() && blacklist_.data.count(text) != 0;
    }

    // Grows on every change, so instances know their candidate lists are stale.
    uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

private:
    template <class T>
    static PreparedResource slotInstaller(ResourceSlot<T> ResourceSet::*slot, std::shared_ptr<T> value);
    template <class T, class Parse>
    static int prepareSlot(ResourceSlot<T> ResourceSet::*slot, const void* data, size_t size, Parse parse,
                           PreparedResource& prepared);
    static int prepareLexicon(int type, const void* data, size_t size, PreparedResource& prepared);
    static int prepareCustom(const void* data, size_t size, int loadType, PreparedResource& prepared);
    static int parseBlacklist(const void* data, size_t size, std::set<std::u16string, std::less<>>& words);
    template <class T>
    int unloadSlot(ResourceSlot<T>& slot, const std::string& name);

    std::vector<NamedLexicon> lexicons_;
    ResourceSlot<UserDict> userDict_;
    ResourceSlot<CustomPhrases> custom_;
    ResourceSlot<SpellingTable> aliases_;
    ResourceSlot<SpellingTable> corrections_;
    ResourceSlot<CodeTable> stroke_;
    ResourceSlot<TradSimpleTable> tradSimple_;
    ResourceSlot<CharReadings> readings_;
    ResourceSlot<WordList> english_;
    ResourceSlot<SymbolMap> symbols_;
    ResourceSlot<SymbolMap> emoji_;
    ResourceSlot<std::set<std::u16string, std::less<>>> blacklist_;
    uint64_t generation_ = 1;
};

}  // namespace orrery
