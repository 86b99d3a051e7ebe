// How the input pages turn "inputmethod.ini" values into control states and
// control changes into values: decided here, without widgets, so every rule
// has a table test.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace prefcenter {

// Qt's text-to-boolean rule: empty, "0" and "false" (any case) are false.
bool readBool(const QVariant& value);

// One character of a flag row ("1" on, "0" off); positions past the end read off.
bool flagAt(const QString& row, int pos);

// The row with position pos set. A row too short for pos is padded with "0"
// first, so the change is never lost.
QString withFlag(const QString& row, int pos, bool on);

// The "隐藏状态栏" box is ticked unless the stored value is "1".
bool statusBarBoxChecked(const QString& value);

// Index of the stored speech language in the list (value minus 1), or -1 when
// the value is not 1..10.
int speechLanguageIndex(const QString& value);
constexpr int kSpeechLanguageCount = 10;

// The position in the candidate-count list ("3".."9") of a stored value, or -1.
int candidateCountIndex(const QString& value);

struct KeyWrite {
    QString key;
    QVariant value;
    bool operator==(const KeyWrite& o) const { return key == o.key && value == o.value; }
};

// What a toggled button of the eleven button groups writes. Buttons of an
// exclusive group act on the checked notification only; the flag-row ids
// change one character of the cached row. Unknown ids write nothing.
std::optional<KeyWrite> groupWrite(int id, bool checked, const QMap<QString, QVariant>& cache);

// Ids 30..34: the shortcut box that the switch enables (0..4), else -1.
int shortcutBoxOfSwitch(int id);

}  // namespace prefcenter
