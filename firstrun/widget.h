// The first-run wizard's window: a frameless 560 x 380 window with a step bar,
// five pages (basic, wubi habits, pinyin habits, keys, finish) and the bottom
// buttons 上一步, 下一步 and 完成. It reads "inputmethod.ini" at start and
// writes the chosen mode's keys when the user finishes.
#pragma once

#include <DMainWindow>
#include <QPoint>
#include <QString>

#include "wizardchoices.h"

class AppConfiguration;
class Dialog;
class QButtonGroup;
class QLabel;
class QProcess;
class QStackedLayout;
class Ui_Widget;

class Widget : public Dtk::Widget::DMainWindow {
    Q_OBJECT

public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    void init();
    // Writes the choices, all or none; false when they could not be saved,
    // after the save-failure message was shown.
    bool save();

    int step() const { return m_step; }
    int currentPage() const;

signals:
    void statusChanged();

public slots:
    void on_change();
    void inputStyleChanged(int id, bool checked);
    void spPlanChanged(const int& index);

private slots:
    void on_pb_n_released();
    void on_pb_f_released();
    void on_pb_e_released();
    void on_pushButton_close_released();
    void on_pushButton_4_released();
    void on_pushButton_5_released();

protected:
    // Ends the wizard; tests replace it so that their event loops survive.
    virtual void quitApplication();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildButtonGroups();
    void finishLayout();
    QLabel* stepLabel(int index) const;
    firstrun::WizardChoices choices() const;
    void showChoices(const firstrun::WizardChoices& c);

    Ui_Widget* ui;
    QStackedLayout* m_pages = nullptr;
    int m_step = 0;
    QProcess* m_process = nullptr;  // the input-method manager, created at first use
    QButtonGroup* m_modeGroup = nullptr;
    QButtonGroup* m_statusGroup = nullptr;
    QButtonGroup* m_pinyinGroup = nullptr;
    QButtonGroup* m_wubiGroup = nullptr;
    QButtonGroup* m_enterGroup = nullptr;
    Dialog* m_chooser = nullptr;
    QString m_plan;  // the double-pinyin scheme save() writes
    AppConfiguration* m_config = nullptr;
    QString m_failedFile;  // why the last save failed, from the store
    QString m_failureReason;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
