/*
 * Builds the cloud dictionary browser by hand and keeps its category box, region box and catalogue
 * table in step. Choosing a category shows that category's list, and the geographic category shows
 * the region box and one region's list. A download click marks its row and hands the work to the
 * program-wide CellDownloads. That object's step signals come back to download_finished, which
 * finds the row by dictionary id. Commands go through client(), which opens the forwarding
 * connection on first use unless a client was passed in.
 */
#include "celldictdialog.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QSignalBlocker>

#include "celldictcommand.h"
#include "celldownloads.h"
#include "cellrules.h"
#include "celltable.h"
#include "dialogclosebutton.h"
#include "thesaurusforwarder.h"
#include "windowtitle.h"

using namespace prefcenter;

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 420;
const char kBoxStyle[] = "QComboBox{font: 10pt; color:#333333;}";

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                 const char* style) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

CellDictDialog::CellDictDialog(QWidget* parent, GrpcClient::ImeGrpcClientMgrI* ipc)
    : Dtk::Widget::DDialog(parent), m_ipc(ipc) {
    buildForm();
    m_table->setRowCount(1);
    m_table->setColumnCount(5);
    // Columns 3 and 4 get zero width, so the hidden id and link they hold are not shown.
    const int widths[5] = {210, 100, 100, 0, 0};
    for (int c = 0; c < 5; ++c) m_table->setColumnWidth(c, widths[c]);
    m_table->addTableTitle({tr("词库名称"), tr("词条数"), tr("操作"), "0", "0"});
    // The first list is shown with the installed list as it is now, which stays empty until
    // setValue supplies one.
    m_table->display(0, m_installed);
    connect(m_table, SIGNAL(downloadClicked(UserDict*, QString)), this,
            SLOT(on_download(UserDict*, QString)));
    connect(m_table, &CellTable::listShown, this, &CellDictDialog::showRunningDownloads);
    connect(CellDownloads::process(), &CellDownloads::stepReached, this, &CellDictDialog::download_finished);

    // The two on_comboBox slots are bound by the object names set in buildForm, so buildForm must
    // run first.
    QMetaObject::connectSlotsByName(this);
    m_table->getAllProvices([this](QMap<QString, QString>& regions) { addRegions(regions); });
    m_regions->hide();

    m_folder = cellFolderPath() + "/";
    m_index = 0;
}

void CellDictDialog::addRegions(const QMap<QString, QString>& regions) {
    m_regionsLoading = false;
    // The first entry becomes current as it is added, which shows its list, as
    // at start; once another list was asked for, only the geographic category
    // still wants it.
    const bool showFirst = m_startLists || m_index == kRegionCategory;
    // A blocker built on nullptr blocks nothing. Otherwise the first addItem changes the current
    // region without running on_comboBox_2_currentIndexChanged.
    QSignalBlocker quiet(showFirst ? nullptr : m_regions);
    for (auto it = regions.constBegin(); it != regions.constEnd(); ++it)
        m_regions->addItem(it.value(), it.key());
}

void CellDictDialog::buildForm() {
    setObjectName("CellDictDialog");
    clearWindowTitle(this);
    setFixedSize(kWidth, kHeight);
    // The top margin of 2 and the bottom margin of 400 (420 - 20) leave 18 pixels of contents
    // height.
    setContentsMargins(0, 2, 0, kHeight - 20);
    prefcenter::addDialogCloseButton(this);
    setStyleSheet(
        "QDialog{background-color: rgb(255, 255, "
        "255);border-width:2px;border-color:#999999;border-style:solid;}");
    addLabel(this, "label", tr("词库分类"), QRect(30, 60, 58, 16), "QLabel{font: 10pt;color:#333333;}");
    addLabel(this, "label_3", tr("添加分类词库"), QRect(20, 20, 121, 16),
             "QLabel{font: 11pt 'Noto Sans CJK TC Bold';color:#333333;}");
    addLabel(this, "label_4", QString(), QRect(0, 0, kWidth, 2), "background-color: rgb(25, 135, 246);");
    m_categories = new QComboBox(this);
    m_categories->setObjectName("comboBox");
    m_categories->setGeometry(90, 52, 111, 32);
    m_categories->setStyleSheet(kBoxStyle);
    for (int i = 0; i < kCategoryCount; ++i) m_categories->addItem(QString::fromUtf8(categoryText(i)));
    m_regions = new QComboBox(this);
    m_regions->setObjectName("comboBox_2");
    m_regions->setGeometry(220, 52, 121, 32);
    m_regions->setStyleSheet(kBoxStyle);
    m_table = new CellTable(this);
    m_table->setObjectName("tableWidget");
    m_table->setGeometry(20, 90, 411, 311);
}

CellDictDialog::~CellDictDialog() {
    // m_forwarder is set only once client() has attached this dialog, so a dialog given its own
    // client detaches nothing.
    if (m_forwarder) m_forwarder->detach(this);
}

bool CellDictDialog::loading() const { return m_regionsLoading || m_table->loading(); }

int CellDictDialog::runningDownloads() const { return CellDownloads::process()->running(); }

// Returns the injected client if there is one. Otherwise it fetches the forwarder's client once
// and keeps it in m_ipc.
GrpcClient::ImeGrpcClientMgrI* CellDictDialog::client() {
    if (m_ipc) return m_ipc;
    // Started on first use, so a window that never changes a dictionary opens no connection.
    m_forwarder = ThesaurusForwarder::process();
    m_forwarder->attach(this);
    m_ipc = m_forwarder->ipc();
    return m_ipc;
}

void CellDictDialog::setValue(QVector<UserDict>& installed) {
    // With m_startLists cleared, regions that arrive later leave the shown list alone unless the
    // geographic category is current.
    m_startLists = false;
    m_installed = installed;
    // If the index changes, the category slot already shows list 0; the explicit call covers an
    // index that was already 0, which fires no signal.
    m_categories->setCurrentIndex(0);
    m_table->display(0, m_installed);
    m_regions->hide();
}

void CellDictDialog::on_comboBox_currentIndexChanged(int index) {
    m_startLists = false;
    m_index = index;
    if (index == kRegionCategory) {
        m_regions->show();
        // Before the regions arrive, itemData(0) is invalid, so an empty region id is passed.
        m_table->display(m_regions->itemData(0).toString(), m_installed);
        return;
    }
    if (!m_regions->isHidden()) {
        // Resetting the region box may run its own slot and show the first region's list, which
        // the line below then replaces.
        m_regions->setCurrentIndex(0);
        m_regions->hide();
    }
    m_table->display(index, m_installed);
}

void CellDictDialog::on_comboBox_2_currentIndexChanged(int) {
    m_table->display(m_regions->currentData().toString(), m_installed);
}

void CellDictDialog::on_download(UserDict* dict, QString url) {
    if (!dict) return;
    // The fourth field holds the clicked row, which shows the downloading text at once; the
    // current category index goes along with the download.
    m_table->updateRowContent(dict->fourth.toInt(), QString::fromUtf8(kDownloadingText));
    CellDownloads::process()->start(dict, url, m_index);
}

void CellDictDialog::download_finished(UserDict* dict, int rc, int /*index*/) {
    if (!dict) return;
    // The row of its dictionary in whatever list is shown now, also after the
    // browser was closed and opened again; the row it was clicked in may hold
    // another dictionary by now.
    const int row = m_table->rowOf(dict->first);
    // Row 0 is the title row, so only a dictionary row found below it is updated.
    if (row > 0) m_table->updateRowContent(row, stepText(rc));
    if (rc == kStepInstalled) m_installed.append(*dict);
    m_table->viewport()->update();
}

void CellDictDialog::showRunningDownloads() {
    const CellDownloads* downloads = CellDownloads::process();
    // Starts below the title row and looks up each row's hidden id from column 3; an empty step
    // text means that row has no running download.
    for (int row = 1; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* id = m_table->item(row, 3);
        const QString step = id ? downloads->runningText(id->text()) : QString();
        if (step.isEmpty()) continue;
        m_table->updateRowContent(row, step);
        // As a clicked cell looks; a second click starts nothing.
        m_table->item(row, 2)->setForeground(QBrush(QColor("#666666")));
    }
}

void CellDictDialog::notifyServer(QString id, QString cmd, bool withId, bool keepFile) {
    // Calls through client(), so the first command opens the forwarding connection when no client
    // was given.
    appcommon::sendCellDictCommand(client(), m_folder, id, cmd, withId, keepFile);
}

// Notifications and responses from the module are only logged.
void CellDictDialog::onNotify(ImeParamsBody& body) {
    qDebug().noquote() << "CellDownload::onNotify | peername:" << QString::fromStdString(body.clientname)
                       << " ,cmd: " << QString::fromStdString(body.command);
}

void CellDictDialog::onResponse(ImeParamsBody& body) {
    qDebug().noquote() << "CellDownload::onResponse | peername:" << QString::fromStdString(body.clientname)
                       << " ,cmd: " << QString::fromStdString(body.command)
                       << ",errorinfo,errcode=" << body.errcode
                       << ",errstr:" << QString::fromStdString(body.errstr);
}
