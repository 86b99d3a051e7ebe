/*
 * Builds a fixed 380 x 250 dialog around a one-column table of conflicting program names, filled
 * once from "common/conflict_name" through the dialog's own configuration store. The add button
 * appends an empty selected row. The delete button removes the row last clicked when
 * conflictRowDeletable allows it. flushContent joins the rows back into that key and then drops
 * the empty ones.
 */
#include "conflictdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVector>

#include "conflictlist.h"
#include "dialogclosebutton.h"
#include "mycustomtable.h"
#include "prefcenterresources.h"
#include "windowtitle.h"

namespace {

const char kConflictKey[] = "common/conflict_name";

// Both row buttons share one fixed 30 x 15 size on the row at y 220; only x and the icon look
// differ.
QPushButton* addRowButton(QWidget* parent, const char* name, int x, const char* look) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, 220, 30, 15);
    button->setMinimumSize(30, 15);
    button->setMaximumSize(30, 15);
    button->setStyleSheet(look);
    return button;
}

}  // namespace

ConflictDialog::ConflictDialog(QWidget* parent) : Dtk::Widget::DDialog(parent) {
    initPrefcenterResources();
    setObjectName("ConflictDialog");
    resize(380, 250);
    setMinimumSize(380, 250);
    setMaximumSize(380, 250);
    setStyleSheet(
        "QDialog{background-color: rgb(255, 255, 255);border-width:2px;border-color:#999999;border-style:"
        "solid;}");

    auto* strip = new QLabel(this);
    strip->setObjectName("label_4");
    strip->setGeometry(0, 0, 380, 2);
    strip->setStyleSheet("background-color: rgb(25, 135, 246);");
    auto* title = new QLabel(tr("冲突进程列表"), this);
    title->setObjectName("label");
    title->setGeometry(20, 10, 131, 23);
    title->setStyleSheet("QLabel{font: 11pt 'Noto Sans CJK TC Bold';color:#333333;}");
    addRowButton(
        this, "pushButton_add", 30,
        "QPushButton{background-repeat: no-repeat;background-position:center;border:solid;border-width:"
        "1px;outline:none;background-image:url(:/res/add.png);border-color:#999999}\n"
        "QPushButton:hover{background-color: #C7CACF ;background-image:url(:/res/add_1.png)}");
    addRowButton(
        this, "pushButton_del", 59,
        "QPushButton{background-repeat: no-repeat;background-position:center;border:solid;border-width:"
        "1px;outline:none;background-image:url(:/res/del.png);border-color:#999999;}\n"
        "QPushButton:hover{background-color: #C7CACF ;background-image:url(:/res/del_1.png)}");
    clearWindowTitle(this);
    // With the height fixed at 250, the bottom margin comes to 230, leaving 18 pixels below the
    // 2-pixel top margin.
    setContentsMargins(0, 2, 0, height() - 20);
    prefcenter::addDialogCloseButton(this);

    m_table = new MyCustomTable(this);
    m_table->setObjectName("tableWidget");
    m_table->setGeometry(30, 50, 321, 161);
    m_table->setColumnCount(1);
    m_table->setRowCount(1);
    m_table->setColumnWidth(0, 321);
    m_table->addTableTitle({tr("进程名称")});
    // The cached value is turned into text and split into names. The rows are read only here, once
    // for each dialog object.
    m_table->insertRowContent(prefcenter::splitConflictNames(
                                  prefcenter::conflictValueText(m_config.m_configMap.value(kConflictKey)))
                                  .toVector());
    m_selected = 0;
    connect(m_table, &QTableWidget::itemClicked, this, &ConflictDialog::eventHandle);
    QMetaObject::connectSlotsByName(this);
}

ConflictDialog::~ConflictDialog() = default;

void ConflictDialog::eventHandle(QTableWidgetItem* it) {
    // A null item, or one no longer in a table, gives -1, which conflictRowDeletable then judges.
    m_selected = it && it->tableWidget() ? it->row() : -1;
}

void ConflictDialog::on_pushButton_add_clicked() {
    m_table->insertRowContent({QString()});
    m_table->selectRow(m_table->rowCount() - 1);
    m_table->scrollToBottom();
}

void ConflictDialog::on_pushButton_del_clicked() {
    // Row 0, which is also the value before any click, returns at once and is never removed.
    if (m_selected == 0) {
        return;
    }
    if (prefcenter::conflictRowDeletable(m_selected, m_table->rowCount())) {
        m_table->removeRow(m_selected);
    }
    m_table->reset();
}

void ConflictDialog::flushContent() {
    QVector<QString> names;
    m_table->getRowContent(names);
    // Empty rows are cleared from the table only after the names are written.
    m_config.writeConfigurationByNode(kConflictKey, prefcenter::joinConflictNames(names.toList()));
    m_table->clearEmptyRow();
}
