// A tab of the tab column; its index is also the place of its page in the stack.
#pragma once

#include <QLabel>

class TableStyleLabel : public QLabel {
    Q_OBJECT
public:
    explicit TableStyleLabel(QWidget* parent = nullptr);

    // true: not selected; false: selected (white on blue).
    void setCustomStyle(const bool& unselected);

    int m_index = 0;
};
