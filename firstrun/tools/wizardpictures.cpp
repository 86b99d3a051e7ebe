// Draws the wizard's pictures at build time: the logo and application icon, the
// close button in its two looks, the info sign, the success mark and the six
// step-bar pieces (first, middle and last step, each plain and current).
// Usage: wizardpictures <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

const QColor kBlue(25, 135, 246);
const QColor kBar(239, 242, 247);
const QColor kBarEdge(215, 220, 228);

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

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

QImage drawClose(const QColor& cross) {
    QImage image = blank(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cross, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(14, 14));
    p.drawLine(QPointF(14, 6), QPointF(6, 14));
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

bool save(const QImage& image, const QDir& dir, const QString& name) {
    if (!image.save(dir.filePath(name), "PNG")) {
        std::fprintf(stderr, "wizardpictures: cannot write %s\n", qPrintable(dir.filePath(name)));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizardpictures <output folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "wizardpictures: cannot create %s\n", argv[1]);
        return 1;
    }
    const bool ok = save(drawLogo(20), dir, "logo.png") && save(drawLogo(64), dir, "im.png") &&
                    save(drawClose(QColor("#666666")), dir, "close.png") &&
                    save(drawClose(QColor("#E81123")), dir, "close_red.png") &&
                    save(drawInfo(), dir, "cike.png") && save(drawSuccess(), dir, "success.png") &&
                    save(drawStep(Piece::First, false, 106), dir, "flow1.png") &&
                    save(drawStep(Piece::First, true, 106), dir, "flow11.png") &&
                    save(drawStep(Piece::Middle, false, 90), dir, "flow2.png") &&
                    save(drawStep(Piece::Middle, true, 90), dir, "flow22.png") &&
                    save(drawStep(Piece::Last, false, 79), dir, "flow3.png") &&
                    save(drawStep(Piece::Last, true, 79), dir, "flow33.png");
    return ok ? 0 : 1;
}
