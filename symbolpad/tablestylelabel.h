// A tab of the tab column; its index is also the place of its page in the stack.
#pragma once

#include <DLabel>

class TableStyleLabel : public Dtk::Widget::DLabel {
    Q_OBJECT
public:
    explicit TableStyleLabel(QWidget* parent = nullptr);

    // false: selected (white on blue); true: not selected.
    void setCustomStyle(const bool& unselected);

    int m_index = 0;
};
