/*
 * Presents a store's entry list as a six-column table without copying it: each call reads the
 * store's vector directly, and row 0 holds the titles. data maps each role to texts, marker words,
 * the missing-file note, the font or the colors. Row changes go through appendRow, removeDataRow
 * and changeDataRow, which run the store's change inside the matching model notifications.
 * showStoreAgain resets the views when the store has read its file anew.
 */
#include "dicttablemodel.h"

#include <QBrush>
#include <QColor>

#include "filefoldercommon.h"

namespace {

constexpr int kEditColumn = 3;
constexpr int kDeleteColumn = 4;
const QColor kEvenRow("#EFF2F7");
const QColor kOddRow("#FFFFFF");
const QColor kText("#666666");
const QColor kMarker("#1987F6");
// The orange of the account page's state labels.
const QColor kMissing(255, 85, 0);
// In the third column, where an entry whose file is missing shows it.
constexpr int kMissingColumn = 2;
const char kMissingText[] = "文件缺失";

}  // namespace

// m_titles starts as six empty strings, so setTitles and text can index every column.
DictTableModel::DictTableModel(QObject* parent) : QAbstractTableModel(parent), m_titles(kColumns) {
    m_font.setPointSize(10);
    m_font.setWeight(QFont::Normal);
}

void DictTableModel::setTitles(const QVector<QString>& titles) {
    // Missing titles become empty and extra ones are dropped: four titles leave columns 4 and 5
    // blank.
    for (int i = 0; i < kColumns; ++i) m_titles[i] = i < titles.size() ? titles[i] : QString();
    emit dataChanged(index(0, 0), index(0, kColumns - 1));
}

void DictTableModel::setStore(FileFolderCommon* store) {
    beginResetModel();
    m_store = store;
    endResetModel();
}

int DictTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Three entries give four rows; without a store there is only the title row.
    return 1 + (m_store ? m_store->getUserDict().size() : 0);
}

int DictTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

Qt::ItemFlags DictTableModel::flags(const QModelIndex&) const { return Qt::NoItemFlags; }

QString DictTableModel::text(int row, int column) const {
    if (column < 0 || column >= kColumns || row < 0) return QString();
    if (row == 0) return m_titles[column];
    if (!m_store || row > m_store->getUserDict().size()) return QString();
    // Table row r shows entry r - 1; column 5, the default case, gives the key.
    const UserDict& entry = m_store->getUserDict()[row - 1];
    switch (column) {
        case 0:
            return entry.first;
        case 1:
            return entry.second;
        case 2:
            return entry.third;
        case kEditColumn:
            return QString::fromLatin1(kEditMarker);
        case kDeleteColumn:
            return QString::fromLatin1(kDeleteMarker);
        default:
            return entry.fourth;
    }
}

QVariant DictTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return QVariant();
    const int row = index.row();
    const int column = index.column();
    const bool marker = row > 0 && (column == kEditColumn || column == kDeleteColumn);
    switch (role) {
        case Qt::DisplayRole:
            if (marker) return QString::fromUtf8(column == kEditColumn ? "编辑" : "删除");
            // Checked after the markers and only true in column 2, so the note replaces just the
            // third cell's text.
            if (missingCell(row, column)) return QString::fromUtf8(kMissingText);
            return text(row, column);
        case Qt::UserRole:
            // The marker stays readable behind the shown word.
            return marker ? QVariant(text(row, column)) : QVariant();
        default:
            return look(row, column, role);
    }
}

QVariant DictTableModel::look(int row, int column, int role) const {
    const bool marker = row > 0 && (column == kEditColumn || column == kDeleteColumn);
    switch (role) {
        case Qt::FontRole:
            return m_font;
        case Qt::ForegroundRole:
            if (missingCell(row, column)) return QBrush(kMissing);
            return QBrush(row == 0 ? QColor(Qt::black) : marker ? kMarker : kText);
        case Qt::BackgroundRole:
            // Alternating from the title row, whichever rows came and went.
            return QBrush(row % 2 ? kOddRow : kEvenRow);
        default:
            return QVariant();
    }
}

bool DictTableModel::missingCell(int row, int column) const {
    return column == kMissingColumn && row > 0 && m_store && m_store->isMissing(row - 1);
}

void DictTableModel::appendRow(const std::function<void()>& change) {
    // The new row's index is the count before the change: with three rows it inserts row 3.
    // beginInsertRows comes before the store grows, so views never see a count the model has not
    // announced.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    change();
    endInsertRows();
}

void DictTableModel::removeDataRow(int row, const std::function<void()>& change) {
    beginRemoveRows(QModelIndex(), row, row);
    change();
    // After the removal is announced, the rows below the gap are repainted: removing row 2 of five
    // leaves rows 2 and 3 with their parity flipped.
    endRemoveRows();
    // The rows below changed from odd to even and back.
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(rowCount() - 1, kColumns - 1), {Qt::BackgroundRole});
}

void DictTableModel::changeDataRow(int row, const std::function<void()>& change) {
    // The row count stays the same, so one dataChanged for the whole row after the change is
    // enough.
    change();
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void DictTableModel::showStoreAgain() {
    // Nothing runs between the calls: the store already holds its new list, and the reset makes
    // views ask for every row again.
    beginResetModel();
    endResetModel();
}
