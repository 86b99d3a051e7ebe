// A dictionary list as a six-column table: row 0 titles, then one row per
// entry (three texts, the "编辑" and "删除" cells, the hidden key). The table
// owns its store and passes every row change on to it.
#pragma once

#include <QString>
#include <QTableWidget>
#include <QVector>
#include <memory>

#include "filefoldercommon.h"

class CustomTable : public QTableWidget {
    Q_OBJECT

public:
    explicit CustomTable(QWidget* parent = nullptr);
    ~CustomTable() override;

    // 0: custom phrases; any other value: cloud dictionaries.
    void setTableType(int type) { m_type = type; }
    // The columns whose clicks mean edit and delete; -1 for none.
    void setClickedEvent(int editColumn, int deleteColumn);

    // Titles into row 0, then the store is made, loaded and shown.
    void addTableTitle(QVector<QString> titles);
    // Five texts: a new entry, added to the store; six: an entry it holds.
    void insertRowContent(QVector<QString> texts);
    // Replaces the texts of the row's first cells and updates the store.
    void updateRowContent(int row, QVector<QString> texts);
    void removeRowContent(int row);
    // Appends the texts of columns 0, 1 and 2 of the row.
    void getRowContent(int row, QVector<QString>& out) const;
    QVector<UserDict>& getUserDict();
    // Shows the store as it is on disk now.
    void refresh();

    FileFolderCommon* store() const { return m_store.get(); }

    static const char kEditMarker[];
    static const char kDeleteMarker[];

signals:
    void updateClicked(int row);
    void deleteClicked(int row);

public slots:
    void eventHandle(QTableWidgetItem* item);

protected:
    // The store for the table type: DictFile for 0, CellFolder otherwise.
    virtual std::unique_ptr<FileFolderCommon> createStore();

private:
    void insertEntry(const UserDict& entry);
    void showStore();
    void showStoreIfReloaded();
    QString cellText(int row, int column) const;

    int m_type = 0;
    int m_editColumn = -1;
    int m_deleteColumn = -1;
    std::unique_ptr<FileFolderCommon> m_store;
};
