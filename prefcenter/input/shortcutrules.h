// The five configurable shortcuts: their keys, the stored "Ctrl+Shift+<letter>"
// form and the letter conflict between boxes.
#pragma once

#include <QMap>
#include <QString>

namespace prefcenter {

constexpr int kShortcutCount = 5;

// The settings key that box index writes; empty for an index outside 0..4.
QString shortcutKey(int index);
// The box's switch key ("..._enable"); empty outside 0..4.
QString shortcutSwitchKey(int index);
// The letter "恢复本页默认" gives box index: "Z", "X", "C", "M", "N".
QString shortcutDefaultLetter(int index);

// The stored value the boxes write for a letter.
QString shortcutValue(const QString& letter);
// The letter a stored value shows: its third "+"-separated piece when there are
// exactly three (empty pieces count); a null string for any other shape.
QString shortcutLetter(const QString& value);

struct ShortcutCheck {
    enum Kind { Accept, Conflict, Unchanged } kind;
    int otherBox;  // the first other box holding the letter when kind is Conflict
};

// Decides a newly chosen letter of box `self` against every box's accepted
// letter: free letters are accepted; a letter another box holds conflicts
// (first such box in index order); the box's own letter changes nothing.
ShortcutCheck checkShortcut(const QMap<int, QString>& accepted, int self, const QString& letter);

}  // namespace prefcenter
