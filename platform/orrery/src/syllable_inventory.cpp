/*
 * Holds the fixed syllable list and answers questions about it. A syllable's id is its index in
 * the sorted list, so idOf and withPrefix can binary-search it, and ids stay stable only while the
 * list keeps its order and content. The list and the index by initial are built on first use and
 * kept for the life of the process. Splitting a syllable into initial and final works on spelling
 * alone, so it also handles text that is not in the list.
 */
#include "syllable_inventory.h"

#include <algorithm>
#include <map>

namespace orrery {
namespace {

// Sorted; the standard Mandarin syllables plus the interjections (hm, m, n, ng)
// and the rare readings the dictionaries use (den, fiao, kei, nou, tei, zhei ...).
const char* const kSyllables[] = {
    "a",      "ai",    "an",   "ang",   "ao",    "ba",    "bai",   "ban",    "bang",  "bao",   "bei",
    "ben",    "beng",  "bi",   "bian",  "biao",  "bie",   "bin",   "bing",   "bo",    "bu",    "ca",
    "cai",    "can",   "cang", "cao",   "ce",    "cen",   "ceng",  "cha",    "chai",  "chan",  "chang",
    "chao",   "che",   "chen", "cheng", "chi",   "chong", "chou",  "chu",    "chua",  "chuai", "chuan",
    "chuang", "chui",  "chun", "chuo",  "ci",    "cong",  "cou",   "cu",     "cuan",  "cui",   "cun",
    "cuo",    "da",    "dai",  "dan",   "dang",  "dao",   "de",    "dei",    "den",   "deng",  "di",
    "dia",    "dian",  "diao", "die",   "ding",  "diu",   "dong",  "dou",    "du",    "duan",  "dui",
    "dun",    "duo",   "e",    "ei",    "en",    "eng",   "er",    "fa",     "fan",   "fang",  "fei",
    "fen",    "feng",  "fiao", "fo",    "fou",   "fu",    "ga",    "gai",    "gan",   "gang",  "gao",
    "ge",     "gei",   "gen",  "geng",  "gong",  "gou",   "gu",    "gua",    "guai",  "guan",  "guang",
    "gui",    "gun",   "guo",  "ha",    "hai",   "han",   "hang",  "hao",    "he",    "hei",   "hen",
    "heng",   "hm",    "hong", "hou",   "hu",    "hua",   "huai",  "huan",   "huang", "hui",   "hun",
    "huo",    "ji",    "jia",  "jian",  "jiang", "jiao",  "jie",   "jin",    "jing",  "jiong", "jiu",
    "ju",     "juan",  "jue",  "jun",   "ka",    "kai",   "kan",   "kang",   "kao",   "ke",    "kei",
    "ken",    "keng",  "kong", "kou",   "ku",    "kua",   "kuai",  "kuan",   "kuang", "kui",   "kun",
    "kuo",    "la",    "lai",  "lan",   "lang",  "lao",   "le",    "lei",    "leng",  "li",    "lia",
    "lian",   "liang", "liao", "lie",   "lin",   "ling",  "liu",   "lo",     "long",  "lou",   "lu",
    "luan",   "lue",   "lun",  "luo",   "lv",    "m",     "ma",    "mai",    "man",   "mang",  "mao",
    "me",     "mei",   "men",  "meng",  "mi",    "mian",  "miao",  "mie",    "min",   "ming",  "miu",
    "mo",     "mou",   "mu",   "n",     "na",    "nai",   "nan",   "nang",   "nao",   "ne",    "nei",
    "nen",    "neng",  "ng",   "ni",    "nian",  "niang", "niao",  "nie",    "nin",   "ning",  "niu",
    "nong",   "nou",   "nu",   "nuan",  "nue",   "nuo",   "nv",    "o",      "ou",    "pa",    "pai",
    "pan",    "pang",  "pao",  "pei",   "pen",   "peng",  "pi",    "pian",   "piao",  "pie",   "pin",
    "ping",   "po",    "pou",  "pu",    "qi",    "qia",   "qian",  "qiang",  "qiao",  "qie",   "qin",
    "qing",   "qiong", "qiu",  "qu",    "quan",  "que",   "qun",   "ran",    "rang",  "rao",   "re",
    "ren",    "reng",  "ri",   "rong",  "rou",   "ru",    "ruan",  "rui",    "run",   "ruo",   "sa",
    "sai",    "san",   "sang", "sao",   "se",    "sen",   "seng",  "sha",    "shai",  "shan",  "shang",
    "shao",   "she",   "shei", "shen",  "sheng", "shi",   "shou",  "shu",    "shua",  "shuai", "shuan",
    "shuang", "shui",  "shun", "shuo",  "si",    "song",  "sou",   "su",     "suan",  "sui",   "sun",
    "suo",    "ta",    "tai",  "tan",   "tang",  "tao",   "te",    "tei",    "teng",  "ti",    "tian",
    "tiao",   "tie",   "ting", "tong",  "tou",   "tu",    "tuan",  "tui",    "tun",   "tuo",   "wa",
    "wai",    "wan",   "wang", "wei",   "wen",   "weng",  "wo",    "wu",     "xi",    "xia",   "xian",
    "xiang",  "xiao",  "xie",  "xin",   "xing",  "xiong", "xiu",   "xu",     "xuan",  "xue",   "xun",
    "ya",     "yan",   "yang", "yao",   "ye",    "yi",    "yin",   "ying",   "yo",    "yong",  "you",
    "yu",     "yuan",  "yue",  "yun",   "za",    "zai",   "zan",   "zang",   "zao",   "ze",    "zei",
    "zen",    "zeng",  "zha",  "zhai",  "zhan",  "zhang", "zhao",  "zhe",    "zhei",  "zhen",  "zheng",
    "zhi",    "zhong", "zhou", "zhu",   "zhua",  "zhuai", "zhuan", "zhuang", "zhui",  "zhun",  "zhuo",
    "zi",     "zong",  "zou",  "zu",    "zuan",  "zui",   "zun",   "zuo",
};

// Built once from the array; it must stay sorted, since idOf and withPrefix binary-search it.
const std::vector<std::string>& table() {
    static const std::vector<std::string> t(std::begin(kSyllables), std::end(kSyllables));
    return t;
}

// Groups every id by the initial that initialOf gives. Syllables without one, such as a, ai or er,
// land under the empty key, and each list keeps ascending id order.
const std::map<std::string, std::vector<int>, std::less<>>& byInitial() {
    static const auto m = [] {
        std::map<std::string, std::vector<int>, std::less<>> out;
        const auto& t = table();
        for (int id = 0; id < static_cast<int>(t.size()); ++id) {
            out[std::string(SyllableInventory::initialOf(t[id]))].push_back(id);
        }
        return out;
    }();
    return m;
}

}  // namespace

int SyllableInventory::count() { return static_cast<int>(table().size()); }

// lower_bound finds the first entry not less than the spelling, and only an exact match gives an
// id, so a prefix such as zho returns -1.
int SyllableInventory::idOf(std::string_view spelling) {
    const auto& t = table();
    auto it = std::lower_bound(t.begin(), t.end(), spelling,
                               [](const std::string& a, std::string_view b) { return a < b; });
    if (it == t.end() || *it != spelling) return -1;
    return static_cast<int>(it - t.begin());
}

const std::string& SyllableInventory::spelling(int id) {
    static const std::string empty;
    // An out-of-range id gives an empty spelling instead of failing.
    if (id < 0 || id >= count()) return empty;
    return table()[id];
}

bool SyllableInventory::isInitial(std::string_view text) {
    // Y and w count as initials, so ya and wo have an initial and a final; only lower-case letters
    // match.
    if (text == "zh" || text == "ch" || text == "sh") return true;
    return text.size() == 1 &&
           std::string_view("bpmfdtnlgkhjqxrzcsyw").find(text[0]) != std::string_view::npos;
}

std::string_view SyllableInventory::initialOf(std::string_view syllable) {
    // Two letters are tried first, so zhang yields zh rather than z. ng yields n, since ng is not
    // an initial, and a vowel-led syllable such as an yields an empty view.
    if (syllable.size() >= 2 && isInitial(syllable.substr(0, 2))) return syllable.substr(0, 2);
    if (!syllable.empty() && isInitial(syllable.substr(0, 1))) return syllable.substr(0, 1);
    return {};
}

std::string_view SyllableInventory::finalOf(std::string_view syllable) {
    // The rest after the initial: zhang gives ang, ng gives g, and an gives an whole.
    return syllable.substr(initialOf(syllable).size());
}

// An unknown initial gives a shared empty list; the empty string returns the syllables that have
// no initial.
const std::vector<int>& SyllableInventory::withInitial(std::string_view initial) {
    static const std::vector<int> none;
    const auto& m = byInitial();
    auto it = m.find(initial);
    return it == m.end() ? none : it->second;
}

// Sorted order puts every syllable with the prefix in one run starting at lower_bound. For zh that
// run is zha through zhuo, and an empty prefix returns every id.
std::vector<int> SyllableInventory::withPrefix(std::string_view prefix) {
    std::vector<int> out;
    const auto& t = table();
    auto it = std::lower_bound(t.begin(), t.end(), prefix,
                               [](const std::string& a, std::string_view b) { return a < b; });
    for (; it != t.end() && std::string_view(*it).substr(0, prefix.size()) == prefix; ++it) {
        out.push_back(static_cast<int>(it - t.begin()));
    }
    return out;
}

}  // namespace orrery
