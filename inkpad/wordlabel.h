// A candidate cell of both handwriting pages. Its place on the page is its
// `indent` property.
#pragma once

#include <DLabel>

class WordLabel : public Dtk::Widget::DLabel {
    Q_OBJECT
public:
    explicit WordLabel(QWidget* parent = nullptr);

signals:
    // ("fristscreen", the cell's text) when a filled cell is pressed.
    void label_clicked(QString op, QString text);
    void label_mouse_move(int indent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
