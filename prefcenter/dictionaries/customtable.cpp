/*
 * Shows dictionary entries in a QTableView backed by DictTableModel and edits them through a
 * store, a DictFile when m_type is 0 and a CellFolder for any other value. Row 0 is never edited,
 * deleted or reported as clicked. Each edit runs the store's change inside the matching model
 * call, then followStore asks whether the store had to reread its list after a failed save; if so
 * the model shows the store again and any waiting failure is emitted as saveFailed, making the
 * edit return false.
 */
#include "customtable.h"

#include "cellfolder.h"
#include "dictfile.h"
#include "tablelook.h"

CustomTable::CustomTable(QWidget* parent) : QTableView(parent), m_model(new DictTableModel(this)) {
    setModel(m_model);
    prefcenter::applyTableLook(this);
    connect(this, &QTableView::clicked, this, &CustomTable::eventHandle);
}

CustomTable::~CustomTable() {
    // The model reads the store: it forgets it before the store goes.
    m_model->setStore(nullptr);
}

void CustomTable::setClickedEvent(int editColumn, int deleteColumn) {
    m_editColumn = editColumn;
    m_deleteColumn = deleteColumn;
}

std::unique_ptr<FileFolderCommon> CustomTable::createStore() {
    if (m_type == 0) return std::make_unique<DictFile>();
    return std::make_unique<CellFolder>();
}

void CustomTable::addTableTitle(QVector<QString> titles) {
    m_model->setTitles(titles);
    // A new store is made at each call and replaces the previous one.
    m_store = createStore();
    m_model->setStore(m_store.get());
}

int CustomTable::rowCount() const { return m_model->rowCount(); }

QString CustomTable::cellText(int row, int column) const { return m_model->text(row, column); }

bool CustomTable::insertRowContent(QVector<QString> texts) {
    // Anything but five texts, or no store yet, changes nothing and reports no failure; only the
    // first three texts reach the store.
    if (texts.size() != 5 || !m_store) return true;
    m_model->appendRow([&] { m_store->addUserDict(texts[0], texts[1], texts[2]); });
    return followStore();
}

bool CustomTable::updateRowContent(int row, QVector<QString> texts) {
    if (!m_store || texts.size() < 3 || row <= 0 || row >= rowCount()) return true;
    // The key is read before the change; for a CellFolder it is the entry's sequence number.
    const QString key = cellText(row, DictTableModel::kKeyColumn);
    m_model->changeDataRow(row, [&] { m_store->updateUserDict(texts[0], texts[1], texts[2], key); });
    return followStore();
}

bool CustomTable::removeRowContent(int row) {
    // Unlike insert and update, an invalid row or a missing store reports false here.
    if (!m_store || row <= 0 || row >= rowCount()) return false;
    const QString key = cellText(row, DictTableModel::kKeyColumn);
    m_model->removeDataRow(row, [&] { m_store->deleteUserDict(key); });
    return followStore();
}

bool CustomTable::followStore() {
    // A store that did not reread its list reports success without checking for a failure.
    if (!m_store->takeReloaded()) return true;
    m_model->showStoreAgain();
    const FileFolderCommon::SaveFailure failure = m_store->takeSaveFailure();
    if (failure.file.isEmpty()) return true;
    emit saveFailed(failure.file, failure.reason);
    return false;
}

void CustomTable::getRowContent(int row, QVector<QString>& out) const {
    if (row < 0 || row >= rowCount()) return;
    // Only the first three columns are copied, appended to whatever out already holds.
    for (int column = 0; column < 3; ++column) out.append(cellText(row, column));
}

QVector<UserDict>& CustomTable::getUserDict() {
    // Without a store, one shared empty list is returned.
    static QVector<UserDict> none;
    return m_store ? m_store->getUserDict() : none;
}

void CustomTable::refresh() {
    // An unchanged file leaves the rows (and where the list is scrolled) as they are.
    if (m_store && m_store->refreshIfChanged()) m_model->showStoreAgain();
}

void CustomTable::eventHandle(const QModelIndex& clicked) {
    if (!clicked.isValid() || clicked.model() != m_model) return;
    const int row = clicked.row();
    const int column = clicked.column();
    // Row 0 is ignored, and so are columns other than the edit and delete columns.
    if (row == 0) return;
    if (column == m_editColumn) {
        emit updateClicked(row);
    } else if (column == m_deleteColumn) {
        emit deleteClicked(row);
    }
}
