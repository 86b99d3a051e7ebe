// The panel's decisions without a widget: request JSON, stroke removal, the
// writing band, the reply filter, resize zones and the pen values.
#include "handwritinglogic.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "imeipccommands.h"

using namespace inkpad;

namespace {

// "x,y" or "x,y!" (end of stroke) per point.
ImeMousePoints pts(const std::vector<std::string>& written) {
    ImeMousePoints out;
    for (const auto& s : written) {
        // Needs a non-empty string; a trailing '!' marks the point that ends a stroke and is cut
        // off before the numbers are read.
        const bool end = s.back() == '!';
        const std::string body = end ? s.substr(0, s.size() - 1) : s;
        const auto comma = body.find(',');
        // Text without a comma or a number makes std::stoi throw, which fails the test.
        out.append(QSharedPointer<ImeMousePoint>::create(std::stoi(body.substr(0, comma)),
                                                         std::stoi(body.substr(comma + 1)), end));
    }
    return out;
}

std::vector<std::string> notation(const ImeMousePoints& points) {
    std::vector<std::string> out;
    for (const auto& p : points)
        out.push_back(std::to_string(p->x) + "," + std::to_string(p->y) + (p->end ? "!" : ""));
    return out;
}

TEST(inkpadLogic, PointsJsonOfTwoStrokes) {
    // Each ending point is written as itself and then followed by the {-1,-1} separator, e.g.
    // 11,21! gives {11,21} and then {-1,-1}. The separator has no space after its comma, unlike
    // ordinary points, so the text must match exactly.
    EXPECT_EQ(
        "{\"points\": [{\"x\":10, \"y\":20},{\"x\":11, \"y\":21},{\"x\":11, \"y\":21},{\"x\":-1,\"y\":-1},"
        "{\"x\":30, \"y\":40},{\"x\":31, \"y\":41},{\"x\":31, \"y\":41},{\"x\":-1,\"y\":-1}]}",
        pointsJson(pts({"10,20", "11,21", "11,21!", "30,40", "31,41", "31,41!"})));
}

TEST(inkpadLogic, PointsJsonEdges) {
    // No points still give the key with an empty array; negatives pass through, and a point that
    // does not end a stroke gets no separator.
    EXPECT_EQ("{\"points\": []}", pointsJson({}));
    EXPECT_EQ("{\"points\": [{\"x\":-3, \"y\":0}]}", pointsJson(pts({"-3,0"})));
}

struct RemoveCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

TEST(inkpadLogic, RemoveLastStrokeTable) {
    // The last point's end flag is not looked at: removal goes back to the previous ending point
    // and keeps it, so "5,5!" goes while "1,1!" stays, and with no earlier ending point everything
    // goes. An unfinished press after a stroke counts as the last stroke.
    const RemoveCase cases[] = {
        {"empty stays empty", {}, {}},
        {"one point goes", {"1,1"}, {}},
        {"one stroke goes", {"1,1", "2,2", "2,2!"}, {}},
        {"last of two strokes goes", {"1,1", "1,1!", "5,5", "6,6", "6,6!"}, {"1,1", "1,1!"}},
        {"a press after a stroke goes", {"1,1", "1,1!", "5,5"}, {"1,1", "1,1!"}},
        {"last point is not examined", {"1,1", "1,1!", "5,5!"}, {"1,1", "1,1!"}},
        {"two ends in a row keep the first", {"1,1!", "2,2!"}, {"1,1!"}},
        {"no end at all empties", {"1,1", "2,2", "3,3"}, {}},
    };
    for (const auto& c : cases) {
        ImeMousePoints points = pts(c.before);
        removeLastStroke(points);
        EXPECT_EQ(c.after, notation(points)) << c.name;
    }
}

struct BandCase {
    const char* name;
    std::vector<std::string> points;
    int top;
    int bottom;
};

TEST(inkpadLogic, WritingBandTable) {
    // The top moves up by 15% of the span, the bottom moves down by 15% of the distance from that
    // unrounded top, and both truncate: rows 100 to 200 give 100 - 15 = 85 and 200 + 115 x 0.15 =
    // 217.25 -> 217. The first point at row 0 leaves the band as if it were absent, and no points
    // give 0, 0.
    const BandCase cases[] = {
        {"rows 100 to 200", {"5,100", "6,150", "7,200!"}, 85, 217},
        {"order does not matter", {"5,200", "6,100", "7,150!"}, 85, 217},
        {"a first point at row 0 does not hold the top", {"1,0", "2,100", "3,200!"}, 85, 217},
        {"one row", {"1,50", "2,50!"}, 50, 50},
        // 10 x 0.15 = 1.5: 40 - 1.5 = 38.5 -> 38; 50 + 11.5 x 0.15 = 51.8... -> 51
        {"fractions truncate", {"1,40", "2,50!"}, 38, 51},
        {"no points", {}, 0, 0},
    };
    for (const auto& c : cases) {
        const WritingBand band = writingBand(pts(c.points));
        EXPECT_EQ(c.top, band.top) << c.name;
        EXPECT_EQ(c.bottom, band.bottom) << c.name;
    }
}

struct ReplyCase {
    const char* name;
    std::string client;
    std::string command;
    ImeGrpcParam params;
    std::string data;
    ReplyOutcome outcome;
    int count;
};

TEST(inkpadLogic, ReplyFilterTable) {
    const ImeGrpcParam single{{"recogManner", "4096"}};
    const ImeGrpcParam line{{"recogManner", "8193"}};
    auto numbered = [](const char* request) {
        return ImeGrpcParam{{"recogManner", "4096"}, {"request", request}};
    };
    const std::string two =
        "{\"results\": [{\"word\":\"十\",\"pinyin\":\"shi\"},{\"word\":\"干\",\"pinyin\":\"gan\"}]}";
    // The manner is checked before the data is parsed, since malformed data in the other manner is
    // still OtherManner, and before the request number, since an earlier request in the other
    // manner is OtherManner and not Stale. With 5 as the latest request, "4" or "5x" is Stale and
    // "5" passes; replies with no request number pass.
    const ReplyCase cases[] = {
        {"candidates", "kestime", "process", single, two, ReplyOutcome::Candidates, 2},
        {"association", "kestime", "wordAssociation", single, two, ReplyOutcome::Candidates, 2},
        {"empty results", "kestime", "process", single, "{\"results\": []}", ReplyOutcome::Candidates, 0},
        {"no manner", "kestime", "process", {}, two, ReplyOutcome::NoManner, 0},
        {"other mode", "kestime", "process", line, two, ReplyOutcome::OtherManner, 0},
        {"other mode even malformed", "kestime", "process", line, "{", ReplyOutcome::OtherManner, 0},
        {"not the module", "symbolpad", "process", single, two, ReplyOutcome::NotHandled, 0},
        {"commit ignored", "kestime", "commit", single, two, ReplyOutcome::NotHandled, 0},
        {"not json", "kestime", "process", single, "results", ReplyOutcome::ParseError, 0},
        {"empty data", "kestime", "process", single, "", ReplyOutcome::ParseError, 0},
        {"array document", "kestime", "process", single, "[1,2]", ReplyOutcome::NotObject, 0},
        {"no results key", "kestime", "process", single, "{\"words\": []}", ReplyOutcome::NoResults, 0},
        {"results not an array", "kestime", "process", single, "{\"results\": {}}", ReplyOutcome::NoResults,
         0},
        {"answers the last request", "kestime", "process", numbered("5"), two, ReplyOutcome::Candidates, 2},
        {"answers an earlier request", "kestime", "wordAssociation", numbered("4"), two, ReplyOutcome::Stale,
         0},
        {"number not a number", "kestime", "process", numbered("5x"), two, ReplyOutcome::Stale, 0},
        {"other mode's earlier request",
         "kestime",
         "process",
         {{"recogManner", "8193"}, {"request", "1"}},
         two,
         ReplyOutcome::OtherManner,
         0},
    };
    for (const auto& c : cases) {
        ImeParamsBody body(c.client, c.command, c.params, c.data, false, 0, "", false);
        QVariantList list;
        EXPECT_EQ(c.outcome, filterReply(body, imeipc::kRecogMannerSingle, 5, &list)) << c.name;
        // A failed reply with the same client, command and parameters must be a stale error
        // exactly in the cases whose good reply is Stale, so staleError and filterReply agree on
        // which request a reply answers.
        const bool error = c.outcome == ReplyOutcome::Stale;
        ImeParamsBody failed(c.client, c.command, c.params, "", true, -1, "Failed to process", false);
        EXPECT_EQ(error, staleError(failed, imeipc::kRecogMannerSingle, 5)) << c.name;
        EXPECT_EQ(c.count, list.size()) << c.name;
    }
    // With 0 as the latest request and no request number the reply still passes, and each
    // candidate becomes a map holding its "word" and "pinyin".
    ImeParamsBody body("kestime", "process", single, two, false, 0, "", false);
    QVariantList list;
    ASSERT_EQ(ReplyOutcome::Candidates, filterReply(body, "4096", 0, &list));
    const QVariantMap first = list[0].toMap();
    EXPECT_EQ(QStringLiteral("十"), first.value("word").toString());
    EXPECT_EQ(QStringLiteral("shi"), first.value("pinyin").toString());
}

TEST(inkpadLogic, RegionTable) {
    // Edges are 3 pixels wide, counted inward from the inclusive corners: x 100 to 102 is the left
    // edge and x 103 is inside, y 50 to 52 is the top edge and y 53 is inside. Corner zones 4 to 7
    // take the diagonal cursors, edge zones 0 to 3 the straight ones, and zone 8, inside or
    // outside the window, the arrow.
    const QPoint tl(100, 50), br(719, 479);  // a 620 x 430 window at (100, 50)
    const struct {
        QPoint at;
        int zone;
        Qt::CursorShape cursor;
    } cases[] = {
        {{100, 50}, 4, Qt::SizeFDiagCursor},  {{719, 479}, 6, Qt::SizeFDiagCursor},
        {{102, 477}, 5, Qt::SizeBDiagCursor}, {{717, 52}, 7, Qt::SizeBDiagCursor},
        {{101, 200}, 2, Qt::SizeHorCursor},   {{718, 200}, 3, Qt::SizeHorCursor},
        {{400, 52}, 0, Qt::SizeVerCursor},    {{400, 477}, 1, Qt::SizeVerCursor},
        {{103, 200}, 8, Qt::ArrowCursor},     {{400, 53}, 8, Qt::ArrowCursor},
        {{99, 200}, 8, Qt::ArrowCursor},      {{720, 480}, 8, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.zone, resizeZone(c.at, tl, br)) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(c.cursor, zoneCursor(c.zone));
    }
}

TEST(inkpadLogic, ResizedGeometry) {
    // Right and bottom land one pixel short of the pointer, so 950 gives 949. Left and top move
    // only while the far edge minus the pointer exceeds the minimum: 899 - 288 = 611 > 610 moves
    // the left edge to 288, 899 - 289 = 610 does not, and neither does 549 - 119 = 430 for the
    // top.
    const QPoint tl(100, 50), br(899, 549);  // 800 x 500
    const QSize minimum(610, 430);
    // Right and bottom follow the pointer.
    EXPECT_EQ(QRect(QPoint(100, 50), QPoint(949, 549)), resizedGeometry(3, {950, 300}, tl, br, minimum));
    EXPECT_EQ(QRect(QPoint(100, 50), QPoint(949, 599)), resizedGeometry(6, {950, 600}, tl, br, minimum));
    // Left and top move while more than the minimum would remain.
    EXPECT_EQ(QRect(QPoint(150, 50), QPoint(899, 549)), resizedGeometry(2, {150, 300}, tl, br, minimum));
    EXPECT_EQ(QRect(QPoint(100, 50), QPoint(899, 549)), resizedGeometry(2, {289, 300}, tl, br, minimum));
    EXPECT_EQ(QRect(QPoint(288, 50), QPoint(899, 549)), resizedGeometry(2, {288, 300}, tl, br, minimum));
    EXPECT_EQ(QRect(QPoint(100, 50), QPoint(899, 549)), resizedGeometry(0, {300, 119}, tl, br, minimum));
    EXPECT_EQ(QRect(QPoint(120, 60), QPoint(899, 549)), resizedGeometry(4, {120, 60}, tl, br, minimum));
}

TEST(inkpadLogic, PenValues) {
    const struct {
        int id;
        const char* color;
    } colors[] = {{1, "#4a5061"}, {2, "#1987f6"}, {3, "#4ac45f"}, {4, "#f5a623"},  {5, "#bd10e0"},
                  {6, "#fa0220"}, {7, "#909399"}, {0, "#4a5061"}, {-1, "#4a5061"}, {8, "#4a5061"}};
    // Ids 1 to 7 each have their own colour, while 0, -1 and 8 fall back to id 1's colour.
    for (const auto& c : colors) EXPECT_EQ(QString(c.color), penColorOf(c.id).name()) << c.id;
    EXPECT_EQ(2, penWidthOf(0));
    EXPECT_EQ(4, penWidthOf(1));
    EXPECT_EQ(6, penWidthOf(2));
    // Width indexes 0 to 2 give 2, 4 and 6 pixels. Indexes outside that range clamp to 0 or 2,
    // even at the int limits, and the delay clamps to 1..6.
    const int widths[][2] = {{0, 0},   {1, 1},          {2, 2},  {3, 2},
                             {100, 2}, {2147483647, 2}, {-1, 0}, {-2147483647 - 1, 0}};
    for (const auto& w : widths) EXPECT_EQ(w[1], clampPenWidthIndex(w[0])) << w[0];
    const int delays[][2] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {6, 6}, {7, 6}, {1000, 6}};
    for (const auto& d : delays) EXPECT_EQ(d[1], clampPenLiftDelay(d[0])) << d[0];
    EXPECT_STREQ("4096", mannerOf(0));
    EXPECT_STREQ("8193", mannerOf(1));
}

}  // namespace
