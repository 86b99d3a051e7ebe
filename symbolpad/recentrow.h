// The row of recently used symbols as plain data: the texts of its buttons,
// most recent first, "" for an empty place. A symbol stands in it at most once.
// The ampersand is kept as "&&", the button text that shows one "&".
#pragma once

#include <QString>
#include <QStringList>

namespace recentrow {

constexpr int kSize = 17;

// Button text of a symbol: "&" becomes "&&".
QString displayText(const QString& symbol);
// The symbol behind a button text: "&&" becomes "&".
QString symbolText(const QString& display);

// Puts `display` at place 0. The places before its old place move one to the
// right and its old place is overwritten; a symbol not in the row pushes every
// text right and the last one drops out. Empty places shift like the others.
void moveToFront(QStringList& row, const QString& display);

// The stored form: the non-empty texts from left to right as symbols, joined
// by one blank.
QString toStored(const QStringList& row);

// A row of `size` places from the stored form: its pieces in stored order, a
// repeated piece at its first place, at most `size` of them.
QStringList fromStored(const QString& stored, int size = kSize);

}  // namespace recentrow
