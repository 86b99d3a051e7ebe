// The pen settings dialog: stroke colour, stroke width, pen-lift commit and its
// delay. Built once; 确定 stores the choices and announces them, or says that
// they could not be stored.
#pragma once

#include <DDialog>
#include <QButtonGroup>

class PenStyle;
class Ui_Dialog;

class Dialog : public Dtk::Widget::DDialog {
    Q_OBJECT
public:
    // `pen` defaults to the process's pen settings.
    explicit Dialog(QWidget* parent = nullptr, PenStyle* pen = nullptr);
    ~Dialog() override;

    void reset() {}

    Ui_Dialog* form() const { return ui; }
    int selectedColor() const { return m_selectedColor; }

signals:
    void planChanged();

public slots:
    void on_pushButton_released();
    void on_pushButton_2_released();
    void on_pushButton_3_released();
    void inputStyleChanged(int id);
    void on_checkBox_toggled(bool checked);

private:
    // The delay box and its caption follow the pen-lift switch.
    void enableDelay(bool enabled);
    // The controls show the stored settings.
    void loadControls();
    void noteSaveFailure(const QString& file, const QString& reason);

    Ui_Dialog* ui;
    QButtonGroup m_group;
    int m_selectedColor = 0;
    PenStyle* m_pen;
    // Set while 确定 stores, when a value did not reach the file.
    QString m_failedFile;
    QString m_failureReason;
};
