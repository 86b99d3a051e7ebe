// Draws the settings window's pictures at build time: the logo, the seven
// navigation icons in their plain (grey) and selected (white) forms, the
// window buttons, the program icon and the small page icons.
// Usage: prefcenterpictures <output folder>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <functional>

#include "busygif.h"
#include "picturetool.h"

namespace {

using Draw = std::function<void(QPainter&, const QColor&)>;

using picturetool::blank;

// Draws one icon of the 14-unit grid at `size` pixels: a grid unit becomes size/14 pixels, so size
// 14 draws it 1:1 and size 28 twice as large, pen widths included.
QImage paint(int size, const QColor& color, const Draw& draw) {
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 14.0, size / 14.0);  // icons are drawn on a 14 x 14 grid
    draw(p, color);
    return image;
}

// Round caps and joins keep the short strokes of small icons from ending in square corners; the
// width is in grid units, so it scales with the icon.
QPen pen(const QColor& c, qreal w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// One icon per page: basic (gear), dictionary (book), shortcuts (keyboard),
// speech (microphone), pinyin (letter), wubi (grid), account (person).
const Draw kNavIcons[7] = {
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7, 7), 4.5, 4.5);
        p.drawEllipse(QPointF(7, 7), 1.6, 1.6);
        // Eight teeth, one per 45 degrees, each from the ring's radius 4.5 out to 6.3; save and
        // restore make every rotation start from the unrotated painter instead of adding up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(7, 7);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, -4.5), QPointF(0, -6.3));
            p.restore();
        }
    },
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c));
        p.drawRect(QRectF(2, 1.5, 10, 11));
        p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 12.5));
        p.drawLine(QPointF(6.5, 5), QPointF(10, 5));
        p.drawLine(QPointF(6.5, 7.5), QPointF(10, 7.5));
    },
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c));
        p.drawRoundedRect(QRectF(1, 3.5, 12, 7.5), 1, 1);
        for (int i = 0; i < 4; ++i) p.drawPoint(QPointF(3.5 + 2.3 * i, 6));
        p.drawLine(QPointF(4.5, 8.7), QPointF(9.5, 8.7));
    },
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c));
        p.drawRoundedRect(QRectF(5, 1, 4, 7.5), 2, 2);
        // Qt angles are in sixteenths of a degree: start 180 and span 180 degrees sweep the lower
        // half of the ellipse, the cup under the head.
        p.drawArc(QRectF(3, 4, 8, 7), 180 * 16, 180 * 16);
        p.drawLine(QPointF(7, 11), QPointF(7, 13));
    },
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c, 1.4));
        p.drawLine(QPointF(3, 12), QPointF(7, 2));
        p.drawLine(QPointF(7, 2), QPointF(11, 12));
        p.drawLine(QPointF(4.6, 8), QPointF(9.4, 8));
    },
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c));
        p.drawRect(QRectF(1.5, 1.5, 11, 11));
        p.drawLine(QPointF(7, 1.5), QPointF(7, 12.5));
        p.drawLine(QPointF(1.5, 7), QPointF(12.5, 7));
    },
    [](QPainter& p, const QColor& c) {
        p.setPen(pen(c));
        p.drawEllipse(QPointF(7, 4.5), 2.8, 2.8);
        // The ellipse's centre is at y 13, so only its upper half, from y 8.5 to 13, is drawn; its
        // lower half would fall past the grid's edge at 14.
        p.drawArc(QRectF(2, 8.5, 10, 9), 0, 180 * 16);
    },
};

QImage drawLogo() {
    QImage image = blank(90, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1987F6"));
    p.drawRoundedRect(QRectF(0, 1, 18, 18), 4, 4);
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QPointF(5, 6), QPointF(13, 6));
    p.drawLine(QPointF(9, 6), QPointF(9, 15));
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor("#333333"));
    // The text box starts at x 22, four pixels right of the 18-pixel square, and takes the
    // remaining 68 of the 90 pixels.
    p.drawText(QRect(22, 0, 68, 20), Qt::AlignLeft | Qt::AlignVCenter, "kestime");
    return image;
}

QImage drawWindowButton(bool close, const QColor& color) {
    QImage image = blank(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(color, 1.4));
    if (close) {
        p.drawLine(QPointF(6, 6), QPointF(14, 14));
        p.drawLine(QPointF(14, 6), QPointF(6, 14));
    } else {
        p.drawLine(QPointF(5.5, 10), QPointF(14.5, 10));
    }
    return image;
}

QImage drawProgramIcon() {
    QImage image = blank(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1987F6"));
    // The rounded square leaves a 2-pixel margin on each side of the 64-pixel icon; the two
    // 6-pixel strokes form the same T-shaped mark as the logo's, scaled up.
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.setPen(pen(Qt::white, 6));
    p.drawLine(QPointF(18, 20), QPointF(46, 20));
    p.drawLine(QPointF(32, 20), QPointF(32, 48));
    return image;
}

QImage drawHelp() {
    QImage image = blank(15, 15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(QColor("#999999"), 1.1));
    p.drawEllipse(QRectF(1, 1, 13, 13));
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    // The question mark is centred in the whole 15-pixel square, the same box the circle sits in
    // with a 1-pixel margin.
    p.drawText(QRect(0, 0, 15, 15), Qt::AlignCenter, "?");
    return image;
}

QImage drawSearch() {
    QImage image = blank(13, 13);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(QColor("#999999"), 1.3));
    p.drawEllipse(QRectF(1, 1, 8, 8));
    // The handle starts at (8, 8), near the lens circle's edge at 45 degrees below right of its
    // centre (5, 5), and runs to the corner.
    p.drawLine(QPointF(8, 8), QPointF(12, 12));
    return image;
}

QImage drawBadge(const Draw& glyph) {
    QImage image = blank(50, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#EFF2F7"));
    p.drawEllipse(QRectF(1, 1, 48, 48));
    // The glyph's 14-unit grid scaled by 2 covers 28 pixels; an offset of 11 leaves (50 - 28) / 2
    // = 11 pixels on each side, centring it on the disc.
    p.translate(11, 11);
    p.scale(2, 2);
    glyph(p, QColor("#1987F6"));
    return image;
}

void arrow(QPainter& p, const QColor& c, bool up) {
    p.setPen(pen(c, 1.3));
    // The upper half of a wide ellipse forms an arch shared by both directions.
    p.drawArc(QRectF(1.5, 2, 11, 8), 0, 180 * 16);
    // Up: shaft from y 12.5 to tip 6, barbs ending at y 8 below the tip; down: shaft from 6 to tip
    // 12.5, barbs at 10.5 above it, so the head always points along the shaft.
    const qreal tip = up ? 6 : 12.5;
    const qreal tail = up ? 12.5 : 6;
    p.drawLine(QPointF(7, tail), QPointF(7, tip));
    p.drawLine(QPointF(5, tip + (up ? 2 : -2)), QPointF(7, tip));
    p.drawLine(QPointF(9, tip + (up ? 2 : -2)), QPointF(7, tip));
}

QImage drawTableButton(bool add, const QColor& color) {
    QImage image = blank(10, 10);
    QPainter p(&image);
    // Drawn without antialiasing with a 1-pixel pen, so the 10-pixel minus and plus stay sharp.
    p.setPen(QPen(color, 1));
    p.drawLine(QPointF(1, 5), QPointF(9, 5));
    if (add) p.drawLine(QPointF(5, 1), QPointF(5, 9));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "prefcenterpictures", [argv](const picturetool::Folder& out) {
        bool ok = out.save(drawLogo(), "menu_logo.png");
        // Each navigation icon is saved twice: index 0, for example, as 1.png in grey and as
        // 1_1.png in white.
        for (int i = 0; i < 7; ++i) {
            // `ok && ...` stops saving at the first failure, so no later file is written and the
            // lambda returns false.
            ok = ok && out.save(paint(14, QColor("#666666"), kNavIcons[i]), QString("%1.png").arg(i + 1));
            ok = ok && out.save(paint(14, Qt::white, kNavIcons[i]), QString("%1_1.png").arg(i + 1));
        }
        ok = ok && out.save(drawWindowButton(false, QColor("#666666")), "min.png");
        ok = ok && out.save(drawWindowButton(true, QColor("#666666")), "close.png");
        ok = ok && out.save(drawWindowButton(true, QColor("#FF2626")), "close_red.png");
        ok = ok && out.save(drawProgramIcon(), "im.png");
        ok = ok && out.save(drawHelp(), "cike.png");
        ok = ok && out.save(drawSearch(), "search.png");
        ok = ok && out.save(drawBadge(kNavIcons[6]), "user.png");
        ok = ok && out.save(drawBadge([](QPainter& p, const QColor& c) { arrow(p, c, true); }), "upload.png");
        ok = ok &&
             out.save(drawBadge([](QPainter& p, const QColor& c) { arrow(p, c, false); }), "download.png");
        ok = ok && out.save(drawTableButton(true, QColor("#666666")), "add.png");
        ok = ok && out.save(drawTableButton(true, QColor("#1987F6")), "add_1.png");
        ok = ok && out.save(drawTableButton(false, QColor("#666666")), "del.png");
        ok = ok && out.save(drawTableButton(false, QColor("#1987F6")), "del_1.png");
        // GIF bytes under the list's ".png" name; the resource alias names it ".gif".
        QFile busy(QDir(QString::fromLocal8Bit(argv[1])).filePath("logining.png"));
        ok = ok && busy.open(QIODevice::WriteOnly | QIODevice::Truncate) && busy.write(busygif::draw()) > 0;
        return ok;
    });
}
