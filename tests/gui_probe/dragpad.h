// The probe's drag area: reports where a press started and where it was
// released, in the coordinates of the window, so a test can check a drag.
#pragma once

#include <QPoint>
#include <QWidget>

class DragPad : public QWidget {
    Q_OBJECT
public:
    explicit DragPad(QWidget* parent = nullptr);

signals:
    void dragged(const QPoint& from, const QPoint& to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint pressedAt_;
};
