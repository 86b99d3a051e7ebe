/*
 * Shows the search results in a one-column tree under the search line, using the index built once
 * by the constructor. Each edit runs searchSettings; hits replace the rows at once. A 600 ms
 * single-shot timer shows the no-match row only when no later edit found hits. Rows are tracked in
 * m_shown, which is emptied before every refill, on close and on destruction. Clicking a row, or a
 * search finding hits, emits itemClicked with a text.
 */
#include "searchcontentwidget.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>

#include "searchindex.h"

SearchContentWidget::SearchContentWidget(QWidget* parent) : QTreeWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->hide();
    m_timer.setSingleShot(true);
    m_timer.setInterval(600);
    connect(&m_timer, &QTimer::timeout, this, &SearchContentWidget::autoSuggest);
    connect(this, qOverload<QTreeWidgetItem*, int>(&QTreeWidget::itemClicked), this,
            &SearchContentWidget::doneCompletion);
    init();
}

SearchContentWidget::~SearchContentWidget() { deleteShownRows(); }

void SearchContentWidget::init() { m_index = prefcenter::buildSearchIndex(); }

QStringList SearchContentWidget::shownRows() const {
    QStringList rows;
    for (int i = 0; i < topLevelItemCount(); ++i) rows.append(topLevelItem(i)->text(0));
    return rows;
}

void SearchContentWidget::startSearch(QString text) {
    if (text.isEmpty()) {
        m_timer.stop();
        return;
    }
    // The timer restarts on each edit, so the no-match row appears only 600 ms after the last edit
    // that found nothing.
    m_timer.start();
    const prefcenter::SearchHits hits = prefcenter::searchSettings(m_index, text);
    if (hits.rows.isEmpty()) {
        // The earlier hits stay until the timer says that nothing matched.
        return;
    }
    m_timer.stop();
    showCompletion(hits.rows);
    // This emits the first hit's page title, not the row's text. For example, typing "双拼" emits
    // "拼音设置", so the window follows while the user types.
    emit itemClicked(hits.firstTitle);
}

void SearchContentWidget::autoSuggest() {
    m_timer.stop();
    // The message row is an ordinary row, so clicking it emits the message text through
    // itemClicked.
    showCompletion(QStringList{tr("没有找到匹配项")});
}

void SearchContentWidget::doneCompletion(QTreeWidgetItem* item, int column) {
    if (!item) {
        return;
    }
    emit itemClicked(item->text(column));
}

void SearchContentWidget::notifyClose() {
    m_timer.stop();
    hide();
    // The tracked rows are deleted before clear(), because clear() deletes the same items and
    // would leave m_shown pointing at freed rows.
    deleteShownRows();
    clear();
}

void SearchContentWidget::showCompletion(const QStringList& rows) {
    if (rows.isEmpty()) {
        return;
    }
    setStyleSheet("QTreeWidget{font:10pt;height:29px;border:1px solid #D6D6D6;color:#666666;}");
    // Painting is off while the rows are rebuilt, so the list is not drawn half-filled.
    setUpdatesEnabled(false);
    deleteShownRows();
    clear();
    for (const QString& text : rows) {
        auto* row = new QTreeWidgetItem(this);
        row->setText(0, text);
        row->setForeground(0, QBrush(QColor(42, 42, 42)));
        m_shown.append(row);
    }
    // first() cannot fail here, because an empty rows list returned above.
    setCurrentItem(m_shown.first());
    resizeColumnToContents(0);
    setUpdatesEnabled(true);
    show();
}

void SearchContentWidget::deleteShownRows() {
    // Deleting a QTreeWidgetItem takes it out of its tree, so this also removes the rows from the
    // view.
    qDeleteAll(m_shown);
    m_shown.clear();
}
