#include "customtable.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "cellfolder.h"
#include "dictfile.h"
#include "tablelook.h"

const char CustomTable::kEditMarker[] = "tavrin_edit";
const char CustomTable::kDeleteMarker[] = "tavrin_del";

namespace {

constexpr int kKeyColumn = 5;
const QColor kEvenRow("#EFF2F7");
const QColor kOddRow("#FFFFFF");

QTableWidgetItem* makeCell(const QString& text) {
    const bool edit = text == CustomTable::kEditMarker;
    const bool del = text == CustomTable::kDeleteMarker;
    auto* cell = new QTableWidgetItem(edit  ? QString::fromUtf8("编辑")
                                      : del ? QString::fromUtf8("删除")
                                            : text);
    // The marker stays readable behind the shown word.
    if (edit || del) cell->setData(Qt::UserRole, text);
    QFont font = cell->font();
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    cell->setFont(font);
    cell->setForeground(QBrush(QColor(edit || del ? "#1987F6" : "#666666")));
    cell->setFlags(cell->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    return cell;
}

}  // namespace

CustomTable::CustomTable(QWidget* parent) : QTableWidget(parent) {
    prefcenter::applyTableLook(this);
    connect(this, &QTableWidget::itemClicked, this, &CustomTable::eventHandle);
}

CustomTable::~CustomTable() = default;

void CustomTable::setClickedEvent(int editColumn, int deleteColumn) {
    m_editColumn = editColumn;
    m_deleteColumn = deleteColumn;
}

std::unique_ptr<FileFolderCommon> CustomTable::createStore() {
    if (m_type == 0) return std::make_unique<DictFile>();
    return std::make_unique<CellFolder>();
}

void CustomTable::addTableTitle(QVector<QString> titles) {
    for (int i = 0; i < titles.size(); ++i) {
        QTableWidgetItem* cell = makeCell(titles.at(i));
        cell->setForeground(QBrush(Qt::black));
        cell->setBackground(QBrush(kEvenRow));
        setItem(0, i, cell);
    }
    m_store = createStore();
    showStore();
}

void CustomTable::insertEntry(const UserDict& entry) {
    insertRowContent({entry.first, entry.second, entry.third, kEditMarker, kDeleteMarker, entry.fourth});
}

void CustomTable::insertRowContent(QVector<QString> texts) {
    const int row = rowCount();
    insertRow(row);
    for (int i = 0; i < texts.size(); ++i) {
        QTableWidgetItem* cell = makeCell(texts.at(i));
        if (row % 2 == 0) cell->setBackground(QBrush(kEvenRow));
        setItem(row, i, cell);
    }
    if (texts.size() == 5 && m_store) {
        const int key = m_store->addUserDict(texts[0], texts[1], texts[2]);
        setItem(row, kKeyColumn, new QTableWidgetItem(QString::number(key)));
        showStoreIfReloaded();
    }
}

void CustomTable::updateRowContent(int row, QVector<QString> texts) {
    for (int i = 0; i < texts.size(); ++i) {
        if (QTableWidgetItem* cell = item(row, i)) cell->setText(texts.at(i));
    }
    if (m_store && texts.size() >= 3) {
        m_store->updateUserDict(texts[0], texts[1], texts[2], cellText(row, kKeyColumn));
        showStoreIfReloaded();
    }
}

void CustomTable::removeRowContent(int row) {
    if (row <= 0 || row >= rowCount()) return;
    if (m_store) m_store->deleteUserDict(cellText(row, kKeyColumn));
    removeRow(row);
    showStoreIfReloaded();
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (QTableWidgetItem* cell = item(r, c)) cell->setBackground(QBrush(r % 2 ? kOddRow : kEvenRow));
        }
    }
}

QString CustomTable::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CustomTable::getRowContent(int row, QVector<QString>& out) const {
    if (row < 0 || row >= rowCount()) return;
    for (int column = 0; column < 3; ++column) out.append(cellText(row, column));
}

QVector<UserDict>& CustomTable::getUserDict() {
    static QVector<UserDict> none;
    return m_store ? m_store->getUserDict() : none;
}

void CustomTable::refresh() {
    if (m_store) m_store->refresh();
    showStore();
}

void CustomTable::showStore() {
    while (rowCount() > 1) removeRow(1);
    if (!m_store) return;
    for (const UserDict& entry : m_store->getUserDict()) insertEntry(entry);
}

void CustomTable::showStoreIfReloaded() {
    // The rows showed the file the store had read before; they show it as it is now.
    if (m_store && m_store->takeReloaded()) showStore();
}

void CustomTable::eventHandle(QTableWidgetItem* clicked) {
    if (!clicked || clicked->tableWidget() != this) return;
    const int row = clicked->row();
    const int column = clicked->column();
    if (row == 0) return;
    if (column == m_editColumn) {
        emit updateClicked(row);
    } else if (column == m_deleteColumn) {
        emit deleteClicked(row);
    }
}
