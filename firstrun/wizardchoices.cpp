/*
 * Converts between the stored settings map and WizardChoices, and from WizardChoices to the
 * ordered key list save() writes. applyStoredSettings() reads each "group/key" with a fixed rule
 * per choice. settingsToWrite() emits the common and shortcut keys for both modes, but only the
 * chosen mode's own keys. Flag rows are strings of '1'/'0', one character per choice.
 */
#include "wizardchoices.h"

namespace firstrun {

namespace {

// The scheme numbers storedPlan() accepts; anything outside 1..7 or not a number, such as "9" or
// "abc", becomes "1".
constexpr int kFirstPlan = 1;
constexpr int kLastPlan = 7;

// An absent key gives an invalid QVariant, which reads as 0 here and as an empty string in text(),
// so the rules below treat a missing key like a stored 0.
int number(const QMap<QString, QVariant>& stored, const char* key) { return stored.value(key).toInt(); }

QString text(const QMap<QString, QVariant>& stored, const char* key) { return stored.value(key).toString(); }

// A row of "1"/"0" characters; positions past the end count as "0".
template <std::size_t N>
void readFlags(const QString& row, std::array<bool, N>& flags) {
    for (std::size_t i = 0; i < N; ++i) {
        flags[i] = int(i) < row.size() && row.at(int(i)) == QLatin1Char('1');
    }
}

// The inverse of readFlags(): always exactly N characters, so a row written here reads back to the
// same flags.
template <std::size_t N>
QString flagRow(const std::array<bool, N>& flags) {
    QString row;
    for (bool on : flags) {
        row += on ? QLatin1Char('1') : QLatin1Char('0');
    }
    return row;
}

QString bit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

QStringList candidateCounts() { return {"3", "4", "5", "6", "7", "8", "9"}; }

void applyStoredSettings(const QMap<QString, QVariant>& stored, WizardChoices& c) {
    // Only a stored 1 selects pinyin; any other value, an absent key included, selects wubi, not
    // the struct's pinyin default.
    c.inputMode = number(stored, "common/input_mode") == 1 ? kPinyinMode : kWubiMode;
    const QString count = text(stored, "common/preliminary_word_num");
    // A count outside "3".."9", or an absent one, keeps the current value ("5" by default).
    if (candidateCounts().contains(count)) {
        c.candidateCount = count;
    }
    c.hideStatusBar = number(stored, "common/status_bar_display") == 0;
    c.exclusiveMode = number(stored, "common/oneself_mode") != 0;
    c.fullPinyin = number(stored, "phonetic/phonetic_habit") == 1;
    c.initials = number(stored, "phonetic/full_phonetic_initials") == 1;
    readFlags(text(stored, "phonetic/fuzzy_syllables"), c.fuzzy);
    c.wubiPinyin = number(stored, "five_stroke/input_style") == 1;
    // These two only ever turn off: a stored 0 or an absent key clears them, and any other value
    // leaves the current choice as it is.
    if (number(stored, "five_stroke/five_stroke_habit_decklink") == 0) {
        c.autoCommit = false;
    }
    if (number(stored, "five_stroke/five_stroke_habit_remind") == 0) {
        c.remind = false;
    }
    c.enterCommits = number(stored, "five_stroke/five_stroke_enter_function") == 1;
    const QString exchange = text(stored, "shortcut/chinese_english_exchange");
    // Only "1" and "2" are recognised; anything else, an absent key included, means no switch key.
    c.exchange = exchange == "1" ? Exchange::Shift : exchange == "2" ? Exchange::Ctrl : Exchange::None;
    c.keepOnSwitch = text(stored, "shortcut/exchange_handle") == "1";
    readFlags(text(stored, "shortcut/page_turning_shortcut"), c.pageTurning);
}

QString storedPlan(const QVariant& stored) {
    bool ok = false;
    const int plan = stored.toInt(&ok);  // read as the chooser reads it
    return ok && plan >= kFirstPlan && plan <= kLastPlan ? QString::number(plan)
                                                         : QString::number(kFirstPlan);
}

QVector<SettingsEntry> settingsToWrite(const WizardChoices& c) {
    QVector<SettingsEntry> out;
    auto add = [&out](const char* key, const QString& value) { out.append(SettingsEntry(key, value)); };
    // Any mode other than wubi is written as pinyin, so the stored mode is always 1 or 2.
    const bool pinyin = c.inputMode != kWubiMode;
    add("common/input_mode", QString::number(pinyin ? kPinyinMode : kWubiMode));
    add("common/preliminary_word_num", c.candidateCount);
    add("common/status_bar_display", c.hideStatusBar ? "0" : "1");
    add("common/oneself_mode", bit(c.exclusiveMode));
    // The other mode's keys are not written, so whatever the store already holds for them stays
    // untouched.
    if (pinyin) {
        if (c.fullPinyin) {
            add("phonetic/phonetic_habit", "1");
            add("phonetic/full_phonetic_initials", bit(c.initials));
        } else {
            add("phonetic/phonetic_habit", "2");
            add("phonetic/double_phonetic_plan", c.plan);
        }
        add("phonetic/fuzzy_syllables", flagRow(c.fuzzy));
    } else {
        add("five_stroke/input_style", c.wubiPinyin ? "1" : "2");
        add("five_stroke/five_stroke_habit_decklink", bit(c.autoCommit));
        add("five_stroke/five_stroke_habit_remind", bit(c.remind));
        add("five_stroke/five_stroke_enter_function", c.enterCommits ? "1" : "2");
    }
    // Written as the enum's number (0, 1 or 2), the same digits applyStoredSettings() reads back.
    add("shortcut/chinese_english_exchange", QString::number(int(c.exchange)));
    add("shortcut/exchange_handle", bit(c.keepOnSwitch));
    add("shortcut/page_turning_shortcut", flagRow(c.pageTurning));
    return out;
}

}  // namespace firstrun
