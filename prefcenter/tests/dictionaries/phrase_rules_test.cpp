// What the custom-phrase editor accepts: the two "不能为空" warnings, phrases
// that would read back split ("," "=" line breaks), and the validators'
// patterns for the abbreviation and the position.
#include <gtest/gtest.h>

#include <QRegExpValidator>

#include "phraserules.h"

namespace {

// One row of the phrase check table: the two inputs, the verdict expected from checkPhraseInput,
// and a name that becomes the test's suffix.
struct CheckCase {
    const char* name;
    const char* abbreviation;
    const char* phrase;
    // The abbreviation has a single possible warning, so true expects the "不能为空" text and false
    // expects an empty QString.
    bool abbreviationWarning;
    const char* phraseWarning;  // "" hidden
    bool accept;
};

// Lets gtest print a failing case by its name rather than by the struct's raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(prefcenterPhraseCheck, Verdict) {
    const CheckCase& c = GetParam();
    const prefcenter::PhraseCheck check =
        prefcenter::checkPhraseInput(QString::fromUtf8(c.abbreviation), QString::fromUtf8(c.phrase));
    EXPECT_EQ(check.abbreviationWarning, c.abbreviationWarning ? QString::fromUtf8("不能为空") : QString());
    EXPECT_EQ(check.phraseWarning, QString::fromUtf8(c.phraseWarning));
    EXPECT_EQ(check.accept, c.accept);
}

const char kEmpty[] = "不能为空";
const char kSeparator[] = "不能含,或=";

// SeparatorAndNoAbbreviation shows that both warnings are reported together: the phrase slot
// carries the separator warning while the abbreviation still gets the empty warning.
// FullWidthCommaIsText shows that only the ASCII comma counts as a separator.
const CheckCase kCheckCases[] = {
    {"BothEmpty", "", "", true, kEmpty, false},
    {"OnlyPhraseEmpty", "nh", "", false, kEmpty, false},
    {"OnlyAbbreviationEmpty", "", "你好", true, "", false},
    {"Accepted", "nh", "你好", false, "", true},
    {"Comma", "nh", "你,好", false, kSeparator, false},
    {"FullWidthCommaIsText", "nh", "你，好", false, "", true},
    {"Equals", "nh", "a=b", false, kSeparator, false},
    {"LineFeed", "nh", "a\nb", false, kSeparator, false},
    {"CarriageReturn", "nh", "a\rb", false, kSeparator, false},
    {"LineSeparator", "nh", "a\u2028b", false, kSeparator, false},
    {"SeparatorAndNoAbbreviation", "", "a,b", true, kSeparator, false},
};

// Each case name becomes a gtest name, so names must be unique and may use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(prefcenterInputs, prefcenterPhraseCheck, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PatternCase {
    const char* text;
    QValidator::State state;
};

// Validates the whole text from position 0 against a case-sensitive pattern. QRegExpValidator
// returns Intermediate when the text could still grow into a match and Invalid when it never can.
QValidator::State validate(const char* pattern, const char* text) {
    QRegExpValidator validator(QRegExp(pattern, Qt::CaseSensitive));
    QString input = QString::fromUtf8(text);
    int pos = 0;
    return validator.validate(input, pos);
}

TEST(prefcenterPhraseRules, AbbreviationIsLowerCaseLetters) {
    // Empty is Intermediate because letters can still be added. Any upper-case letter, digit,
    // space, Han character or comma makes the text Invalid. Sixteen letters are accepted, which
    // matches kAbbreviationMaxLength.
    const PatternCase cases[] = {{"nh", QValidator::Acceptable}, {"abcdefghijklmnop", QValidator::Acceptable},
                                 {"", QValidator::Intermediate}, {"Nh", QValidator::Invalid},
                                 {"n1", QValidator::Invalid},    {"n h", QValidator::Invalid},
                                 {"你", QValidator::Invalid},    {"n,", QValidator::Invalid}};
    for (const PatternCase& c : cases) {
        EXPECT_EQ(validate(prefcenter::kAbbreviationPattern, c.text), c.state) << c.text;
    }
    EXPECT_EQ(prefcenter::kAbbreviationMaxLength, 16);
    EXPECT_EQ(prefcenter::kPhraseMaxLength, 64);
}

TEST(prefcenterPhraseRules, PositionIsOneToNinetyNine) {
    // "0" and "01" being Invalid means no leading zero is allowed, and "100" being Invalid caps
    // the value at two digits, so only 1 to 99 are Acceptable.
    const PatternCase cases[] = {{"1", QValidator::Acceptable},  {"9", QValidator::Acceptable},
                                 {"10", QValidator::Acceptable}, {"99", QValidator::Acceptable},
                                 {"0", QValidator::Invalid},     {"01", QValidator::Invalid},
                                 {"100", QValidator::Invalid},   {"-1", QValidator::Invalid},
                                 {"a", QValidator::Invalid},     {"", QValidator::Intermediate}};
    for (const PatternCase& c : cases) {
        EXPECT_EQ(validate(prefcenter::kPositionPattern, c.text), c.state) << c.text;
    }
}

}  // namespace
