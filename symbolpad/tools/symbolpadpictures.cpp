// Draws the symbol panel's own pictures at build time, for desktops without
// the outside candidate-panel skin: the application icon, the logo, the close
// button (grey, and red under the pointer) and the button that empties the
// recently used row (grey, and white on its red hover ground).
// Usage: symbolpadpictures <output folder>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "picturetool.h"

namespace {

using picturetool::blank;
using picturetool::drawClose;

const QColor kBlue(25, 135, 246);
const QColor kGrey("#666666");

// A white five-pointed star on a blue rounded square filling `size`.
QImage drawMark(int size, int margin) {
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(box, box.width() / 5, box.width() / 5);
    QPolygonF star;
    const double outer = box.width() * 0.36;
    const double inner = outer * 0.42;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = M_PI / 5 * i - M_PI / 2;
        star << box.center() + QPointF(r * std::cos(a), r * std::sin(a));
    }
    p.setBrush(Qt::white);
    p.drawPolygon(star);
    return image;
}

// A 25 x 25 waste bin.
QImage drawClear(const QColor& color) {
    QImage image = blank(25, 25);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(6, 7.5), QPointF(19, 7.5));
    p.drawPolyline(QPolygonF({{10, 7.5}, {10.5, 5}, {14.5, 5}, {15, 7.5}}));
    p.drawPolyline(QPolygonF({{7.5, 9.5}, {8.5, 20}, {16.5, 20}, {17.5, 9.5}}));
    p.drawLine(QPointF(11, 11.5), QPointF(11, 17.5));
    p.drawLine(QPointF(14, 11.5), QPointF(14, 17.5));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "symbolpadpictures", [](const picturetool::Folder& out) {
        return out.save(drawMark(64, 2), "im.png") && out.save(drawMark(35, 5), "usercb-logo.png") &&
               out.save(drawClose(kGrey), "close.png") &&
               out.save(drawClose(QColor("#FA0220")), "close_red.png") &&
               out.save(drawClear(kGrey), "symbolclear.png") &&
               out.save(drawClear(Qt::white), "symbolclear-white.png");
    });
}
