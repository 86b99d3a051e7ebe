/*
 * Keeps the recently used row as button texts and converts it to and from a stored line of
 * blank-separated symbols, mapping "&" to the button text "&&" and back.
 */
#include "recentrow.h"

namespace recentrow {

namespace {
const QString kAmp = QStringLiteral("&");
const QString kAmpShown = QStringLiteral("&&");
}  // namespace

QString displayText(const QString& symbol) { return symbol == kAmp ? kAmpShown : symbol; }

QString symbolText(const QString& display) { return display == kAmpShown ? kAmp : display; }

void moveToFront(QStringList& row, const QString& display) {
    QString carry = display;
    for (int i = 0; i < row.size(); ++i) {
        const QString was = row[i];
        row[i] = carry;
        // The old place is overwritten and the shift stops there, so a symbol already in the row
        // never appears twice.
        if (was == display) return;
        carry = was;
    }
}

QString toStored(const QStringList& row) {
    QStringList symbols;
    for (const QString& text : row) {
        if (!text.isEmpty()) symbols << symbolText(text);
    }
    return symbols.join(QLatin1Char(' '));
}

QStringList fromStored(const QString& stored, int size) {
    QStringList row;
    for (int i = 0; i < size; ++i) row << QString();
    const QStringList pieces = stored.split(QLatin1Char(' '));
    // From the last piece to the first, so that the first lands at place 0.
    for (int i = pieces.size() - 1; i >= 0; --i) {
        // Empty pieces, which come from doubled blanks or blanks at either end, are skipped.
        if (pieces[i].isEmpty()) continue;
        moveToFront(row, displayText(pieces[i]));
    }
    return row;
}

}  // namespace recentrow
