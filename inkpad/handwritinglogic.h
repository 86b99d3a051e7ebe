// What the handwriting panel decides without a widget: the request JSON, the
// stroke removal rule, the writing band, the reply filter, the resize zones
// and the pen values.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <string>

#include "imemousepoint.h"
#include "imeparamsbody.h"

namespace inkpad {

// Recognition manner of each writing mode: 0 single character, 1 line.
const char* mannerOf(int mode);

// The points as the module reads them: a stroke's end point is followed by
// the separator (-1, -1).
std::string pointsJson(const ImeMousePoints& points);

// Drops the last stroke: keeps everything up to the previous stroke's end
// point. The last point itself is not examined.
void removeLastStroke(ImeMousePoints& points);

struct WritingBand {
    int top;
    int bottom;
};

// The rows that hold the writing, widened by 15 % above and below. Computed in
// exact decimal so a line between rows 100 and 200 gives 85 and 217.
WritingBand writingBand(const ImeMousePoints& points);

enum class ReplyOutcome {
    NoManner,     // no "recogManner": logged
    OtherManner,  // the other writing area's reply: dropped silently
    Stale,        // answers a request older than the area's last one: dropped silently
    NotHandled,   // not from the module, or not "process"/"wordAssociation"
    ParseError,   // data is not JSON: logged
    NotObject,    // JSON but not an object: dropped
    NoResults,    // no "results" array: logged
    Candidates,   // `results` holds the candidate list (possibly empty)
};

// Decides what a writing area of `manner` does with a reply that is not an
// error response. The module handles a panel's requests on several threads,
// so replies can come in another order than their requests: a reply numbered
// below `lastRequest` (the number of the area's last request), or one that is
// not a number, is stale. A reply without a number is taken as it comes.
ReplyOutcome filterReply(const ImeParamsBody& body, const char* manner, unsigned long long lastRequest,
                         QVariantList* results);
// True for an error reply to an earlier request of the area of `manner`: the
// page keeps the candidates of the later one.
bool staleError(const ImeParamsBody& body, const char* manner, unsigned long long lastRequest);

// Resize zones of the main window: 0 top, 1 bottom, 2 left, 3 right,
// 4 top-left, 5 bottom-left, 6 bottom-right, 7 top-right, 8 none.
constexpr int kZoneNone = 8;
int resizeZone(const QPoint& global, const QPoint& topLeft, const QPoint& bottomRight);
Qt::CursorShape zoneCursor(int zone);
// The window rectangle after the pointer moved to `global` while dragging the
// edges of `zone`. An edge dragged inward from the left or top stops while the
// rest would not exceed the minimum size.
QRect resizedGeometry(int zone, const QPoint& global, const QPoint& topLeft, const QPoint& bottomRight,
                      const QSize& minimum);

// Pen settings: colour ids 1..7 (anything else draws in the first colour),
// width index 0..2, pen-lift delay 1..6 seconds.
constexpr int kColorCount = 7;
constexpr int kPenWidthCount = 3;
QColor penColorOf(int id);
int penWidthOf(int index);
// A stored width index brought into 0..2: a hand-edited file must neither draw
// a huge pen nor leave the settings dialog's width box without a choice.
int clampPenWidthIndex(int index);
int clampPenLiftDelay(int seconds);

}  // namespace inkpad
