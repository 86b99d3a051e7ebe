// The browser's catalogue: a title row, then one row per dictionary (name,
// word count, action, hidden id, hidden link). A click on an action cell that
// reads "下载" asks for a download of that row.
#pragma once

#include <QMap>
#include <QString>
#include <QTableWidget>
#include <QVector>
#include <vector>

#include "userdict.h"
#include "zq_thesaurus_types.h"

class CellTable : public QTableWidget {
    Q_OBJECT

public:
    explicit CellTable(QWidget* parent = nullptr);

    void addTableTitle(QVector<QString> titles);
    void insertRowContent(QVector<QString> texts);
    // Sets the text of column 2 of the row and nothing else.
    void updateRowContent(int row, QString text);
    // Removes every row below the title row.
    void refresh();

    // Fill the table from a catalogue query (a category index of the browser)
    // or from the dictionaries of one region.
    void display(int category, QVector<UserDict>& installed);
    void display(QString ctgId, QVector<UserDict>& installed);
    // Region id -> name of every regional category.
    void getAllProvices(QMap<QString, QString>& out);

signals:
    // The record belongs to the receiver; fourth string is the row.
    void downloadClicked(UserDict* dict, QString url);

public slots:
    void eventHandle(QTableWidgetItem* item);

private:
    QString cellText(int row, int column) const;
    void insertCatalogueRows(const std::vector<ZqThesaurusResInfo>& entries,
                             const QVector<UserDict>& installed);
};
