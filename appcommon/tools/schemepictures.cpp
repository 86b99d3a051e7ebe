// Draws the pictures of the common dialogs at build time: for each of the seven
// double-pinyin schemes a 430 x 124 keyboard showing, on every key, the initial
// and the finals the scheme puts there; and the 35 x 35 warning sign.
// Usage: schemepictures <output folder>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "picturetool.h"

namespace {

// A key missing from a scheme's list is drawn with its letter only. An empty initial draws
// nothing.
struct KeyLabel {
    char key;
    const char* initial;  // the two-letter initial on this key, if any
    const char* finals;   // finals separated by blanks
};

// The number names the output file, so scheme 1 becomes sp1.png. The name is printed in the
// picture's lower right.
struct Scheme {
    int number;
    const char* name;
    QVector<KeyLabel> keys;
};

// The schemes are rebuilt on each call. Keys are matched by character, so ';' counts as a key too.
QVector<Scheme> schemes() {
    return {
        {1,
         "ABC",
         {{'q', "", "ei"},        {'w', "", "ian"},      {'e', "ch", "e"},   {'r', "", "iu er"},
          {'t', "", "iang uang"}, {'y', "", "ing"},      {'o', "", "o uo"},  {'p', "", "uan van"},
          {'a', "zh", "a"},       {'s', "", "ong iong"}, {'d', "", "ia ua"}, {'f', "", "en"},
          {'g', "", "eng"},       {'h', "", "ang"},      {'j', "", "an"},    {'k', "", "ao"},
          {'l', "", "ai"},        {'z', "", "iao"},      {'x', "", "ie"},    {'c', "", "in uai"},
          {'v', "sh", "v"},       {'b', "", "ou"},       {'n', "", "un"},    {'m', "", "ue ui ve"}}},
        {2, "MS", {{'q', "", "iu"},    {'w', "", "ia ua"},    {'r', "", "uan van"},   {'t', "", "ue"},
                   {'y', "", "uai v"}, {'u', "sh", "u"},      {'i', "ch", "i"},       {'o', "", "o uo"},
                   {'p', "", "un"},    {'s', "", "ong iong"}, {'d', "", "uang iang"}, {'f', "", "en"},
                   {'g', "", "eng"},   {'h', "", "ang"},      {'j', "", "an"},        {'k', "", "ao"},
                   {'l', "", "ai"},    {';', "", "ing"},      {'z', "", "ei"},        {'x', "", "ie"},
                   {'c', "", "iao"},   {'v', "zh", "ui ve"},  {'b', "", "ou"},        {'n', "", "in"},
                   {'m', "", "ian"}}},
        {3, "PY++", {{'q', "", "er ing"},   {'w', "", "ei"},        {'r', "", "en"},     {'t', "", "eng"},
                     {'y', "", "iong ong"}, {'u', "ch", "u"},       {'i', "sh", "i"},    {'o', "", "o uo"},
                     {'p', "", "ou"},       {'s', "", "ai"},        {'d', "", "ao"},     {'f', "", "an"},
                     {'g', "", "ang"},      {'h', "", "iang uang"}, {'j', "", "ian"},    {'k', "", "iao"},
                     {'l', "", "in"},       {'z', "", "un"},        {'x', "", "uai ue"}, {'c', "", "uan van"},
                     {'v', "zh", "ui v"},   {'b', "", "ia ua"},     {'n', "", "iu"},     {'m', "", "ie"}}},
        {4, "XH", {{'q', "", "iu"},        {'w', "", "ei"},       {'r', "", "uan"},   {'t', "", "ue ve"},
                   {'y', "", "un"},        {'u', "sh", "u"},      {'i', "ch", "i"},   {'o', "", "o uo"},
                   {'p', "", "ie"},        {'s', "", "ong iong"}, {'d', "", "ai"},    {'f', "", "en"},
                   {'g', "", "eng"},       {'h', "", "ang"},      {'j', "", "an"},    {'k', "", "uai ing"},
                   {'l', "", "uang iang"}, {'z', "", "ou"},       {'x', "", "ia ua"}, {'c', "", "ao"},
                   {'v', "zh", "ui v"},    {'b', "", "in"},       {'n', "", "iao"},   {'m', "", "ian"}}},
        {5, "ZG", {{'q', "", "ao"},     {'w', "", "en"},        {'r', "", "an"},       {'t', "", "eng"},
                   {'y', "", "in uai"}, {'u', "zh", "u"},       {'i', "sh", "i"},      {'o', "", "o uo"},
                   {'p', "", "ai"},     {'a', "ch", "a"},       {'s', "", "ang"},      {'d', "", "ie"},
                   {'f', "", "ian"},    {'g', "", "iang uang"}, {'h', "", "ong iong"}, {'j', "", "er iu"},
                   {'k', "", "ei"},     {'l', "", "uan"},       {';', "", "ing"},      {'x', "", "ia ua"},
                   {'b', "", "iao"},    {'n', "", "ui v"},      {'m', "", "un ue"},    {'z', "", "ou"}}},
        {6, "ZRM", {{'q', "", "iu"},      {'w', "", "ia ua"},    {'r', "", "uan van"},   {'t', "", "ue ve"},
                    {'y', "", "uai ing"}, {'u', "sh", "u"},      {'i', "ch", "i"},       {'o', "", "o uo"},
                    {'p', "", "un"},      {'s', "", "ong iong"}, {'d', "", "uang iang"}, {'f', "", "en"},
                    {'g', "", "eng"},     {'h', "", "ang"},      {'j', "", "an"},        {'k', "", "ao"},
                    {'l', "", "ai"},      {'z', "", "ei"},       {'x', "", "ie"},        {'c', "", "iao"},
                    {'v', "zh", "ui v"},  {'b', "", "ou"},       {'n', "", "in"},        {'m', "", "ian"}}},
        {7, "SG", {{'q', "", "iu"},    {'w', "", "ia ua"},    {'r', "", "uan van"},   {'t', "", "ue ve"},
                   {'y', "", "uai v"}, {'u', "sh", "u"},      {'i', "ch", "i"},       {'o', "", "o uo"},
                   {'p', "", "un"},    {'s', "", "ong iong"}, {'d', "", "uang iang"}, {'f', "", "en"},
                   {'g', "", "eng"},   {'h', "", "ang"},      {'j', "", "an"},        {'k', "", "ao"},
                   {'l', "", "ai"},    {';', "", "ing"},      {'z', "", "ei"},        {'x', "", "ie"},
                   {'c', "", "iao"},   {'v', "zh", "ui"},     {'b', "", "ou"},        {'n', "", "in"},
                   {'m', "", "ian"}}},
    };
}

// ';' closes the second row, so schemes that put finals on it show them. The third row has seven
// keys.
const char* const kRows[] = {"qwertyuiop", "asdfghjkl;", "zxcvbnm"};
// The picture holds all rows. The first row spans 2 + 10 * 40 = 402 of 430 pixels, and three rows
// of 40 from y = 2 end at 122 of 124.
constexpr int kWidth = 430;
constexpr int kHeight = 124;
constexpr int kKeyW = 40;
constexpr int kKeyH = 40;

// Linear search that returns the first match, or nullptr when the scheme does not list the key.
const KeyLabel* findKey(const Scheme& scheme, char key) {
    for (const KeyLabel& label : scheme.keys) {
        if (label.key == key) return &label;
    }
    return nullptr;
}

// One final a line, but three share two lines: a key has room for two.
QString finalLines(const QString& finals) {
    // Examples: "iang uang" gives two lines, "ue ui ve" gives "ue ui" and "ve", and "ei" stays one
    // line. An empty list gives an empty string.
    QStringList words = finals.split(' ', Qt::SkipEmptyParts);
    if (words.size() > 2) words = QStringList{words.mid(0, 2).join(' '), words.mid(2).join(' ')};
    return words.join('\n');
}

void drawKey(QPainter& p, const QRect& box, char key, const KeyLabel* label) {
    p.setPen(QColor("#909399"));
    p.setBrush(QColor("#F5F7FA"));
    // Insetting by 1 keeps the outline of neighbouring 40-pixel keys from overlapping.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor("#333333"));
    // The letter goes to the upper left in bold. ';' is left unchanged by toUpper.
    p.drawText(box.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString(QChar(key)).toUpper());
    if (!label) return;
    font.setPixelSize(9);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor("#1987F6"));
    // The initial sits at the upper right in blue and a smaller font.
    p.drawText(box.adjusted(0, 3, -4, 0), Qt::AlignRight | Qt::AlignTop, QString::fromLatin1(label->initial));
    p.setPen(QColor("#333333"));
    const QString finals = finalLines(QString::fromLatin1(label->finals));
    // Starting the area 14 pixels down leaves room for the 12-pixel letter above it.
    const QRect area = box.adjusted(3, 14, -2, -1);
    // The finals must stay below the key's letter.
    const QRect needed = p.fontMetrics().boundingRect(area, Qt::AlignLeft | Qt::AlignBottom, finals);
    if (!area.contains(needed)) {
        fprintf(stderr, "schemepictures: the finals \"%s\" of key %c do not fit their key\n", label->finals,
                key);
        std::exit(1);
    }
    p.drawText(area, Qt::AlignLeft | Qt::AlignBottom, finals);
}

QImage drawScheme(const Scheme& scheme) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 3; ++row) {
        // kKeyW / 3 is 13 by integer division, so the rows start at x = 2, 15 and 28, staggered as
        // on a keyboard.
        const int indent = 2 + row * (kKeyW / 3);
        for (int col = 0; kRows[row][col] != '\0'; ++col) {
            const char key = kRows[row][col];
            // Rows start at y = 2, 42 and 82.
            const QRect box(indent + col * kKeyW, 2 + row * kKeyH, kKeyW, kKeyH);
            drawKey(p, box, key, findKey(scheme, key));
        }
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QColor("#909399"));
    // The name box spans x 320 to 426 and y 84 to 122, to the right of the third row, which ends
    // at x = 28 + 7 * 40 = 308.
    p.drawText(QRect(320, 84, 106, 38), Qt::AlignRight | Qt::AlignBottom, QString::fromLatin1(scheme.name));
    return image;
}

// Draws on a transparent 35 x 35 canvas. The triangle's tip sits at the centre x of 17.5, and the
// bar and dot are white.
QImage drawWarning() {
    QImage image = picturetool::blank(35, 35);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(17.5, 2);
    triangle.lineTo(33, 32);
    triangle.lineTo(2, 32);
    triangle.closeSubpath();
    p.fillPath(triangle, QColor("#F5A623"));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17.5, 12), QPointF(17.5, 22));
    // A 3.5-pixel pen with a round cap turns the single point into a dot.
    p.drawPoint(QPointF(17.5, 27.5));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // run has already checked the argument and made the folder. The exit code is 0 only when every
    // picture was written.
    return picturetool::run(argc, argv, "schemepictures", [](const picturetool::Folder& out) {
        for (const Scheme& scheme : schemes()) {
            // The first failed save stops the loop, so later schemes and warn.png are not written.
            if (!out.save(drawScheme(scheme), QString("sp%1.png").arg(scheme.number))) return false;
        }
        return out.save(drawWarning(), "warn.png");
    });
}
