// The strip's tables: rows of cell texts, an empty text being a blank cell.
// `mini_gongneng` holds the editing keys' icon paths, the others the text a
// click sends. Built once, never changed.
#pragma once

#include <QString>
#include <QVector>

using SymbolTable = QVector<QVector<QString>>;

// Icon path pattern of the strip's pictures.
extern const QString icon_name;

extern const SymbolTable mini_gongneng;
extern const SymbolTable mini_textShuZi;
extern const SymbolTable textShuZi;
extern const SymbolTable mini_textZiMu;
extern const SymbolTable textZiMu;
extern const SymbolTable mini_textBiaoDian;
extern const SymbolTable textBiaoDian;

// The strip button's style: %1 the border rules, %2 the icon, %3 the hover icon.
extern const QString specificBtn_sytle;
