// Double-pinyin layouts: every syllable typed with two keys, an initial key
// and a final key. Scheme numbers are those of the "par_param_submethod"
// parameter; platform/orrery/README.md lists each layout.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orrery {

enum class ZeroInitialStyle {
    LeadingO,     // "o" then the final's key: ang = "oh"
    Literal,      // two-letter finals as spelled, one letter doubled, ang/eng by first letter + key
    FirstLetter,  // the final's first letter then its key: ang = "ag" when ang sits on g
};

struct DoublePinyinScheme {
    int number = 0;
    const char* name = "";
    char zhKey = 0;
    char chKey = 0;
    char shKey = 0;
    const char* finals = "";  // "q:iu w:ia,ua ..." (a ';' key is typed as an apostrophe)
    ZeroInitialStyle zeroStyle = ZeroInitialStyle::LeadingO;
};

class DoublePinyinTable {
public:
    // Null for a number outside 1..7.
    static const DoublePinyinTable* forScheme(int number);

    // Syllable ids of a key pair (the second key may be an apostrophe standing for ';').
    const std::vector<int>& pair(char first, char second) const;
    // Syllable ids whose initial key is `key` (abbreviation of an unfinished syllable).
    std::vector<int> initialOnly(char key) const;
    const DoublePinyinScheme& scheme() const { return scheme_; }

private:
    explicit DoublePinyinTable(const DoublePinyinScheme& scheme);
    void addSyllable(const std::string& keys, const std::string& spelling);
    std::string initialForKey(char key) const;

    DoublePinyinScheme scheme_;
    std::map<std::string, std::vector<int>> pairs_;
    std::map<std::string, char> finalKey_;
};

}  // namespace orrery
