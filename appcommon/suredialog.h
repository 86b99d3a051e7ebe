// A fixed-size confirmation box: title, rich-text content beside a warning
// sign, a left button that accepts and a right button that rejects.
#pragma once

#include <DDialog>

class Ui_SureDialog;

class SureDialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    explicit SureDialog(QWidget* parent = nullptr);
    ~SureDialog() override;

    SureDialog(const SureDialog&) = delete;
    SureDialog& operator=(const SureDialog&) = delete;

    void setTitleString(const QString& text);
    void setContentString(const QString& text);
    void setLeftButtonString(const QString& text);
    void setRightButtonString(const QString& text);
    // The left button alone, centred: for a message that asks nothing.
    void showLeftButtonOnly();

protected:
    // DTK ends a dialog closed from its title bar with -1; the owners' contract
    // is 1 for the left button and 0 for anything else.
    void done(int result) override;

private slots:
    void on_pushButton_2_released();
    void on_pushButton_3_released();

private:
    Ui_SureDialog* ui;
};
