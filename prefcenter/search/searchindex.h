// The settings search without widgets: the fixed index of page titles and
// their items, and the rows a typed text finds in it.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace prefcenter {

// Page title -> the texts of that page's items, in the page's order. The map
// visits the titles in ascending order of their UTF-16 code units.
QMap<QString, QStringList> buildSearchIndex();

struct SearchHits {
    QStringList rows;    // titles, and "title-->item" rows, in visiting order
    QString firstTitle;  // the title of the first row; empty without hits
};

// Case-insensitive substring search (simple case folding); an empty text finds nothing.
SearchHits searchSettings(const QMap<QString, QStringList>& index, const QString& text);

}  // namespace prefcenter
