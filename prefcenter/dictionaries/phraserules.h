// What the custom-phrase editor accepts. The file has no escaping, so a phrase
// holding a separator of its line would read back split differently.
#pragma once

#include <QString>

namespace prefcenter {

constexpr int kAbbreviationMaxLength = 16;
constexpr int kPhraseMaxLength = 64;
// Validator patterns: lower-case letters; a position 1 to 99.
extern const char kAbbreviationPattern[];
extern const char kPositionPattern[];
extern const char kEmptyWarning[];
extern const char kSeparatorWarning[];

// "," "=" or a line break.
bool phraseHasSeparator(const QString& phrase);

// The verdict on OK: which warning each field shows (empty: hidden) and
// whether the phrase goes out.
struct PhraseCheck {
    QString abbreviationWarning;
    QString phraseWarning;
    bool accept = false;
};

PhraseCheck checkPhraseInput(const QString& abbreviation, const QString& phrase);

}  // namespace prefcenter
