// A one-column table whose row 0 is a title row; every further row holds one
// text in column 0, an empty text meaning the row holds nothing.
#pragma once

#include <QString>
#include <QTableWidget>
#include <QVector>

class MyCustomTable : public QTableWidget {
    Q_OBJECT

public:
    explicit MyCustomTable(QWidget* parent = nullptr);
    ~MyCustomTable() override;

    // Title i goes into row 0, column i; the caller has made row 0 exist.
    void addTableTitle(QVector<QString> titles);
    // Appends one row per text.
    void insertRowContent(QVector<QString> texts);
    // Appends the non-empty column-0 texts after the title row, in row order.
    void getRowContent(QVector<QString>& out) const;
    // Removes every row after the title row whose text is empty.
    void clearEmptyRow();

private:
    QString rowText(int row) const;
};
