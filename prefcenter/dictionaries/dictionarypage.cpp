/*
 * Lays out the dictionary settings page inside a scroll area and connects its buttons and two
 * tables to the dialogs that change them. The phrase table edits through the UserDictDialog. The
 * add button opens it empty, and an edit click fills it from the row and remembers the row in
 * m_editedRow. The dialog's signals come back to addUserDict or modifyUserDict, which pass the
 * texts to the table. The cloud table's delete click removes the row and then notifies the browser
 * dialog; its add button opens that browser and refreshes the table once it closes.
 */
#include "dictionarypage.h"

#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "celldictdialog.h"
#include "customtable.h"
#include "dictfile.h"
#include "savefailurenotice.h"
#include "suredialog.h"
#include "userdictdialog.h"

DictionaryPage::DictionaryPage(AppConfiguration* config, QWidget* parent)
    : SettingsPage("widget_2", config, parent), m_scroll(new QScrollArea(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setObjectName("scrollArea");
    m_scroll->setAutoFillBackground(true);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Also the look of the phrase table's scroll bar: a handle sized by the
    // share of rows shown leaves nothing to grab in a long list, so it keeps
    // a length a pointer can hold.
    m_scroll->setStyleSheet(
        "QScrollArea{border:none;background-color:#FFFFFF;}\n"
        "QScrollArea QScrollBar:vertical{border-radius:3px;background-color: #eeeeee;width:10px;}\n"
        "QScrollArea QScrollBar::handle:vertical{border-radius:3px;background-color:#d2d5d8; width:10px;"
        "min-height:30px;}");
    m_scroll->verticalScrollBar()->setFixedWidth(10);

    auto* content = new QWidget;
    content->setObjectName("dictWidget");
    content->setStyleSheet("QWidget{background-color:#FFFFFF;}");
    m_scroll->setWidget(content);
    setArea(content);

    addTitle("label_19", "用户词库", 30, 25);
    m_clear = addButton("pushButton_2", "清除用户词库", 30, 60, 112);
    addTitle("label_20", "自定义短语", 30, 120);
    addButton("pushButton_5", "添加自定义短语", 30, 150, 131);
    addTitle("label_32", "分类词库", 30, 360);
    addButton("pushButton_19", "添加分类词库", 310, 385, 131);
    addCheck("checkBox_27", "自动更新词库", 40, 430, 201);
    // The user dictionary has no table here, so the page keeps only its path under the
    // password-database home for the clear button.
    m_userDictPath = prefcenter::passwordHomePath("/.config/tavrin/userdict.bin");
    buildTables(content);
    // 20 pixels below the cloud table, so it does not run into the window's bottom edge.
    content->setFixedHeight(640);
    // Runs after every child has its object name, so the on_pushButton_2, 5 and 19 slots find
    // their buttons.
    QMetaObject::connectSlotsByName(this);
}

void DictionaryPage::buildTables(QWidget* content) {
    m_editor = new UserDictDialog(this);
    m_editor->hide();
    connect(m_editor, &UserDictDialog::newUserDict, this, &DictionaryPage::addUserDict);
    connect(m_editor, &UserDictDialog::updateUserDict, this, &DictionaryPage::modifyUserDict);

    struct TableShape {
        int type, editColumn, deleteColumn;
        QRect geometry;
        int widths[6];
        const char* titles[6];
    };
    // A width of 0 hides a column: the key column 5 in both tables, and columns 0 and 3 in the
    // cloud table, which takes no edit clicks (-1). The visible widths add up to 420 of each
    // table's 421 pixels.
    const TableShape shapes[] = {
        {0,
         3,
         4,
         QRect(30, 185, 421, 150),
         {80, 135, 85, 60, 60, 0},
         {"缩写", "自定义短语", "排列位置", "操作", "", "0"}},
        {1,
         -1,
         4,
         QRect(30, 420, 421, 200),
         {0, 220, 140, 0, 60, 0},
         {"", "词库名称", "词条数", "", "操作", "0"}},
    };
    CustomTable* tables[2] = {};
    for (int t = 0; t < 2; ++t) {
        const TableShape& shape = shapes[t];
        auto* table = new CustomTable(content);
        table->setObjectName(t == 0 ? "phraseTable" : "cellTable");
        table->setTableType(shape.type);
        table->setClickedEvent(shape.editColumn, shape.deleteColumn);
        table->setGeometry(shape.geometry);
        QVector<QString> titles;
        for (int c = 0; c < 6; ++c) {
            table->setColumnWidth(c, shape.widths[c]);
            titles.append(QString::fromUtf8(shape.titles[c]));
        }
        table->addTableTitle(titles);
        tables[t] = table;
    }
    m_phrases = tables[0];
    m_cells = tables[1];
    // Only the phrase table reports edit clicks, since the cloud table's edit column is -1.
    connect(m_phrases, &CustomTable::updateClicked, this, &DictionaryPage::notify_update_table);
    connect(m_phrases, &CustomTable::deleteClicked, this, &DictionaryPage::notify_delete_table);
    connect(m_cells, &CustomTable::deleteClicked, this, &DictionaryPage::notify_delete_cell);
    // After the click or the editor that made the change has finished.
    for (CustomTable* table : {m_phrases, m_cells}) {
        connect(
            table, &CustomTable::saveFailed, this,
            [this](QString file, QString reason) { appcommon::showSaveFailure(window(), file, reason); },
            Qt::QueuedConnection);
    }
    m_browser = std::make_unique<CellDictDialog>();
    m_browser->hide();
}

DictionaryPage::~DictionaryPage() = default;

void DictionaryPage::hideUnoffered() { findChild<QCheckBox*>("checkBox_27")->hide(); }

void DictionaryPage::enableClearButton() { m_clear->setEnabled(true); }

void DictionaryPage::refreshTables() {
    m_phrases->refresh();
    m_cells->refresh();
}

void DictionaryPage::on_pushButton_5_clicked() {
    // The one editor serves adding and editing; clearing it drops the texts of the last add or
    // edit.
    m_editor->clear();
    m_editor->exec();
}

void DictionaryPage::addUserDict(QString key, QString pos, QString value) {
    // Texts in store order, abbreviation, phrase and position, then the two marker literals: five
    // texts, which insertRowContent takes as a new entry. keepOpen is called only when the write
    // failed.
    if (!m_phrases->insertRowContent(
            {key, value, pos, CustomTable::kEditMarker, CustomTable::kDeleteMarker})) {
        m_editor->keepOpen();
    }
}

void DictionaryPage::notify_update_table(int row) {
    QVector<QString> texts;
    m_phrases->getRowContent(row, texts);
    // Nothing came back for the row, so no edit starts and m_editedRow keeps its last value.
    if (texts.isEmpty()) {
        return;
    }
    // Stored before exec, because the editor's updateUserDict signal carries no row and
    // modifyUserDict reads it from here.
    m_editedRow = row;
    m_editor->setValue(texts[0], texts[1], texts[2]);
    m_editor->exec();
}

void DictionaryPage::modifyUserDict(QString key, QString pos, QString value) {
    // Three texts replace the row's first cells, in the same order as an add.
    if (!m_phrases->updateRowContent(m_editedRow, {key, value, pos})) m_editor->keepOpen();
}

void DictionaryPage::notify_delete_table(int row) { m_phrases->removeRowContent(row); }

void DictionaryPage::notify_delete_cell(int row) {
    QVector<QString> texts;
    // The name is read before removal, because the row is gone afterwards.
    m_cells->getRowContent(row, texts);
    if (texts.isEmpty()) return;
    // Still recorded, the dictionary stays in use.
    if (!m_cells->removeRowContent(row)) return;
    m_browser->notifyServer(texts[0], "delRes", true);
}

void DictionaryPage::on_pushButton_19_clicked() {
    // A dictionary whose file is missing can be installed again.
    QVector<UserDict> installed;
    const QVector<UserDict>& listed = m_cells->getUserDict();
    for (int i = 0; i < listed.size(); ++i) {
        if (!m_cells->store()->isMissing(i)) installed.append(listed[i]);
    }
    m_browser->setValue(installed);
    m_browser->exec();
    // The moment it left the screen, for whoever measures how soon it goes while a download runs.
    qDebug().noquote() << "DictionaryPage | the cloud dictionary browser closed";
    // Read again once the browser has closed, so whatever changed on disk while it was open shows.
    m_cells->refresh();
}

void DictionaryPage::on_pushButton_2_clicked() {
    SureDialog sure(this);
    sure.setObjectName("clearUserDictDialog");
    sure.setTitleString(tr("清空词库"));
    sure.setContentString(QString("<font color = #333333>%1</font>").arg(tr("清空用户词库将不可恢复")) +
                          "<br>" + QString("<font color = #999999>%1</font>").arg(tr("确认清除吗?")));
    // Only a result of 1, the accepted result, goes on; any other result leaves the file as it is.
    if (sure.exec() != 1) {
        return;
    }
    // A missing file is nothing to clear; the button greys all the same.
    QFile::remove(m_userDictPath);
    // The button stays grey until enableClearButton is called on entering another page.
    m_clear->setEnabled(false);
}
