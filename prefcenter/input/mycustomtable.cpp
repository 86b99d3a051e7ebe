/*
 * A single-column QTableWidget with hidden headers and single-row selection, where row 0 holds
 * title cells and later rows hold one text each. insertRowContent appends rows after whatever
 * exists. getRowContent and clearEmptyRow both start at row 1 and treat a missing cell like empty
 * text, so the title row is never read back or removed.
 */
#include "mycustomtable.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>

MyCustomTable::MyCustomTable(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setShowGrid(false);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet("QTableWidget{border-style:solid;border-width:1px;border-color:#EFF2F7}");
}

MyCustomTable::~MyCustomTable() = default;

void MyCustomTable::addTableTitle(QVector<QString> titles) {
    for (int i = 0; i < titles.size(); ++i) {
        auto* item = new QTableWidgetItem(titles.at(i));
        QFont font = item->font();
        font.setPointSize(10);
        font.setWeight(QFont::Normal);
        item->setFont(font);
        item->setForeground(QBrush(Qt::black));
        item->setBackground(QBrush(QColor("#EFF2F7")));
        // Clearing both flags makes the title cells unselectable and disabled, so row selection
        // only ever lands on content rows.
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        setItem(0, i, item);
    }
}

void MyCustomTable::insertRowContent(QVector<QString> texts) {
    for (const QString& text : texts) {
        const int row = rowCount();
        insertRow(row);
        setItem(row, 0, new QTableWidgetItem(text));
    }
}

QString MyCustomTable::rowText(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    // A row inserted without an item reads as empty, the same as an item with empty text.
    return cell ? cell->text() : QString();
}

void MyCustomTable::getRowContent(QVector<QString>& out) const {
    for (int row = 1; row < rowCount(); ++row) {
        const QString text = rowText(row);
        if (!text.isEmpty()) out.append(text);
    }
}

void MyCustomTable::clearEmptyRow() {
    int row = 1;
    // rowCount() is re-read on every pass because removeRow shrinks the table. For example, with
    // rows title, "", "", "a", row 1 is removed twice and then "a" at row 1 is kept.
    while (row < rowCount()) {
        if (rowText(row).isEmpty()) {
            removeRow(row);  // the next row moved into this place
        } else {
            ++row;
        }
    }
}
