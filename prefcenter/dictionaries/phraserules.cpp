/*
 * Checks the custom-phrase editor's two fields when OK is pressed. Each field gets its warning on
 * its own, and an empty phrase is reported before any separator test. The phrase is accepted only
 * when both warnings stay empty.
 */
#include "phraserules.h"

namespace prefcenter {

const char kAbbreviationPattern[] = "[a-z]+";
const char kPositionPattern[] = "[1-9][0-9]{0,1}";
const char kEmptyWarning[] = "不能为空";
const char kSeparatorWarning[] = "不能含,或=";

bool phraseHasSeparator(const QString& phrase) {
    for (const QChar c : phrase) {
        if (c == ',' || c == '=' || c == '\n' || c == '\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            return true;
        }
    }
    return false;
}

PhraseCheck checkPhraseInput(const QString& abbreviation, const QString& phrase) {
    PhraseCheck check;
    if (abbreviation.isEmpty()) check.abbreviationWarning = QString::fromUtf8(kEmptyWarning);
    if (phrase.isEmpty()) {
        check.phraseWarning = QString::fromUtf8(kEmptyWarning);
        return check;
    }
    if (phraseHasSeparator(phrase)) {
        check.phraseWarning = QString::fromUtf8(kSeparatorWarning);
        return check;
    }
    // This line is reached only with a non-empty phrase that has no separator, so acceptance now
    // depends on the abbreviation alone. For example, ("", "你好") keeps the empty warning on the
    // abbreviation and gives accept false.
    check.accept = check.abbreviationWarning.isEmpty();
    return check;
}

}  // namespace prefcenter
