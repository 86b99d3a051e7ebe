// Page 1, "词库设置": the user dictionary (it can only be cleared here), the
// custom phrases with their editor, and the category dictionaries, inside a
// scroll area.
#pragma once

#include <memory>

#include "settingspage.h"

class CellDictDialog;
class CustomTable;
class QPushButton;
class QScrollArea;
class UserDictDialog;

class DictionaryPage : public SettingsPage {
    Q_OBJECT

public:
    DictionaryPage(AppConfiguration* config, QWidget* parent);
    ~DictionaryPage() override;

    void readSettings() override { applyLook(); }
    void hideUnoffered() override;

    // Entering another page makes "清除用户词库" usable again.
    void enableClearButton();
    // Entering this page shows files replaced meanwhile.
    void refreshTables();

    QScrollArea* scrollArea() const { return m_scroll; }
    CustomTable* phraseTable() const { return m_phrases; }
    CustomTable* cellTable() const { return m_cells; }
    UserDictDialog* editor() const { return m_editor; }
    CellDictDialog* cellDictDialog() const { return m_browser.get(); }
    const QString& userDictPath() const { return m_userDictPath; }

public slots:
    void addUserDict(QString key, QString pos, QString value);
    void modifyUserDict(QString key, QString pos, QString value);
    void notify_update_table(int row);
    void notify_delete_table(int row);
    void notify_delete_cell(int row);

private slots:
    void on_pushButton_2_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_19_clicked();

private:
    void buildTables(QWidget* content);

    QScrollArea* m_scroll;
    QPushButton* m_clear;
    UserDictDialog* m_editor = nullptr;
    CustomTable* m_phrases = nullptr;
    CustomTable* m_cells = nullptr;
    // A window of its own, outside the page's widget tree (its boxes share
    // object names with the input pages').
    std::unique_ptr<CellDictDialog> m_browser;
    int m_editedRow = 0;
    QString m_userDictPath;
};
