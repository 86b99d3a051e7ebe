// A dictionary list as a six-column table: row 0 titles, then one row per
// entry (three texts, the "编辑" and "删除" cells, the hidden key). The table
// owns its store and passes every row change on to it; the rows are a view of
// the store's list, so opening, adding, editing and deleting cost what they
// change, however long the list.
#pragma once

#include <QString>
#include <QTableView>
#include <QVector>
#include <memory>

#include "dicttablemodel.h"
#include "filefoldercommon.h"

class CustomTable : public QTableView {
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
    // Five texts: a new entry, added to the store and shown. Six texts name
    // an entry the store holds, which the rows show already. false when the
    // store could not write the change (saveFailed tells why).
    bool insertRowContent(QVector<QString> texts);
    // Replaces the texts of the row's first cells and updates the store;
    // false as insertRowContent.
    bool updateRowContent(int row, QVector<QString> texts);
    // false as insertRowContent.
    bool removeRowContent(int row);
    // Appends the texts of columns 0, 1 and 2 of the row.
    void getRowContent(int row, QVector<QString>& out) const;
    QVector<UserDict>& getUserDict();
    // Shows the store as it is on disk now.
    void refresh();

    // Rows shown, the title row included.
    int rowCount() const;
    // The text of a cell as the rows hold it (markers as their literals).
    QString cellText(int row, int column) const;

    FileFolderCommon* store() const { return m_store.get(); }

    static constexpr const char* kEditMarker = DictTableModel::kEditMarker;
    static constexpr const char* kDeleteMarker = DictTableModel::kDeleteMarker;

signals:
    void updateClicked(int row);
    void deleteClicked(int row);
    // A change was not written: `file` names it, `reason` says why. The rows
    // show what the file holds.
    void saveFailed(QString file, QString reason);

public slots:
    void eventHandle(const QModelIndex& index);

protected:
    // The store for the table type: DictFile for 0, CellFolder otherwise.
    virtual std::unique_ptr<FileFolderCommon> createStore();

private:
    // After a change: rows read anew when the store re-read its file (it was
    // replaced, or a write failed and the store went back to the file);
    // false when the change was not written.
    bool followStore();

    int m_type = 0;
    int m_editColumn = -1;
    int m_deleteColumn = -1;
    DictTableModel* m_model;
    std::unique_ptr<FileFolderCommon> m_store;
};
