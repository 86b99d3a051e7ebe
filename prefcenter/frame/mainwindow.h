// The settings window: a navigation column of seven entries on the left, the
// page stack on the right; every setting is written at once into
// "inputmethod.ini" through the window's configuration store.
#pragma once

#include <DMainWindow>

#include "accountsync.h"
#include "appconfiguration.h"
#include "celldictresync.h"
#include "conflictdialog.h"
#include "userlogindialog.h"

class AppButtonLabel;
class AppSearchLine;
class AccountPage;
class BasicPage;
class DictionaryPage;
class PinyinPage;
class QProcess;
class QPushButton;
class QStackedLayout;
class SearchContentWidget;
class SettingsPage;
class ShortcutPage;
class SpeechPage;
class WubiPage;

class MainWindow : public Dtk::Widget::DMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Reads every page's controls from the key cache.
    void init();
    // plain true: the entry's plain look; false: selected. Other indexes do nothing.
    void setMenuStyle(const int& index, const bool& plain);
    // Opens the account page and runs its login button's action.
    void showLogin();

    int currentPage() const { return m_current; }
    // True once the close button was pressed.
    bool closed() const { return m_closed; }
    AppConfiguration& configuration() { return m_config; }
    SettingsPage* page(int index) const;
    ShortcutPage* shortcutPage() const { return m_shortcut; }
    AccountPage* accountPage() const { return m_account; }
    QProcess* managerProcess() const { return m_manager; }
    AppSearchLine* searchLine() const { return m_search; }
    SearchContentWidget* searchResults() const { return m_results; }
    ConflictDialog& conflictDialog() { return m_conflict; }
    UserLoginDialog& loginDialog() { return m_login; }
    // The installed cloud dictionaries and their sender are wired by their owner.
    CellDictResync& cellDictResync() { return m_resync; }
    // Backup and restore behind the account page's two buttons.
    AccountSync& accountSync() { return *m_sync; }

public slots:
    void searchItemClicked(const QString& text);
    void on_login(QString nickname);
    void on_logout(int rc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void on_pushButton_min_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_4_clicked();
    void startManager();
    void openConflictEditor();
    void openLogin();
    void confirmLogout();

private:
    void buildLeftColumn(QWidget* column);
    void buildRightColumn(QWidget* column);
    // The installed cloud dictionaries and their sender for the resync.
    void bindCellDictResync();
    void showPage(int index);
    // A setting that was not written: once the change's handlers are done,
    // the pages show the file again and the user is told (one message for
    // the writes of one action).
    void noteSaveFailure(const QString& file, const QString& reason);

    AppConfiguration m_config;
    QProcess* m_manager = nullptr;
    QStackedLayout* m_stack = nullptr;
    int m_current = 0;
    bool m_closed = false;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;

    AppButtonLabel* m_labels[7] = {};
    BasicPage* m_basic = nullptr;
    DictionaryPage* m_dictionary = nullptr;
    ShortcutPage* m_shortcut = nullptr;
    SpeechPage* m_speech = nullptr;
    PinyinPage* m_pinyin = nullptr;
    SettingsPage* m_wubi = nullptr;
    AccountPage* m_account = nullptr;
    AppSearchLine* m_search = nullptr;
    SearchContentWidget* m_results = nullptr;
    // Top-level and reused for every opening: its rows persist within one run.
    ConflictDialog m_conflict;
    // Kept for the window's life: it also runs the logout.
    UserLoginDialog m_login;
    CellDictResync m_resync;
    AccountSync* m_sync = nullptr;
    QString m_failedFile;
    QString m_failureReason;
    bool m_failureNoted = false;
};
