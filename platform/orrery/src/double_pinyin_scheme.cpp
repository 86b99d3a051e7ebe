/*
 * Builds one lookup table per double-pinyin layout, mapping each two-key pair to the syllable ids
 * it can spell. The constructor expands the layout's finals string into a key-to-finals map. It
 * then crosses every key that yields an initial with every final, and adds the zero-initial
 * syllables by the layout's style. Only spellings the syllable inventory knows become entries.
 * forScheme builds all seven tables on first use and hands out shared read-only pointers, which
 * pair and initialOnly query.
 */
#include "double_pinyin_scheme.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "syllable_inventory.h"

namespace orrery {
namespace {

// Rows are reached by scheme number minus one in forScheme, so their order must follow the
// numbers; each finals string is space-separated "key:final,final" items.
const DoublePinyinScheme kSchemes[] = {
    {1, "Zhineng ABC", 'a', 'e', 'v',
     "q:ei w:ian r:iu,er t:iang,uang y:ing o:uo p:uan,van s:ong,iong d:ia,ua f:en g:eng "
     "h:ang j:an k:ao l:ai z:iao x:ie c:in,uai m:ui,ue n:un b:ou",
     ZeroInitialStyle::LeadingO},
    {2, "Microsoft", 'v', 'i', 'u',
     "q:iu w:ia,ua r:uan,er t:ue y:uai,v o:uo p:un s:iong,ong d:iang,uang f:en g:eng h:ang "
     "j:an k:ao l:ai ':ing z:ei x:ie c:iao v:ui,ve b:ou n:in m:ian",
     ZeroInitialStyle::LeadingO},
    {3, "Pinyin Jiajia", 'v', 'u', 'i',
     "q:er,ing w:ei r:en t:eng y:iong,ong o:uo p:ou s:ai d:ao f:an g:ang h:iang,uang j:ian "
     "k:iao l:in z:un x:uai,ue c:uan,van v:ui b:ia,ua n:iu m:ie",
     ZeroInitialStyle::FirstLetter},
    {4, "Xiaohe", 'v', 'i', 'u',
     "q:iu w:ei r:uan t:ue,ve y:un o:uo p:ie s:iong,ong d:ai f:en g:eng h:ang j:an k:ing,uai "
     "l:iang,uang z:ou x:ia,ua c:ao v:ui b:in n:iao m:ian",
     ZeroInitialStyle::Literal},
    {5, "Ziguang", 'u', 'a', 'i',
     "q:ao w:en r:an t:eng y:in,uai o:uo p:ai s:ang d:ie f:ian g:iang,uang h:iong,ong "
     "j:iu,er k:ei l:uan ':ing z:ou x:ia,ua b:iao n:ui,ue,ve m:un",
     ZeroInitialStyle::LeadingO},
    {6, "Ziranma", 'v', 'i', 'u',
     "q:iu w:ia,ua r:uan,er t:ue,ve y:uai,ing o:uo p:un,vn s:iong,ong d:iang,uang f:en g:eng "
     "h:ang j:an k:ao l:ai z:ei x:ie c:iao v:ui b:ou n:in m:ian",
     ZeroInitialStyle::Literal},
    {7, "Sogou", 'v', 'i', 'u',
     "q:iu w:ia,ua r:uan,er t:ue,ve y:uai,v o:uo p:un s:iong,ong d:iang,uang f:en g:eng "
     "h:ang j:an k:ao l:ai ':ing z:ei x:ie c:iao v:ui b:ou n:in m:ian",
     ZeroInitialStyle::LeadingO},
};

const char* const kZeroInitialFinals[] = {"a",  "ai", "an",  "ang", "ao", "e",
                                          "ei", "en", "eng", "er",  "o",  "ou"};

// ü is written v after l and n, u after j, q, x and y; "ve"/"van"/"vn" likewise.
std::string spell(const std::string& initial, std::string fin) {
    // A leading v becomes u after j, q, x and y, and after any other initial unless the final is v
    // alone: jv -> ju, lve -> lue, but lv stays lv.
    if (!fin.empty() && fin[0] == 'v') {
        const bool jqxy = initial == "j" || initial == "q" || initial == "x" || initial == "y";
        if (jqxy)
            fin[0] = 'u';
        else if (fin != "v")
            fin[0] = 'u';  // lve -> lue, the inventory's spelling
    }
    return initial + fin;
}

}  // namespace

// The seven tables are function-local statics, built together on the first call and kept for the
// program's life; number 3 returns tables[2].
const DoublePinyinTable* DoublePinyinTable::forScheme(int number) {
    if (number < 1 || number > 7) return nullptr;
    static std::unique_ptr<DoublePinyinTable> tables[7];
    static bool built = [] {
        for (int i = 0; i < 7; ++i) tables[i].reset(new DoublePinyinTable(kSchemes[i]));
        return true;
    }();
    (void)built;
    return tables[number - 1].get();
}

// Keys the scheme names for zh, ch and sh win over the letter itself (Microsoft: v -> zh); any
// other key counts only if the inventory calls its letter an initial, else the result is empty.
std::string DoublePinyinTable::initialForKey(char key) const {
    if (key == scheme_.zhKey) return "zh";
    if (key == scheme_.chKey) return "ch";
    if (key == scheme_.shKey) return "sh";
    const std::string k(1, key);
    return SyllableInventory::isInitial(k) ? k : std::string();
}

DoublePinyinTable::DoublePinyinTable(const DoublePinyinScheme& scheme) : scheme_(scheme) {
    std::map<char, std::vector<std::string>> finalsOnKey;
    // Each bare vowel also sits on its own key, so a pair such as "ba" reads as b + a.
    for (char v : std::string("aeiouv")) finalsOnKey[v].push_back(std::string(1, v));
    std::istringstream in(scheme.finals);
    std::string item;
    while (in >> item) {
        const char key = item[0];
        std::istringstream list(item.substr(2));
        std::string fin;
        while (std::getline(list, fin, ',')) finalsOnKey[key].push_back(fin);
    }
    // emplace keeps the first key seen and the map is walked in key order, so a final listed on
    // two keys records the lower key character.
    for (const auto& kv : finalsOnKey) {
        for (const std::string& fin : kv.second) finalKey_.emplace(fin, kv.first);
    }
    for (char k1 = 'a'; k1 <= 'z'; ++k1) {
        const std::string initial = initialForKey(k1);
        if (initial.empty()) continue;
        for (const auto& kv : finalsOnKey) {
            for (const std::string& fin : kv.second)
                addSyllable(std::string{k1, kv.first}, spell(initial, fin));
        }
    }
    // E.g. ang sits on h in Microsoft and in Xiaohe: LeadingO gives "oh", Literal gives "ah",
    // while a Literal two-letter final such as ai keeps "ai".
    for (const char* fin : kZeroInitialFinals) {
        const std::string f(fin);
        const char key = finalKey_.count(f) ? finalKey_[f] : 0;
        std::string keys;
        switch (scheme.zeroStyle) {
            case ZeroInitialStyle::LeadingO:
                keys = std::string{'o', key};
                break;
            case ZeroInitialStyle::FirstLetter:
                keys = std::string{f[0], key};
                break;
            case ZeroInitialStyle::Literal:
                keys = f.size() == 1 ? f + f : f.size() == 2 ? f : std::string{f[0], key};
                break;
        }
        // A final with no key in this scheme leaves key 0, and such pairs are skipped, except
        // Literal two-letter finals, which need no key.
        if (keys.size() == 2 && keys[1] != 0) addSyllable(keys, f);
    }
}

// Unknown spellings are dropped, and each id is stored once per pair in first-added order.
void DoublePinyinTable::addSyllable(const std::string& keys, const std::string& spelling) {
    const int id = SyllableInventory::idOf(spelling);
    if (id < 0) return;
    std::vector<int>& ids = pairs_[keys];
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

const std::vector<int>& DoublePinyinTable::pair(char first, char second) const {
    static const std::vector<int> none;
    auto it = pairs_.find(std::string{first, second});
    return it == pairs_.end() ? none : it->second;
}

std::vector<int> DoublePinyinTable::initialOnly(char key) const {
    const std::string initial = initialForKey(key);
    if (initial.empty()) return {};
    return SyllableInventory::withInitial(initial);
}

}  // namespace orrery
