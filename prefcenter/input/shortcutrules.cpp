/*
 * Lookup and conflict rules for the five shortcut boxes, keyed by box index 0–4 into one table of
 * value key, switch key and default letter. Stored values have the form Ctrl+Shift+<letter>;
 * shortcutValue builds them and shortcutLetter parses them back.
 */
#include "shortcutrules.h"

#include <QStringList>

namespace prefcenter {

namespace {

struct Shortcut {
    const char* valueKey;
    const char* switchKey;
    const char* letter;
};

const Shortcut kShortcuts[kShortcutCount] = {
    {"shortcut/speech_shortcut_value", "shortcut/speech_shortcut_enable", "Z"},
    {"shortcut/input_engine_value", "shortcut/input_engine_enable", "X"},
    {"shortcut/chinese_english_punctuation_value", "shortcut/chinese_english_punctuation_enable", "C"},
    {"shortcut/simplified_traditional_value", "shortcut/simplified_traditional_enable", "M"},
    {"shortcut/full_half_angle_value", "shortcut/full_half_angle_enable", "N"},
};

bool valid(int index) { return index >= 0 && index < kShortcutCount; }

}  // namespace

QString shortcutKey(int index) {
    return valid(index) ? QString::fromLatin1(kShortcuts[index].valueKey) : QString();
}

QString shortcutSwitchKey(int index) {
    return valid(index) ? QString::fromLatin1(kShortcuts[index].switchKey) : QString();
}

QString shortcutDefaultLetter(int index) {
    return valid(index) ? QString::fromLatin1(kShortcuts[index].letter) : QString();
}

QString shortcutValue(const QString& letter) { return QStringLiteral("Ctrl+Shift+") + letter; }

QString shortcutLetter(const QString& value) {
    const QStringList pieces = value.split(QLatin1Char('+'));
    // Example: "Ctrl+Shift+Q" gives "Q", and "Ctrl+Q" gives a null string.
    return pieces.size() == 3 ? pieces.at(2) : QString();
}

ShortcutCheck checkShortcut(const QMap<int, QString>& accepted, int self, const QString& letter) {
    bool held = false;
    // The first scan asks whether any box, this one included, holds the letter. Only then does the
    // second scan look for a different box.
    for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) {
        if (it.value() == letter) {
            held = true;
            break;
        }
    }
    if (!held) {
        return {ShortcutCheck::Accept, -1};
    }
    for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) {
        // QMap iterates in ascending key order, so the conflict reports the lowest such index.
        if (it.key() != self && it.value() == letter) {
            return {ShortcutCheck::Conflict, it.key()};
        }
    }
    return {ShortcutCheck::Unchanged, -1};
}

}  // namespace prefcenter
