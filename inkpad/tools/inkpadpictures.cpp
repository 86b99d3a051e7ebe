// Draws the handwriting panel's pictures at build time: the title row's logo,
// settings, minimise and close buttons, and the pages' small icons (action
// buttons, expand and collapse, the editing keys), each icon in a grey
// "-inactive" and a blue "-active" form.
// Usage: inkpadpictures <output folder>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "picturetool.h"

namespace {

using picturetool::blank;
using picturetool::drawClose;

// The blue of the logo tile and of every "-active" icon; greys and the red close picture are given
// where they are used.
const QColor kBlue(25, 135, 246);

// A blue pen nib beside the word mark.
QImage drawLogo() {
    // 95 x 24 canvas: a 22-pixel rounded tile at x 1, then the word mark in the box from x 28 to
    // the right edge at 95, centred on the 24-pixel height.
    QImage image = blank(95, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 17), QPointF(16, 8));
    p.drawPoint(QPointF(6, 18));
    p.setPen(QColor("#333333"));
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(28, 0, 67, 24), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("inkpad"));
    return image;
}

// A cog of eight teeth.
QImage drawSetting(const QColor& color) {
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre lets each tooth be drawn at the same spot above it; eight
    // turns of 45 degrees make 360, so every tooth is spaced evenly.
    p.translate(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < 8; ++i) {
        // A tooth spans y -7 to -4 from the centre, so it reaches within 1 pixel of the 16-pixel
        // edge and stops just outside the ring of radius 3.8.
        p.drawRect(QRectF(-1.3, -7, 2.6, 3));
        p.rotate(45);
    }
    p.setPen(QPen(color, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 3.8, 3.8);
    return image;
}

// Drawn without antialiasing so the 1.4-wide line lands on whole pixel rows.
QImage drawMinimise() {
    QImage image = blank(20, 20);
    QPainter p(&image);
    p.setPen(QPen(QColor("#666666"), 1.4));
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
    return image;
}

// The pages' icons: 16 x 16 line drawings.
QImage drawIcon(const QString& name, const QColor& color) {
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Draws a shaft and two 4-pixel head strokes, using d as the unit direction and n as d turned
    // a quarter. For {13, 8} to {3, 8}, d is (-1, 0) and n is (0, -1), giving head ends (7, 4) and
    // (7, 12). from and to must differ, since their distance is the divisor.
    auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF n(-d.y(), d.x());
        p.drawLine(to, to - d * 4 + n * 4);
        p.drawLine(to, to - d * 4 - n * 4);
    };
    // A name that matches no branch yields the empty 16 x 16 canvas.
    if (name == "zuo") {
        arrow({13, 8}, {3, 8});
    } else if (name == "you") {
        arrow({3, 8}, {13, 8});
    } else if (name == "shang") {
        arrow({8, 13}, {8, 3});
    } else if (name == "xia") {
        arrow({8, 3}, {8, 13});
    } else if (name == "shanchu") {  // backspace: a key cap pointing left with a cross
        QPainterPath cap;
        cap.moveTo(1, 8);
        cap.lineTo(5, 3);
        cap.lineTo(15, 3);
        cap.lineTo(15, 13);
        cap.lineTo(5, 13);
        cap.closeSubpath();
        p.drawPath(cap);
        p.drawLine(QPointF(8, 6), QPointF(12, 10));
        p.drawLine(QPointF(12, 6), QPointF(8, 10));
    } else if (name == "kong") {  // space bar
        p.drawPolyline(QPolygonF({{2, 7}, {2, 11}, {14, 11}, {14, 7}}));
    } else if (name == "huanhang") {  // enter
        p.drawPolyline(QPolygonF({{13, 3}, {13, 10}, {3, 10}}));
        arrow({9, 10}, {3, 10});
    } else if (name == "tuiyibi") {  // undo arrow
        // Qt takes arc angles in sixteenths of a degree: this starts at the top and sweeps 200
        // degrees clockwise.
        p.drawArc(QRectF(4, 4, 10, 9), 90 * 16, -200 * 16);
        arrow({7, 4}, {3, 4});
    } else if (name == "chongxie") {  // eraser
        p.drawPolygon(QPolygonF({{2, 11}, {9, 3}, {14, 8}, {8, 14}, {4, 14}}));
        p.drawLine(QPointF(5, 8), QPointF(10, 13));
    } else if (name == "shanpin") {  // a check mark
        p.drawPolyline(QPolygonF({{3, 8}, {7, 12}, {13, 4}}));
    } else if (name == "zhankai") {  // expand: chevron up
        p.drawPolyline(QPolygonF({{3, 10}, {8, 5}, {13, 10}}));
    } else if (name == "shouqi") {  // collapse: chevron down
        p.drawPolyline(QPolygonF({{3, 6}, {8, 11}, {13, 6}}));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "inkpadpictures", [](const picturetool::Folder& out) {
        // The || chain stops at the first save that fails, and false is returned without writing
        // the rest.
        if (!out.save(drawLogo(), "logo.png") ||
            !out.save(drawSetting(QColor("#666666")), "setting-inactive.png") ||
            !out.save(drawSetting(kBlue), "setting-active.png") || !out.save(drawMinimise(), "min.png") ||
            !out.save(drawClose(QColor("#666666")), "close.png") ||
            !out.save(drawClose(QColor("#FA0220")), "close_red.png"))
            return false;
        // Each name gives two files, name-inactive.png in grey and name-active.png in blue, so 12
        // names make 24 icons.
        for (const char* name : {"tuiyibi", "chongxie", "shanpin", "shouqi", "zhankai", "zuo", "shang", "xia",
                                 "you", "shanchu", "kong", "huanhang"}) {
            const QString icon = QString::fromLatin1(name);
            if (!out.save(drawIcon(icon, QColor("#666666")), icon + "-inactive.png") ||
                !out.save(drawIcon(icon, kBlue), icon + "-active.png"))
                return false;
        }
        // Reached only after every picture saved.
        return true;
    });
}
