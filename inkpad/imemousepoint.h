// One recorded pointer position of the writing area, in the area's own pixels.
#pragma once

#include <QSharedPointer>
#include <QVector>

class ImeMousePoint {
public:
    ImeMousePoint(int x, int y, bool end) : x(x), y(y), end(end) {}

    int x;
    int y;
    // Set only on the point recorded when the button comes up after a stroke.
    bool end;
};

typedef QVector<QSharedPointer<ImeMousePoint>> ImeMousePoints;
