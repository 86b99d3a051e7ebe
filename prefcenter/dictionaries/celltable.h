// The browser's catalogue: a title row, then one row per dictionary (name,
// word count, action, hidden id, hidden link). A click on an action cell that
// reads "下载" asks for a download of that row.
#pragma once

#include <QMap>
#include <QString>
#include <QTableWidget>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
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
    // The row listing the dictionary of this id; -1 when the list shown has none.
    int rowOf(const QString& id) const;

    // Fill the table from a catalogue query (a category index of the browser)
    // or from the dictionaries of one region. The table is emptied at once; the
    // query runs off the GUI thread and its rows come with the answer (marked
    // against the installed list as it is now), unless a later display asked
    // for another list meanwhile.
    void display(int category, QVector<UserDict>& installed);
    void display(QString ctgId, QVector<UserDict>& installed);
    // Region id -> name of every regional category, handed to `done` on the GUI
    // thread once the service answered (empty on failure).
    void getAllProvices(std::function<void(QMap<QString, QString>&)> done);
    // A list asked for has not arrived yet.
    bool loading() const { return m_loading; }

signals:
    // The list last asked for is shown (or its query failed).
    void listShown();
    // The record belongs to the receiver; fourth string is the row.
    void downloadClicked(UserDict* dict, QString url);

public slots:
    void eventHandle(QTableWidgetItem* item);

private:
    QString cellText(int row, int column) const;
    void insertCatalogueRows(const std::vector<ZqThesaurusResInfo>& entries,
                             const QVector<UserDict>& installed);
    // Empties the table and runs `query` off the GUI thread (skipped when a later
    // list was asked for before it started); its rows are shown if still wanted.
    void showList(std::function<int(ZqThesaurusResponse&, const std::atomic<bool>& cancel)> query,
                  const QVector<UserDict>& installed);

    // The number of the list last asked for; read by the worker as well.
    std::shared_ptr<std::atomic<int>> m_latest = std::make_shared<std::atomic<int>>(0);
    bool m_loading = false;
};
