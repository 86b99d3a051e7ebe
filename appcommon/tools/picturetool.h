// What the build-time picture tools share: the command line (one output
// folder), the PNG writing with its error line, and a few drawings more than
// one program uses.
#pragma once

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <cstdio>
#include <functional>

namespace picturetool {

// The folder the pictures go to; `tool` names the program in error lines.
class Folder {
public:
    Folder(const char* tool, const QDir& dir) : m_tool(tool), m_dir(dir) {}

    bool save(const QImage& image, const QString& name) const {
        const QString path = m_dir.filePath(name);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", m_tool, qPrintable(path));
            return false;
        }
        return true;
    }

private:
    const char* m_tool;
    QDir m_dir;
};

// The tool's main: checks the one argument, creates the folder and has `draw`
// write into it. The QGuiApplication comes first, for the fonts.
inline int run(int argc, char** argv, const char* tool, const std::function<bool(const Folder&)>& draw) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", tool);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "%s: cannot create %s\n", tool, argv[1]);
        return 1;
    }
    return draw(Folder(tool, dir)) ? 0 : 1;
}

inline QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A 20 x 20 close button: a thin cross.
inline QImage drawClose(const QColor& cross) {
    QImage image = blank(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cross, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(14, 14));
    p.drawLine(QPointF(14, 6), QPointF(6, 14));
    return image;
}

}  // namespace picturetool
