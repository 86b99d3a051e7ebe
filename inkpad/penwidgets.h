// The small widgets of the pen settings dialog: a colour swatch, the drawing of
// the width samples in the width list, and the closed width box's sample.
#pragma once

#include <DPushButton>
#include <QAbstractItemDelegate>
#include <QColor>
#include <QLineEdit>

class ColorButton : public Dtk::Widget::DPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    void setColor(QColor color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

class QPenStyleDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit QPenStyleDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A QLineEdit: the width box takes only that as its line edit (DTK's line
// edit is a plain widget around one).
class PenLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PenLineEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
