// Draws the account dialogs' pictures: the success and failure marks of the
// result pages, and the turning wait picture, an animated GIF (Qt reads GIF
// but does not write it, so the few frames are encoded here).
#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QtMath>
#include <cstdio>
#include <vector>

#include "picturetool.h"

namespace {

QImage drawMark(bool success) {
    QImage image = picturetool::blank(38, 38);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(success ? QColor(0x2C, 0xB7, 0x4A) : QColor(0xF0, 0x4B, 0x4B));
    p.drawEllipse(QRectF(1, 1, 36, 36));
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (success) {
        p.drawPolyline(QPolygonF({QPointF(11, 19.5), QPointF(16.5, 25), QPointF(27, 13.5)}));
    } else {
        p.drawLine(QPointF(13, 13), QPointF(25, 25));
        p.drawLine(QPointF(25, 13), QPointF(13, 25));
    }
    return image;
}

constexpr int kGifSize = 84;
constexpr int kFrames = 12;
constexpr int kShades = 16;  // palette: 0 transparent, 1..15 blue of rising strength

// One frame: twelve dots on a ring, the one at `head` darkest, fading behind it.
std::vector<unsigned char> drawSpinnerFrame(int head) {
    std::vector<unsigned char> pixels(kGifSize * kGifSize, 0);
    const double centre = kGifSize / 2.0;
    for (int dot = 0; dot < kFrames; ++dot) {
        const int age = (head - dot + kFrames) % kFrames;
        const int shade = age < 8 ? kShades - 1 - age * 2 : 1;
        const double angle = 2 * M_PI * dot / kFrames;
        const double dx = centre + 28 * qSin(angle), dy = centre - 28 * qCos(angle);
        for (int y = 0; y < kGifSize; ++y) {
            for (int x = 0; x < kGifSize; ++x) {
                if ((x + 0.5 - dx) * (x + 0.5 - dx) + (y + 0.5 - dy) * (y + 0.5 - dy) <= 5.5 * 5.5) {
                    pixels[y * kGifSize + x] = static_cast<unsigned char>(shade);
                }
            }
        }
    }
    return pixels;
}

void putWord(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// LZW data of 4-bit pixels without a growing table: a clear code before the
// table would need wider codes keeps every code 5 bits wide.
QByteArray lzwData(const std::vector<unsigned char>& pixels) {
    const int clear = kShades, end = kShades + 1, width = 5;
    QByteArray bytes;
    unsigned int buffer = 0;
    int bits = 0;
    auto put = [&](int code) {
        buffer |= static_cast<unsigned int>(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(static_cast<char>(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    put(clear);
    for (unsigned char pixel : pixels) {
        // After a clear the decoder adds one entry per code from the second on;
        // at 32 entries it would widen its codes.
        if (sinceClear == 12) {
            put(clear);
            sinceClear = 0;
        }
        put(pixel);
        ++sinceClear;
    }
    put(end);
    if (bits > 0) bytes.append(static_cast<char>(buffer & 0xFF));
    QByteArray blocks;
    blocks.append(static_cast<char>(4));  // minimum code size
    for (int at = 0; at < bytes.size(); at += 255) {
        const QByteArray block = bytes.mid(at, 255);
        blocks.append(static_cast<char>(block.size()));
        blocks.append(block);
    }
    blocks.append('\0');
    return blocks;
}

QByteArray drawWaitGif() {
    QByteArray gif("GIF89a");
    putWord(gif, kGifSize);
    putWord(gif, kGifSize);
    gif.append(static_cast<char>(0xF3));  // global table of 16 colours
    gif.append('\0');
    gif.append('\0');
    for (int i = 0; i < kShades; ++i) {
        // Blue (25, 135, 246) over white, stronger with the index.
        const double t = i == 0 ? 0.0 : 0.15 + 0.85 * (i - 1) / (kShades - 2);
        gif.append(static_cast<char>(qRound(255 + (25 - 255) * t)));
        gif.append(static_cast<char>(qRound(255 + (135 - 255) * t)));
        gif.append(static_cast<char>(qRound(255 + (246 - 255) * t)));
    }
    gif.append(QByteArray::fromHex("21FF0B4E45545343415045322E300301000000"));  // loop for ever
    for (int frame = 0; frame < kFrames; ++frame) {
        gif.append(QByteArray::fromHex("21F904"));
        gif.append(static_cast<char>(0x09));  // restore to background, transparent index given
        putWord(gif, 8);                      // 80 ms
        gif.append('\0');                     // transparent index 0
        gif.append('\0');
        gif.append(',');
        putWord(gif, 0);
        putWord(gif, 0);
        putWord(gif, kGifSize);
        putWord(gif, kGifSize);
        gif.append('\0');
        gif.append(lzwData(drawSpinnerFrame(frame)));
    }
    gif.append(';');
    return gif;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "accountpictures", [argv](const picturetool::Folder& out) {
        bool ok = out.save(drawMark(true), "dh.png");
        ok = ok && out.save(drawMark(false), "ch.png");
        // Named like the others for the build's list; the resource is ":/res/logining.gif".
        QFile file(QDir(QString::fromLocal8Bit(argv[1])).filePath("logining.png"));
        const QByteArray gif = drawWaitGif();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(gif) != gif.size()) {
            std::fprintf(stderr, "accountpictures: cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
        return ok;
    });
}
