// One entry of the settings window's navigation column: an icon and a caption
// with a selected (white on blue) and a plain (grey) look. Presses are handled
// by the window, which watches the labels.
#pragma once

#include <DLabel>
#include <DPushButton>

class AppButtonLabel : public Dtk::Widget::DLabel {
    Q_OBJECT

public:
    explicit AppButtonLabel(QWidget* parent = nullptr);
    ~AppButtonLabel() override;

    // unselected true: plain look, icon ":/res/<n>.png"; false: selected look,
    // icon ":/res/<n>_1.png"; n is pageIndex + 1.
    void setCustomStyle(const bool& unselected);

    Dtk::Widget::DPushButton* iconButton() const { return m_icon; }

    int pageIndex = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Dtk::Widget::DPushButton* m_icon;
};
