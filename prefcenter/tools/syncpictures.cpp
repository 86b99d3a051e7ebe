// Draws the pictures of the backup and restore box at build time: the
// success tick "dh" and the failure cross "ch". The busy animation is the
// login dialog's.
// Usage: syncpictures <output folder>
#include <QImage>
#include <QPainter>

#include "picturetool.h"

namespace {

const QColor kBlue(25, 135, 246);
const QColor kRed(255, 85, 0);

QImage drawMark(const QColor& color, bool tick) {
    QImage image = picturetool::blank(38, 38);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(2, 2, 34, 34));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (tick) {
        p.drawPolyline(QPolygonF({QPointF(11, 19.5), QPointF(16.5, 25), QPointF(27, 13.5)}));
    } else {
        p.drawLine(QPointF(13, 13), QPointF(25, 25));
        p.drawLine(QPointF(25, 13), QPointF(13, 25));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "syncpictures", [&](const picturetool::Folder& folder) {
        return folder.save(drawMark(kBlue, true), "dh.png") && folder.save(drawMark(kRed, false), "ch.png");
    });
}
