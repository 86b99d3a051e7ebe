// The panel's floating window: header, tab column, page stack, the recently
// used row and the commit of a clicked symbol. It never takes the focus.
#pragma once

#include <DMainWindow>
#include <QString>
#include <QStringList>

class QStackedLayout;
class TableStyleLabel;
class UseSymbolConf;
class Ui_MainWindow;

namespace GrpcClient {
class ImeGrpcClientMgrI;
}

class MainWindow : public Dtk::Widget::DMainWindow {
    Q_OBJECT
public:
    // `store` and `ipc` default to the process's store and IPC client.
    explicit MainWindow(QWidget* parent = nullptr, UseSymbolConf* store = nullptr,
                        GrpcClient::ImeGrpcClientMgrI* ipc = nullptr);
    ~MainWindow() override;

    // Shows the window as the panel looks: without DTK's title bar and its shadow.
    void showAsPanel();

    bool eventFilter(QObject* watched, QEvent* event) override;

    void setMenuStyle(const int& index, const bool& unselected);
    void initalizeEventFilter();
    void initalizeRectSymbolsCtrl();
    void recentlySymbolUse(QString symbol);
    void preInitalizeSymbolUse();
    void initalizeGrpc();
    int ControlsInit();
    int OptionsInit();
    int TabLayoutInit();
    void ClearLayout();

    // The row's texts from left to right, as the buttons show them.
    QStringList recentTexts() const;
    // Writes the row to the store as the program ends; a failure is logged.
    void saveRecentRow();
    // Writes the row when the user closes the window; when it was not kept,
    // the row shows what the store holds and a message says so. False then.
    bool saveRecentRowOrTell();
    int currentTab() const { return m_currentTab; }

public slots:
    void on_symbolsPress(QString symbol);
    void on_SymbolClear_clicked();
    void on_SymbolCancel_clicked();
    void on_RectSymbolUsed_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TableStyleLabel* tab(int index) const;
    void setRecentTexts(const QStringList& texts);
    void commit(const QString& shown);
    // Saves the row; why it was not kept, or empty.
    QString storeRecentRow();

    Ui_MainWindow* ui = nullptr;
    QStackedLayout* m_pageLayout = nullptr;
    int m_currentTab = 0;
    bool m_dragging = false;
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    UseSymbolConf* m_store = nullptr;
    GrpcClient::ImeGrpcClientMgrI* m_ipc = nullptr;
};
