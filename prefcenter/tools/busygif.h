// The login dialog's busy animation as an animated GIF (Qt reads GIF but does
// not write it): eight frames of a ring of dots whose bright dot goes round.
// Four colours, and the image data as plain literal codes with a clear code
// after every two, so the code width stays at three bits.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

namespace busygif {

class BitWriter {
public:
    void put(int code, int bits) {
        m_acc |= static_cast<unsigned>(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<char>(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish() {
        if (m_count > 0) m_bytes.push_back(static_cast<char>(m_acc & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    unsigned m_acc = 0;
    int m_count = 0;
};

inline void word(QByteArray& out, int v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>((v >> 8) & 0xff));
}

// Frame `step` of `frames`: palette index per pixel (0 transparent).
inline std::vector<int> frame(int size, int step, int frames) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    const double r = size * 0.34;
    for (int i = 0; i < frames; ++i) {
        const double a = 2 * M_PI * i / frames - M_PI / 2;
        const int age = (step - i + frames) % frames;
        p.setBrush(age == 0 ? QColor(3, 0, 0) : age < 3 ? QColor(2, 0, 0) : QColor(1, 0, 0));
        p.drawEllipse(QPointF(size / 2.0 + r * std::cos(a), size / 2.0 + r * std::sin(a)), size * 0.07,
                      size * 0.07);
    }
    p.end();
    std::vector<int> out;
    out.reserve(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) out.push_back(qRed(image.pixel(x, y)) & 3);
    }
    return out;
}

inline QByteArray draw(int size = 84, int frames = 8) {
    QByteArray out("GIF89a");
    word(out, size);
    word(out, size);
    out.append(static_cast<char>(0xF1));  // global table of 4 colours
    out.append('\0');
    out.append('\0');
    const unsigned char palette[12] = {255, 255, 255, 198, 222, 250, 117, 178, 248, 25, 135, 246};
    out.append(reinterpret_cast<const char*>(palette), 12);
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    word(out, 0);  // loop for ever
    out.append('\0');
    for (int step = 0; step < frames; ++step) {
        out.append("\x21\xF9\x04", 3);
        out.append(static_cast<char>(0x09));  // restore to background, transparent index
        word(out, 10);                        // 100 ms
        out.append('\0');
        out.append('\0');
        out.append(',');
        word(out, 0);
        word(out, 0);
        word(out, size);
        word(out, size);
        out.append('\0');
        out.append(static_cast<char>(2));  // minimum code size
        BitWriter bits;
        const std::vector<int> pixels = frame(size, step, frames);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 2 == 0) bits.put(4, 3);  // clear
            bits.put(pixels[i], 3);
        }
        bits.put(5, 3);  // end of information
        const QByteArray data = bits.finish();
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out.append(static_cast<char>(block.size()));
            out.append(block);
        }
        out.append('\0');
    }
    out.append(';');
    return out;
}

}  // namespace busygif
