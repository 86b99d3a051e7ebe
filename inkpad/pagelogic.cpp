/*
 * Implements, as pure functions, the decisions that the two pages and the symbol strip make
 * without a widget. planDisplay maps a candidate list to cell indices and texts for the
 * single-character page, lineWords clips a list for the line page, and the other functions compute
 * pinyin text, font fitting, strip tables, strip geometry and borders, key names and action-button
 * rectangles. None of them keeps state, so they can be called in any order.
 */
#include "pagelogic.h"

#include <QVariantMap>
#include <algorithm>

namespace inkpad {

namespace {
// Characters, not UTF-16 units: a rare character outside the basic plane is one.
int charCount(const QString& text) { return text.toUcs4().size(); }
}  // namespace

QString displayPinyin(const QString& pinyin) {
    QString shown = pinyin;
    // Every comma becomes a bar: "zhong,chong" shows as "zhong|chong".
    shown.replace(QLatin1Char(','), QLatin1Char('|'));
    return shown;
}

DisplayPlan planDisplay(const QVariantList& words, int associationCount, const QString& firstWord,
                        int currentIndent) {
    DisplayPlan plan;
    // Only the answer to the automatic association keeps the current cells; every other kind
    // empties them first.
    plan.clear = associationCount != 1;
    plan.firstWord = firstWord;
    int single = 0;
    int phrase = 0;
    // Phrase cells follow the grid at indices 10 to 13; a phrase longer than three characters, or
    // one past the fourth, is dropped without using a cell.
    auto putPhrase = [&](const QString& text) {
        if (phrase < kPhraseCells && charCount(text) <= kPhraseMaxLength) {
            plan.cells.emplace_back(kGridCells + phrase, text);
            ++phrase;
        }
    };
    for (const QVariant& entry : words) {
        if (entry.type() != QVariant::Map) continue;
        const QVariantMap map = entry.toMap();
        const QString word = map.value(QStringLiteral("word")).toString();
        if (associationCount == 1) {
            // Every entry, even a single character, becomes firstWord plus the entry: a
            // one-character firstWord with a two-character entry fits, while a three-character
            // entry makes four characters and is dropped.
            putPhrase(firstWord + word);
            continue;
        }
        if (charCount(word) != 1) {
            putPhrase(word);
            continue;
        }
        // Pinyin is collected for every single character, including those past the grid's last
        // cell.
        plan.pinyins << displayPinyin(map.value(QStringLiteral("pinyin")).toString());
        if (single >= kGridCells) continue;
        // The first single character fills both preview cell 0 and grid cell 1, so the next goes
        // to cell 2: singles a, b, c give 0:a, 1:a, 2:b, 3:c. After nine singles, single reaches
        // 10 and later ones add only pinyin.
        if (single == 0) {
            plan.cells.emplace_back(0, word);
            // Only a recognition result replaces firstWord; for 2 or more, the caller's firstWord
            // is kept.
            if (associationCount == 0) plan.firstWord = word;
            plan.cells.emplace_back(1, word);
            single = 2;
        } else {
            plan.cells.emplace_back(single, word);
            ++single;
        }
    }
    plan.disableFirst = currentIndent == 1 && associationCount == 1;
    plan.askAssociation = associationCount == 0;
    return plan;
}

QStringList lineWords(const QVariantList& words) {
    QStringList out;
    for (int k = 0; k < words.size() && k < kLineLabels; ++k) {
        const QVariant& entry = words.at(k);
        out << (entry.type() == QVariant::Map ? entry.toMap().value(QStringLiteral("word")).toString()
                                              : QString());
    }
    return out;
}

int fittedPointSize(int textWidth, int labelWidth, int pointSize) {
    // Text that already fits, or that measures zero or less, keeps its size. Text 200 wide at 18pt
    // in a 110-wide label gives (110 - 10) * 18 / 200 = 9.
    if (textWidth <= labelWidth || textWidth <= 0) return pointSize;
    return std::max(1, (labelWidth - 10) * pointSize / textWidth);
}

const SymbolTable* stripTable(int category, bool mini) {
    switch (category) {
        case 0:
            return &mini_gongneng;
        case 1:
            return mini ? &mini_textBiaoDian : &textBiaoDian;
        case 2:
            return mini ? &mini_textShuZi : &textShuZi;
        case 3:
            return mini ? &mini_textZiMu : &textZiMu;
        default:
            return nullptr;
    }
}

QRect stripGeometry(int x, int bottom, int columns, int rows) {
    constexpr int kCellWidth = 30;
    constexpr int kCellHeight = 28;
    if (x == 0) return QRect(20, 358, 300, 28);
    // With x 400, bottom 370, 10 columns and 1 row the result is QRect(100, 343, 300, 28).
    return QRect(x - kCellWidth * columns, bottom - kCellHeight * rows + 1, kCellWidth * columns,
                 kCellHeight * rows);
}

QString cellBorderRules(int row, int column, int rowCells, int rows) {
    QString rules;
    // Each cell drops its right border unless it is in the last column, and its bottom border
    // unless it is in the last row, so adjoining cells show one shared line.
    if (column != rowCells - 1) rules += QStringLiteral("border-right: none;");
    if (row != rows - 1) rules += QStringLiteral("border-bottom: none;");
    return rules;
}

QString activeIcon(const QString& icon) {
    QString active = icon;
    active.replace(QStringLiteral("-inactive.png"), QStringLiteral("-active.png"));
    return active;
}

QString functionKeyName(int id) {
    static const char* const names[] = {"fake_left",      "fake_up",    "fake_down", "fake_right",
                                        "fake_backspace", "fake_space", "fake_enter"};
    // Ids outside the array's bounds give an empty text instead of reading past it.
    if (id < 0 || id >= int(sizeof names / sizeof *names)) return QString();
    return QString::fromLatin1(names[id]);
}

ActionButtons singlePageButtons(int regionHeight) {
    // With regionHeight 300, h is 299 and the 25-high buttons span y 275 to 299, ending on the
    // area's last row.
    const int h = regionHeight - 1;
    return {QRect(0, h - 24, 90, 25), QRect(90, h - 24, 90, 25), QRect(180, h - 24, 90, 25)};
}

ActionButtons linePageButtons(int pageWidth) {
    const int left = pageWidth - 1 - 29;
    return {QRect(left, 50, 30, 80), QRect(left, 130, 30, 80), QRect(left, 210, 30, 100)};
}

}  // namespace inkpad
