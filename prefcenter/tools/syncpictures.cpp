// Draws the pictures of the backup and restore box at build time: the
// success tick "dh", the failure cross "ch" and the busy animation
// "logining" (an animated GIF, written here since Qt reads GIF but does not
// write it).
// Usage: syncpictures <output folder>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <cstdio>

#include "picturetool.h"

namespace {

const QColor kBlue(25, 135, 246);
const QColor kRed(255, 85, 0);
const int kSpinnerSize = 84;
const int kSpinnerFrames = 12;
const int kFrameDelayCs = 8;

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

// Palette entry i: white blended towards the blue by i/255.
QRgb ramp(int i) {
    auto mix = [i](int c) { return 255 + (c - 255) * i / 255; };
    return qRgb(mix(kBlue.red()), mix(kBlue.green()), mix(kBlue.blue()));
}

// Eight dots on a circle, the head dark and the tail fading, on white.
QImage drawSpinnerFrame(int frame) {
    QImage image(kSpinnerSize, kSpinnerSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal centre = kSpinnerSize / 2.0;
    for (int dot = 0; dot < 8; ++dot) {
        const int age = (frame * 8 / kSpinnerFrames - dot + 16) % 8;
        p.setBrush(QColor(ramp(255 - age * 28)));
        const qreal angle = qDegreesToRadians(45.0 * dot - 90.0);
        p.drawEllipse(QPointF(centre + 28 * qCos(angle), centre + 28 * qSin(angle)), 6.5 - age * 0.4,
                      6.5 - age * 0.4);
    }
    return image;
}

// Palette index of a pixel: the ramp step nearest to its red channel.
int rampIndex(QRgb pixel) {
    const int step = qRound((255 - qRed(pixel)) * 255.0 / (255 - kBlue.red()));
    return qBound(0, step, 255);
}

void put16(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// LZW data of 8-bit indexes with a clear code every 250 codes, so the code
// width stays 9 bits: valid for every reader, only a little larger.
QByteArray lzw(const QByteArray& indexes) {
    const int clear = 256, end = 257;
    QByteArray packed;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    put(clear);
    int sinceClear = 0;
    for (char index : indexes) {
        if (sinceClear == 250) {
            put(clear);
            sinceClear = 0;
        }
        put(static_cast<unsigned char>(index));
        ++sinceClear;
    }
    put(end);
    if (count > 0) packed.append(char(bits & 0xFF));
    QByteArray blocks;
    blocks.append(char(8));  // minimum code size
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray chunk = packed.mid(at, 255);
        blocks.append(char(chunk.size()));
        blocks.append(chunk);
    }
    blocks.append(char(0));
    return blocks;
}

QByteArray spinnerGif() {
    QByteArray gif("GIF89a");
    put16(gif, kSpinnerSize);
    put16(gif, kSpinnerSize);
    gif.append(char(0xF7));  // global table of 256 colours
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 256; ++i) {
        gif.append(char(qRed(ramp(i))));
        gif.append(char(qGreen(ramp(i))));
        gif.append(char(qBlue(ramp(i))));
    }
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (int frame = 0; frame < kSpinnerFrames; ++frame) {
        gif.append("\x21\xF9\x04\x08", 4);  // restore to background, no transparency
        put16(gif, kFrameDelayCs);
        gif.append(char(0));
        gif.append(char(0));
        gif.append(char(0x2C));
        put16(gif, 0);
        put16(gif, 0);
        put16(gif, kSpinnerSize);
        put16(gif, kSpinnerSize);
        gif.append(char(0));
        const QImage image = drawSpinnerFrame(frame);
        QByteArray indexes;
        indexes.reserve(kSpinnerSize * kSpinnerSize);
        for (int y = 0; y < kSpinnerSize; ++y)
            for (int x = 0; x < kSpinnerSize; ++x) indexes.append(char(rampIndex(image.pixel(x, y))));
        gif.append(lzw(indexes));
    }
    gif.append(char(0x3B));
    return gif;
}

bool writeGif(const QString& folder, const QString& name) {
    QFile file(folder + "/" + name);
    const QByteArray data = spinnerGif();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        std::fprintf(stderr, "syncpictures: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "syncpictures", [&](const picturetool::Folder& folder) {
        // The build names every output <name>.png; the GIF keeps its bytes under that name.
        return folder.save(drawMark(kBlue, true), "dh.png") && folder.save(drawMark(kRed, false), "ch.png") &&
               writeGif(QString::fromLocal8Bit(argv[1]), "logining.png");
    });
}
