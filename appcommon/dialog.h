// The double-pinyin scheme chooser: a list of the seven schemes, a picture of
// the chosen scheme's keyboard, and the scheme number (1 to 7) it reports.
#pragma once

#include <DDialog>

class QImage;
class Ui_Dialog;

class Dialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    explicit Dialog(int plan, QWidget* parent = nullptr);
    ~Dialog() override;

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the picture of scheme n; a scheme without a picture leaves the area as it was.
    void showImage(int n);
    // Shows the last confirmed scheme again, dropping a pick that was cancelled.
    void reset();

signals:
    void planChanged(const int& index);

private slots:
    void on_pushButton_released();
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButton_2_released();
    void on_pushButton_3_released();

private:
    Ui_Dialog* ui;
    QImage* m_image;
    int m_plan;  // the scheme the dialog was opened with or last confirmed
};
