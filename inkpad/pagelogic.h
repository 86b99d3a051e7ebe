// What the two pages and their strip decide without a widget: how a candidate
// list lands in the cells, the pinyin text, the strip's table and place, the
// editing keys' names and the action buttons' places.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>
#include <vector>

#include "symboltables.h"

namespace inkpad {

// Cells of the single-character page: 0 the preview, 1..9 the grid, 10..13
// the phrase cells.
constexpr int kGridCells = 10;
constexpr int kPhraseCells = 4;
constexpr int kPhraseMaxLength = 3;
// Candidate labels of the line page.
constexpr int kLineLabels = 40;

// The pinyin as shown: alternatives separated by "|" instead of ",".
QString displayPinyin(const QString& pinyin);

// What showing a list does to the single-character page.
struct DisplayPlan {
    bool clear = false;                          // empty the cells first
    std::vector<std::pair<int, QString>> cells;  // cell index -> text, in order
    QStringList pinyins;                         // appended to the page's list
    QString firstWord;                           // the page's first word afterwards
    bool disableFirst = false;                   // mark `label_1` as the default choice
    bool askAssociation = false;                 // ask for the first word's association
};

// `associationCount` 0: a recognition result; 1: the answer to the automatic
// association of `firstWord` (phrases only); 2 or more: an association after a
// commit (shown fresh, no new request).
DisplayPlan planDisplay(const QVariantList& words, int associationCount, const QString& firstWord,
                        int currentIndent);

// The line page's labels: entry k into label k; a non-map entry leaves its
// label empty. At most `kLineLabels` entries.
QStringList lineWords(const QVariantList& words);

// The point size at which `textWidth` (measured at `pointSize`) fits a label
// of `labelWidth` with 10 pixels to spare; never below 1.
int fittedPointSize(int textWidth, int labelWidth, int pointSize);

// The strip's table for a category (0 editing keys, 1 punctuation, 2 digits,
// 3 letters), one-row or full; null for any other category.
const SymbolTable* stripTable(int category, bool mini);

// Strip cells are 30 x 28 pixels. The strip ends one pixel left of the expand
// button (left edge `x`, bottom edge `bottom`); before the first layout run
// (`x` 0) it takes a default place.
QRect stripGeometry(int x, int bottom, int columns, int rows);

// Border rules of the strip cell (row, column): neighbours share one line.
QString cellBorderRules(int row, int column, int rowCells, int rows);

// The hover picture of an "-inactive.png" picture.
QString activeIcon(const QString& icon);

// The name sent for editing key `id` (0..6), or an empty text.
QString functionKeyName(int id);

// Action buttons: drawback, overwrite, first choice.
struct ActionButtons {
    QRect drawBack;
    QRect overWrite;
    QRect firstScreen;
};
// Single-character page: a row along the bottom of a writing area of height
// `regionHeight`.
ActionButtons singlePageButtons(int regionHeight);
// Line page: a column at the right edge of a page of width `pageWidth`.
ActionButtons linePageButtons(int pageWidth);

}  // namespace inkpad
