/*
 * Helpers for the handwriting panel that need no widget. Strokes travel as a flat point list in
 * which each stroke's last point carries an end flag. pointsJson turns that list into the request
 * body, removeLastStroke cuts it back by one stroke, and writingBand measures the rows it covers.
 * Replies pass through filterReply and staleError, which both compare the reply's manner with the
 * area's and its request number with lastRequest. The remaining functions map pointer positions to
 * resize zones, cursors and rectangles, and bring stored pen settings into range.
 */
#include "handwritinglogic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "imeipccommands.h"

namespace inkpad {

// Any mode other than 1, garbage included, falls back to the single-character manner.
const char* mannerOf(int mode) { return mode == 1 ? imeipc::kRecogMannerLine : imeipc::kRecogMannerSingle; }

// Example: (1,2) then (3,4) with the end flag on the second gives {"points": [{"x":1,
// "y":2},{"x":3, "y":4},{"x":-1,"y":-1}]}. The separator comes right after each flagged point, and
// an empty list gives an empty array.
std::string pointsJson(const ImeMousePoints& points) {
    std::string out = "{\"points\": [";
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0) out += ",";
        const ImeMousePoint& p = *points[i];
        out += "{\"x\":" + std::to_string(p.x) + ", \"y\":" + std::to_string(p.y) + "}";
        if (p.end) out += ",{\"x\":-1,\"y\":-1}";
    }
    out += "]}";
    return out;
}

void removeLastStroke(ImeMousePoints& points) {
    const int n = points.size();
    if (n == 0) return;
    // The loop starts at n - 2 to skip the last point, whose end flag belongs to the stroke being
    // dropped. For example, with ends at indices 3 and 7 of 8 points, indices 0..3 are kept. With
    // no earlier end, the whole list was one stroke and is cleared.
    for (int i = n - 2; i >= 0; --i) {
        if (points[i]->end) {
            points.resize(i + 1);
            return;
        }
    }
    points.clear();
}

WritingBand writingBand(const ImeMousePoints& points) {
    int top = 0, bottom = 0;  // 0 counts as not yet set
    for (const auto& p : points) {
        // An empty list leaves both values at 0, so the band is 0..0.
        if (top == 0 || p->y < top) top = p->y;
        if (bottom == 0 || p->y > bottom) bottom = p->y;
    }
    // Integer division truncates toward zero, as the 15 % margins are meant to.
    const long long newTop = (100LL * top - 15LL * (bottom - top)) / 100;
    // The bottom margin is taken from the already widened span. With top 10 and bottom 30, newTop
    // is (1000 - 300) / 100 = 7 and newBottom is (3000 + 15 * 23) / 100 = 33.
    const long long newBottom = (100LL * bottom + 15LL * (bottom - newTop)) / 100;
    return WritingBand{static_cast<int>(newTop), static_cast<int>(newBottom)};
}

namespace {

// A reply with no request number is never stale, and one whose number does not parse is always
// stale. Otherwise only numbers below lastRequest are stale, so a reply to the last request itself
// passes.
bool answersAnEarlierRequest(const ImeGrpcParam& params, unsigned long long lastRequest) {
    const auto it = params.find(imeipc::kParamRequest);
    if (it == params.end()) return false;
    bool ok = false;
    const unsigned long long number = QString::fromStdString(it->second).toULongLong(&ok);
    return !ok || number < lastRequest;
}

}  // namespace

// The checks run in a fixed order. The manner comes first, so replies meant for the other area are
// dropped before their numbers are judged. Staleness comes next, then sender and command, and the
// JSON is parsed only after all of these. `results` is written only on Candidates, and it may be
// null.
ReplyOutcome filterReply(const ImeParamsBody& body, const char* manner, unsigned long long lastRequest,
                         QVariantList* results) {
    const auto it = body.params.find(imeipc::kParamRecogManner);
    if (it == body.params.end()) return ReplyOutcome::NoManner;
    if (it->second != manner) return ReplyOutcome::OtherManner;
    if (answersAnEarlierRequest(body.params, lastRequest)) return ReplyOutcome::Stale;
    if (body.clientname != imeipc::kServerName ||
        (body.command != imeipc::kCmdProcess && body.command != imeipc::kCmdWordAssociation))
        return ReplyOutcome::NotHandled;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(body.data.data(), static_cast<int>(body.data.size())), &error);
    if (error.error != QJsonParseError::NoError) return ReplyOutcome::ParseError;
    if (!doc.isObject()) return ReplyOutcome::NotObject;
    const QJsonObject object = doc.object();
    const auto found = object.constFind(QStringLiteral("results"));
    if (found == object.constEnd() || !found->isArray()) return ReplyOutcome::NoResults;
    if (results) *results = found->toArray().toVariantList();
    return ReplyOutcome::Candidates;
}

// Unlike filterReply, a missing manner simply yields false rather than an outcome of its own.
bool staleError(const ImeParamsBody& body, const char* manner, unsigned long long lastRequest) {
    const auto it = body.params.find(imeipc::kParamRecogManner);
    return it != body.params.end() && it->second == manner &&
           answersAnEarlierRequest(body.params, lastRequest);
}

// Each edge band is margin + 1 pixels wide, with its bounds included. Corners are tested before
// edges: with tl (0,0) and br (100,100), a pointer at (1,99) is both left and bottom and yields 5.
int resizeZone(const QPoint& g, const QPoint& tl, const QPoint& br) {
    constexpr int margin = 2;
    const bool left = tl.x() <= g.x() && g.x() <= tl.x() + margin;
    const bool right = br.x() - margin <= g.x() && g.x() <= br.x();
    const bool top = tl.y() <= g.y() && g.y() <= tl.y() + margin;
    const bool bottom = br.y() - margin <= g.y() && g.y() <= br.y();
    if (left && top) return 4;
    if (right && bottom) return 6;
    if (left && bottom) return 5;
    if (right && top) return 7;
    if (left) return 2;
    if (right) return 3;
    if (top) return 0;
    if (bottom) return 1;
    return kZoneNone;
}

Qt::CursorShape zoneCursor(int zone) {
    switch (zone) {
        case 0:
        case 1:
            return Qt::SizeVerCursor;
        case 2:
        case 3:
            return Qt::SizeHorCursor;
        case 4:
        case 6:
            return Qt::SizeFDiagCursor;
        case 5:
        case 7:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Only the left and top edges check the minimum; right and bottom follow the pointer at g - 1,
// because QRect's right and bottom are inclusive. Example: with tl (100,100), br (600,500), a
// minimum 300 wide and zone 2 at x 150, 600 - 150 = 450 > 300, so the left edge moves to 150.
QRect resizedGeometry(int zone, const QPoint& g, const QPoint& tl, const QPoint& br, const QSize& minimum) {
    QRect r(tl, br);
    if (zone == 2 || zone == 4 || zone == 5) {
        if (br.x() - g.x() > minimum.width()) r.setLeft(g.x());
    }
    if (zone == 0 || zone == 4 || zone == 7) {
        if (br.y() - g.y() > minimum.height()) r.setTop(g.y());
    }
    if (zone == 3 || zone == 6 || zone == 7) r.setRight(g.x() - 1);
    if (zone == 1 || zone == 5 || zone == 6) r.setBottom(g.y() - 1);
    return r;
}

QColor penColorOf(int id) {
    static const char* const colors[kColorCount] = {"#4A5061", "#1987F6", "#4AC45F", "#F5A623",
                                                    "#BD10E0", "#FA0220", "#909399"};
    // Ids are 1-based indices into the table.
    if (id < 1 || id > kColorCount) id = 1;
    return QColor(QString::fromLatin1(colors[id - 1]));
}

// Index 0, 1 and 2 gives widths 2, 4 and 6.
int penWidthOf(int index) { return index * 2 + 2; }

int clampPenWidthIndex(int index) {
    if (index < 0) return 0;
    if (index >= kPenWidthCount) return kPenWidthCount - 1;
    return index;
}

int clampPenLiftDelay(int seconds) {
    // 0 or garbage would fire at once and commit before recognition answers.
    if (seconds < 1) return 1;
    // The upper bound keeps a large stored value from holding the strokes uncommitted for long.
    if (seconds > 6) return 6;
    return seconds;
}

}  // namespace inkpad
