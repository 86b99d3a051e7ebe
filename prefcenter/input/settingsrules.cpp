/*
 * Pure conversion rules between stored INI text and control state. The read helpers parse flag
 * rows, booleans and list positions, with explicit fallbacks for values that do not fit.
 * groupWrite maps a button-group id to the key and value to write by scanning three tables in
 * turn: exclusive choices, flag rows, then single switches. The first table whose range holds the
 * id decides, and an id in none of them writes nothing.
 */
#include "settingsrules.h"

#include <QStringList>

namespace prefcenter {

bool readBool(const QVariant& value) {
    const QString text = value.toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare("false", Qt::CaseInsensitive) == 0);
}

bool flagAt(const QString& row, int pos) {
    // Negative positions, positions past the end and any character other than '1' all read as off.
    return pos >= 0 && pos < row.size() && row.at(pos) == QLatin1Char('1');
}

QString withFlag(const QString& row, int pos, bool on) {
    if (pos < 0) {
        return row;
    }
    QString out = row;
    // Example: row "10" with pos 4 is padded to "10000", and setting position 4 on gives "10001".
    if (out.size() <= pos) {
        out = out.leftJustified(pos + 1, QLatin1Char('0'));
    }
    out[pos] = on ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

bool statusBarBoxChecked(const QString& value) { return value != QLatin1String("1"); }

int speechLanguageIndex(const QString& value) {
    bool ok = false;
    const int n = value.toInt(&ok);
    // Example: "3" gives index 2, while "0", "11" and "abc" give -1.
    if (!ok || n < 1 || n > kSpeechLanguageCount) {
        return -1;
    }
    return n - 1;
}

int candidateCountIndex(const QString& value) {
    // indexOf compares exact text, so " 5" or "05" give -1.
    static const QStringList entries = {"3", "4", "5", "6", "7", "8", "9"};
    return entries.indexOf(value);
}

namespace {

struct FlagRow {
    int firstId;
    int lastId;
    const char* key;
};

const FlagRow kFlagRows[] = {
    {6, 8, "shortcut/page_turning_shortcut"},
    {13, 21, "phonetic/fuzzy_syllables"},
};

struct Choice {
    int firstId;
    int lastId;
    int offset;  // value written = id - offset
    const char* key;
};

// Exclusive groups: only the newly checked button writes.
const Choice kChoices[] = {
    {1, 2, 0, "common/input_mode"},
    {3, 5, 3, "shortcut/chinese_english_exchange"},
    {9, 10, 8, "speech/speech_operate_style"},
    {11, 12, 10, "phonetic/phonetic_habit"},
    {24, 25, 23, "five_stroke/input_style"},
    {28, 29, 27, "five_stroke/five_stroke_enter_function"},
};

struct Switch {
    int id;
    const char* key;
    bool asBool;  // booleans; otherwise "1"/"0"
};

// Non-exclusive single boxes: both notifications write.
const Switch kSwitches[] = {
    {26, "five_stroke/five_stroke_habit_decklink", false},
    {27, "five_stroke/five_stroke_habit_remind", false},
    {30, "shortcut/speech_shortcut_enable", true},
    {31, "shortcut/input_engine_enable", true},
    {32, "shortcut/chinese_english_punctuation_enable", true},
    {33, "shortcut/simplified_traditional_enable", true},
    {34, "shortcut/full_half_angle_enable", true},
    {35, "user_info/download_data_userdict", true},
    {36, "user_info/download_data_defined", true},
    {37, "user_info/download_data_config", true},
    {38, "user_info/upload_data_userdict", true},
    {39, "user_info/upload_data_defined", true},
    {40, "user_info/upload_data_config", true},
};

}  // namespace

std::optional<KeyWrite> groupWrite(int id, bool checked, const QMap<QString, QVariant>& cache) {
    for (const Choice& c : kChoices) {
        if (id >= c.firstId && id <= c.lastId) {
            if (!checked) {
                return std::nullopt;
            }
            // Example: id 4 falls in {3, 5, 3} and writes chinese_english_exchange = "1"; id 3
            // writes "0".
            return KeyWrite{QString::fromLatin1(c.key), QString::number(id - c.offset)};
        }
    }
    for (const FlagRow& r : kFlagRows) {
        if (id >= r.firstId && id <= r.lastId) {
            const QString key = QString::fromLatin1(r.key);
            // The cached row is edited rather than rebuilt, so other positions keep their stored
            // characters; for example, id 15 sets position 2 of fuzzy_syllables.
            return KeyWrite{key, withFlag(cache.value(key).toString(), id - r.firstId, checked)};
        }
    }
    for (const Switch& s : kSwitches) {
        if (id == s.id) {
            // The shortcut and user-info switches store a QVariant boolean, and the two
            // five-stroke switches store the text "1" or "0".
            const QVariant value = s.asBool ? QVariant(checked) : QVariant(QString(checked ? "1" : "0"));
            return KeyWrite{QString::fromLatin1(s.key), value};
        }
    }
    return std::nullopt;
}

// Example: id 32 gives box 2; ids 35–40 give -1.
int shortcutBoxOfSwitch(int id) { return id >= 30 && id <= 34 ? id - 30 : -1; }

}  // namespace prefcenter
