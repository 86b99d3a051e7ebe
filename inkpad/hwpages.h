// The two pages of the panel as the main window sees them: each holds its
// writing area. The candidate cells, buttons and symbol strip come later.
#pragma once

#include <QWidget>

class ImeHWRegionLabel;
class HwrReplyForwarder;
class PenStyle;
class QScrollArea;

// The single-character page: the writing area in single-character mode.
class HWWidget : public QWidget {
    Q_OBJECT
public:
    explicit HWWidget(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                      PenStyle* pen = nullptr);

    // Drops the strokes.
    void clean();
    ImeHWRegionLabel* region() const { return m_region; }

signals:
    void triggerHWOperator(QString op, QString text);

private:
    ImeHWRegionLabel* m_region;
};

// The line page: a 7000 x 5000 writing area in line mode, of which the
// scroll area's viewport shows the top-left part.
class MWHWWidget : public QWidget {
    Q_OBJECT
public:
    explicit MWHWWidget(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                        PenStyle* pen = nullptr);

    void clean();
    // Repaints the writing area (after the pen settings changed).
    void reload();
    ImeHWRegionLabel* region() const { return m_region; }

signals:
    void triggerHWOperator(QString op, QString text);

private:
    QScrollArea* m_scroll;
    ImeHWRegionLabel* m_region;
};
