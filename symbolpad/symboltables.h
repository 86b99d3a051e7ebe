// The thirteen symbol tables of the panel, one per category tab, and the skin
// folder the panel takes its images from. Constant data, built before main runs.
#pragma once

#include <QString>
#include <QVector>

typedef QVector<QVector<QString>> SymbolTable;

namespace TAVRIN {
// Images of an outside candidate-panel package; "%1" takes a file name.
extern const QString icon_name;
}  // namespace TAVRIN

// An empty cell of a table: a disabled button without text or style of its own.
extern const QString kSymbolPlaceholder;

extern const SymbolTable textBiaoDian;
extern const SymbolTable textShuZiXuHao;
extern const SymbolTable textYSDW;
extern const SymbolTable textXLYB;
extern const SymbolTable textPYZY;
extern const SymbolTable textHZBS;
extern const SymbolTable textSPHZ;
extern const SymbolTable textLDZM;
extern const SymbolTable textEWZM;
extern const SymbolTable textZBF;
extern const SymbolTable textPJM;
extern const SymbolTable textPJM2;
extern const SymbolTable textTSFH;

// One category tab: its label widget, its text, its page widget and its table.
struct SymbolTab {
    const char* labelName;
    const char* text;  // UTF-8
    const char* pageName;
    const SymbolTable* table;
};

constexpr int kSymbolTabCount = 13;
// In tab order (index = place in the tab column and in the page stack).
extern const SymbolTab kSymbolTabs[kSymbolTabCount];

// Path of a skin image: the outside skin folder's file when it is there, else
// the panel's own picture of that name (":/skin/<file>").
QString skinImage(const char* file);
// The same choice with another folder pattern ("%1" takes the file name).
QString skinImageFrom(const QString& folderPattern, const char* file);

// The extra border rules of the symbol button at row r, cell c: a button drops
// its right border when a symbol stands to its right and its bottom border when
// one stands below it, so that neighbours share one line.
QString symbolCellBorders(const SymbolTable& table, int r, int c);

bool isSymbolPlaceholder(const QString& cell);
