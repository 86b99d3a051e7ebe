// The result list under the search box. It holds the search index, lists the
// hits of every edit, asks the window to show the first hit's page while the
// user types, and says "没有找到匹配项" when nothing matched for 600 ms.
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

class SearchContentWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit SearchContentWidget(QWidget* parent = nullptr);
    ~SearchContentWidget() override;

    SearchContentWidget(const SearchContentWidget&) = delete;
    SearchContentWidget& operator=(const SearchContentWidget&) = delete;

    // Fills the list with one row per string and shows it; an empty list does nothing.
    void showCompletion(const QStringList& rows);
    // Builds the search index; the constructor calls it once.
    void init();

    const QMap<QString, QStringList>& searchIndex() const { return m_index; }
    QTimer& searchTimer() { return m_timer; }
    QStringList shownRows() const;

signals:
    // A page title, a "title-->item" row, or "没有找到匹配项".
    void itemClicked(const QString& item);

public slots:
    // Runs on user edits of the search line.
    void startSearch(QString text);
    void autoSuggest();
    void doneCompletion(QTreeWidgetItem* item, int column);
    void notifyClose();

private:
    void deleteShownRows();

    QMap<QString, QStringList> m_index;
    QTimer m_timer;
    QList<QTreeWidgetItem*> m_shown;
};
