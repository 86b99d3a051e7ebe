// Draws the wizard's pictures at build time: the logo and application icon, the
// close button in its two looks, the info sign, the success mark and the six
// step-bar pieces (first, middle and last step, each plain and current).
// Usage: wizardpictures <output folder>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "picturetool.h"

namespace {

using picturetool::blank;
using picturetool::drawClose;

const QColor kBlue(25, 135, 246);
const QColor kBar(239, 242, 247);
const QColor kBarEdge(215, 220, 228);

// A blue rounded key cap with three rows of small white keys.
QImage drawLogo(int size) {
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
    p.setBrush(Qt::white);
    const qreal key = s * 0.14;
    const qreal gap = s * 0.06;
    const int perRow[] = {4, 4, 2};
    for (int row = 0; row < 3; ++row) {
        const int n = perRow[row];
        const qreal width = row == 2 ? s * 0.56 : n * key + (n - 1) * gap;
        const qreal x0 = (s - width) / 2;
        const qreal y = s * 0.24 + row * (key + gap);
        if (row == 2) {  // the space bar
            p.drawRoundedRect(QRectF(x0, y, width, key), key * 0.3, key * 0.3);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            p.drawRoundedRect(QRectF(x0 + i * (key + gap), y, key, key), key * 0.3, key * 0.3);
        }
    }
    return image;
}

// A grey ring with an "i".
QImage drawInfo() {
    QImage image = blank(15, 15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#999999"), 1.2));
    p.drawEllipse(QRectF(1, 1, 13, 13));
    p.setPen(QPen(QColor("#999999"), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(7.5, 4.6));
    p.drawLine(QPointF(7.5, 7), QPointF(7.5, 11));
    return image;
}

// A green disc with a white tick.
QImage drawSuccess() {
    QImage image = blank(120, 120);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(82, 196, 26));
    p.drawEllipse(QRectF(10, 10, 100, 100));
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(36, 61);
    tick.lineTo(52, 77);
    tick.lineTo(85, 43);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return image;
}

enum class Piece { First, Middle, Last };

// One step of the step bar: an arrow that points right, notched on the left
// unless it is the first step, flat on the right when it is the last.
QImage drawStep(Piece piece, bool current, int width) {
    const int h = 28;
    const qreal tip = 14;
    QImage image = blank(width, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.moveTo(0, 0);
    if (piece == Piece::Last) {
        shape.lineTo(width, 0);
        shape.lineTo(width, h);
    } else {
        shape.lineTo(width - tip, 0);
        shape.lineTo(width, h / 2.0);
        shape.lineTo(width - tip, h);
    }
    shape.lineTo(0, h);
    if (piece != Piece::First) {
        shape.lineTo(tip, h / 2.0);
    }
    shape.closeSubpath();
    p.fillPath(shape, current ? kBlue : kBar);
    if (!current) {
        p.setPen(QPen(kBarEdge, 1));
        p.drawPath(shape);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "wizardpictures", [](const picturetool::Folder& out) {
        return out.save(drawLogo(20), "logo.png") && out.save(drawLogo(64), "im.png") &&
               out.save(drawClose(QColor("#666666")), "close.png") &&
               out.save(drawClose(QColor("#E81123")), "close_red.png") && out.save(drawInfo(), "cike.png") &&
               out.save(drawSuccess(), "success.png") &&
               out.save(drawStep(Piece::First, false, 106), "flow1.png") &&
               out.save(drawStep(Piece::First, true, 106), "flow11.png") &&
               out.save(drawStep(Piece::Middle, false, 90), "flow2.png") &&
               out.save(drawStep(Piece::Middle, true, 90), "flow22.png") &&
               out.save(drawStep(Piece::Last, false, 79), "flow3.png") &&
               out.save(drawStep(Piece::Last, true, 79), "flow33.png");
    });
}
