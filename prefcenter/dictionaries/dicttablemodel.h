// What a dictionary table shows: row 0 the titles, then one row per entry of
// the table's store, in the store's order: its three texts, the "编辑" and
// "删除" cells and the hidden key; an entry the store finds missing (a cloud
// dictionary without its file) says "文件缺失" in its third cell. The store
// holds the entries; the model only reads them, so a table costs nothing per
// row beyond the store's own list.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <QVector>
#include <functional>

class FileFolderCommon;

class DictTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 6;
    static constexpr int kKeyColumn = 5;
    static constexpr char kEditMarker[] = "tavrin_edit";
    static constexpr char kDeleteMarker[] = "tavrin_del";

    explicit DictTableModel(QObject* parent = nullptr);

    void setTitles(const QVector<QString>& titles);
    void setStore(FileFolderCommon* store);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Cells are neither selected nor edited; their clicks still reach the view.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a cell stands for: a marker cell gives its marker.
    QString text(int row, int column) const;

    // Each runs `change` on the store between the model's notifications for
    // the rows it touches.
    void appendRow(const std::function<void()>& change);
    void removeDataRow(int row, const std::function<void()>& change);
    void changeDataRow(int row, const std::function<void()>& change);
    // The store's list changed as a whole (read anew).
    void showStoreAgain();

private:
    QVariant look(int row, int column, int role) const;
    // The cell that says the entry's file is missing, in place of its text.
    bool missingCell(int row, int column) const;

    QVector<QString> m_titles;
    FileFolderCommon* m_store = nullptr;
    QFont m_font;
};
