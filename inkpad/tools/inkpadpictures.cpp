// Draws the handwriting panel's title-row pictures at build time: the logo,
// the settings button (plain and active), the minimise button and the close
// button (plain and red).
// Usage: inkpadpictures <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

const QColor kBlue(25, 135, 246);

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A blue pen nib beside the word mark.
QImage drawLogo() {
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
    p.translate(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.3, -7, 2.6, 3));
        p.rotate(45);
    }
    p.setPen(QPen(color, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 3.8, 3.8);
    return image;
}

QImage drawMinimise() {
    QImage image = blank(20, 20);
    QPainter p(&image);
    p.setPen(QPen(QColor("#666666"), 1.4));
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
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

bool save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "inkpadpictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: inkpadpictures <output folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "inkpadpictures: cannot create %s\n", argv[1]);
        return 1;
    }
    const bool ok = save(drawLogo(), dir, "logo.png") &&
                    save(drawSetting(QColor("#666666")), dir, "setting-inactive.png") &&
                    save(drawSetting(kBlue), dir, "setting-active.png") &&
                    save(drawMinimise(), dir, "min.png") &&
                    save(drawClose(QColor("#666666")), dir, "close.png") &&
                    save(drawClose(QColor("#FA0220")), dir, "close_red.png");
    return ok ? 0 : 1;
}
