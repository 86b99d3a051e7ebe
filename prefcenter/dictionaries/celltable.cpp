/*
 * Shows the catalogue as a table whose row 0 holds the titles and whose later rows hold name, word
 * count, action text, id and link. Catalogue and region queries run through OnlineCalls off the
 * GUI thread; their results go into shared objects that the GUI-thread callback reads, and a
 * shared counter numbers each request so that only the answer to the latest one fills the table. A
 * click on an action cell reading the download text builds a heap record from its row and hands it
 * out with downloadClicked.
 */
#include "celltable.h"

#include <QBrush>
#include <QColor>
#include <QDebug>
#include <QFont>
#include <string>
#include <vector>

#include "cellrules.h"
#include "nimbo_api.h"
#include "onlinecalls.h"
#include "tablelook.h"

namespace {

// Column indices shared by the row builder, the lookups and the click handler; insertCatalogueRows
// fills columns in this order.
constexpr int kActionColumn = 2;
constexpr int kIdColumn = 3;
constexpr int kUrlColumn = 4;

QTableWidgetItem* makeCell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    QFont font = cell->font();
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    cell->setFont(font);
    cell->setForeground(QBrush(QColor("#666666")));
    cell->setFlags(cell->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    return cell;
}

bool isInstalled(const QVector<UserDict>& installed, const QString& id) {
    for (const UserDict& entry : installed) {
        if (entry.first == id) return true;
    }
    return false;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CellTable::CellTable(QWidget* parent) : QTableWidget(parent) {
    prefcenter::applyTableLook(this);
    connect(this, &QTableWidget::itemClicked, this, &CellTable::eventHandle);
}

void CellTable::addTableTitle(QVector<QString> titles) {
    // The title row is created only when the table is empty; later calls overwrite its cells.
    if (rowCount() < 1) setRowCount(1);
    for (int i = 0; i < titles.size(); ++i) {
        QTableWidgetItem* cell = makeCell(titles.at(i));
        cell->setForeground(QBrush(Qt::black));
        cell->setBackground(QBrush(QColor("#EFF2F7")));
        setItem(0, i, cell);
    }
}

void CellTable::insertRowContent(QVector<QString> texts) {
    const int row = rowCount();
    insertRow(row);
    for (int i = 0; i < texts.size(); ++i) {
        QTableWidgetItem* cell = makeCell(texts.at(i));
        // Only the action cell is recoloured: blue while it offers a download, grey for any other
        // text.
        if (i == kActionColumn) {
            cell->setForeground(QBrush(
                QColor(texts.at(i) == QString::fromUtf8(prefcenter::kDownloadText) ? "#1987F6" : "#aaaaaa")));
        }
        setItem(row, i, cell);
    }
}

void CellTable::updateRowContent(int row, QString text) {
    // A row without an action cell is left as it is.
    if (QTableWidgetItem* cell = item(row, kActionColumn)) cell->setText(text);
}

void CellTable::refresh() {
    while (rowCount() > 1) removeRow(rowCount() - 1);
}

// One row per catalogue entry, "已安装" where the id is installed.
void CellTable::insertCatalogueRows(const std::vector<ZqThesaurusResInfo>& entries,
                                    const QVector<UserDict>& installed) {
    for (const ZqThesaurusResInfo& info : entries) {
        const QString id = text(info.id);
        insertRowContent({text(info.name), text(info.wordCount),
                          QString::fromUtf8(isInstalled(installed, id) ? prefcenter::kInstalledText
                                                                       : prefcenter::kDownloadText),
                          id, text(info.linkUrl)});
    }
}

void CellTable::showList(std::function<int(ZqThesaurusResponse&, const std::atomic<bool>&)> query,
                         const QVector<UserDict>& installed) {
    refresh();
    m_loading = true;
    // Each request takes the next number: when display A gets 1 and display B gets 2 before A
    // answers, A's callback sees 2 and drops its rows, and m_loading stays true until B's answer.
    const int number = ++*m_latest;
    // The worker holds its own reference to the counter, so it reads it without going through this
    // table.
    std::shared_ptr<std::atomic<int>> latest = m_latest;
    auto response = std::make_shared<ZqThesaurusResponse>();
    auto rc = std::make_shared<int>(-1);
    // Tells a skipped query apart from a failed one: a skipped query shows nothing and emits
    // nothing.
    auto asked = std::make_shared<bool>(false);
    OnlineCalls::process()->run(
        this,
        [query, latest, number, response, rc, asked](const std::atomic<bool>& cancel) {
            // A list nobody waits for any more is not asked for.
            if (latest->load() != number) return;
            *asked = true;
            *rc = query(*response, cancel);
        },
        [this, number, response, rc, asked, installed] {
            // A skipped or superseded request changes neither the rows nor m_loading.
            if (!*asked || m_latest->load() != number) return;
            m_loading = false;
            // A failed query leaves the table empty but still ends loading and emits listShown.
            if (*rc == 0) insertCatalogueRows(response->resVec, installed);
            // The title row is not counted.
            qDebug().noquote() << "CellTable::showList | rows shown:" << rowCount() - 1;
            emit listShown();
        });
}

void CellTable::display(int category, QVector<UserDict>& installed) {
    ZqThesaurusRequest request;
    request.moreid = "0";
    request.size = "1000";
    // An index outside the categories asks for the default type.
    request.resType = static_cast<ZqThesaurusResType>(prefcenter::categoryResType(category));
    showList(
        [request](ZqThesaurusResponse& response, const std::atomic<bool>& cancel) mutable {
            const int rc = NimboApi::getThesaurus(request, response, cancel);
            qDebug().noquote() << "getThesaurus rc = " << rc;
            return rc;
        },
        installed);
}

void CellTable::display(QString ctgId, QVector<UserDict>& installed) {
    ZqAreaThesaurusResRequest request;
    request.ctgId = ctgId.toStdString();
    showList(
        [request, ctgId](ZqThesaurusResponse& response, const std::atomic<bool>& cancel) mutable {
            const int rc = NimboApi::getAreaThesaurusRes(request, response, cancel);
            qDebug().noquote().nospace() << "getAreaThesaurusRes index = " << ctgId << ",rc = " << rc;
            return rc;
        },
        installed);
}

void CellTable::getAllProvices(std::function<void(QMap<QString, QString>&)> done) {
    auto response = std::make_shared<ZqAreaThesaurusCtgResponse>();
    auto rc = std::make_shared<int>(-1);
    OnlineCalls::process()->run(
        this,
        [response, rc](const std::atomic<bool>& cancel) {
            *rc = NimboApi::getAreaThesaurusCtg(*response, cancel);
            qDebug().noquote() << "getAreaThesaurusCtg rc = " << *rc;
        },
        [response, rc, done] {
            QMap<QString, QString> out;
            // A non-zero rc hands done an empty map.
            if (*rc == 0) {
                for (const ZqAreaThesaurusCtgInfo& info : response->ctgVec)
                    out[text(info.ctgId)] = text(info.name);
            }
            done(out);
        });
}

int CellTable::rowOf(const QString& id) const {
    // Starts below the title row and returns the first match.
    for (int row = 1; row < rowCount(); ++row) {
        if (cellText(row, kIdColumn) == id) return row;
    }
    return -1;
}

QString CellTable::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CellTable::eventHandle(QTableWidgetItem* clicked) {
    // Ignores items that do not belong to this table.
    if (!clicked || clicked->tableWidget() != this) return;
    const int row = clicked->row();
    // Clicks on the title row or on any column but the action cell do nothing.
    if (row <= 0 || clicked->column() != kActionColumn) return;
    // A cell whose text has changed from the download text, as for an installed dictionary, takes
    // no further clicks.
    if (clicked->text() != QString::fromUtf8(prefcenter::kDownloadText)) return;
    clicked->setForeground(QBrush(QColor("#666666")));
    // Fields are id, name, count and the row number as text; the receiver owns the record and must
    // delete it.
    auto* record =
        new UserDict{cellText(row, kIdColumn), cellText(row, 0), cellText(row, 1), QString::number(row)};
    emit downloadClicked(record, cellText(row, kUrlColumn));
}
