// The writing area offscreen, over a recording stand-in of the IPC client:
// pointer rules, timers, the requests it builds and the replies it keeps.
#include "imehwregionlabel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <thread>

#include "fake_ipc_client.h"
#include "handwritinglogic.h"
#include "hwrreplyforwarder.h"
#include "imeipccommands.h"
#include "inkpad_test_env.h"
#include "penstyle.h"

using namespace inkpadtest;

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Each test gets a new recording client, one reply forwarder bound to it and one pen style, and
// every area a test builds shares all three, so request counts and listener counts are per test.
class inkpadArea : public ::testing::Test {
protected:
    // Mode 0 is the single-character page and mode 1 the line page, going by what the tests check
    // of each; the unique_ptr owns the parentless widget, and the fixed size matters because the
    // line page's band spans the area's full width.
    std::unique_ptr<ImeHWRegionLabel> makeArea(int mode, QSize size = QSize(300, 300)) {
        std::unique_ptr<ImeHWRegionLabel> area(new ImeHWRegionLabel(nullptr, &forwarder, &pen));
        area->setBackgroundStyle(mode);
        area->setFixedSize(size);
        return area;
    }
    // Requests are recorded in the order they were sent; at() makes a missing index throw and fail
    // the test instead of reading past the end.
    ImeGrpcParam params(size_t i) const { return fake.sent.at(i).params; }
    std::string data(size_t i) const { return fake.sent.at(i).data; }

    // Declared before the forwarder, which keeps a pointer to it, so it is built first and
    // destroyed last.
    FakeIpc fake;
    HwrReplyForwarder forwarder{&fake};
    PenStyle pen;
};

// A notify body as the module would send it, carrying only the recognition manner the forwarder
// routes by and no request number, with no error code.
ImeParamsBody reply(const std::string& manner, const std::string& data) {
    return ImeParamsBody("kestime", "process", {{"recogManner", manner}}, data, false, 0, "", false);
}

// Two areas of different modes still produce one client start, one registered name and one
// listener, since both go through the same forwarder.
TEST_F(inkpadArea, FirstAreaStartsTheClientAndOneListenerServesAll) {
    auto one = makeArea(0);
    auto two = makeArea(1);
    EXPECT_EQ(1, fake.initialised);
    EXPECT_EQ(std::vector<std::string>{"SpecificHwr"}, fake.names);
    EXPECT_EQ(1, fake.listeners);
}

// Each stroke adds four JSON entries: the press, the move, the release repeating the last move,
// then -1,-1 as the pen-up mark; the first request of an area carries request 1, and mode 0 sends
// manner 4096.
TEST_F(inkpadArea, TwoStrokesSendTheExactRequest) {
    auto area = makeArea(0);
    stroke(area.get(), {10, 20}, {{11, 21}});
    stroke(area.get(), {30, 40}, {{31, 41}});
    area->recognitionTimeout();
    ASSERT_EQ(1u, fake.sent.size());
    const ImeParamsBody& b = fake.sent[0];
    EXPECT_EQ("SpecificHwr", b.clientname);
    EXPECT_EQ("process", b.command);
    EXPECT_EQ((ImeGrpcParam{{"recogManner", "4096"}, {"request", "1"}}), b.params);
    EXPECT_EQ(
        "{\"points\": [{\"x\":10, \"y\":20},{\"x\":11, \"y\":21},{\"x\":11, \"y\":21},{\"x\":-1,\"y\":-1},"
        "{\"x\":30, \"y\":40},{\"x\":31, \"y\":41},{\"x\":31, \"y\":41},{\"x\":-1,\"y\":-1}]}",
        b.data);
    EXPECT_FALSE(b.response);
    EXPECT_EQ(0, b.errcode);
    EXPECT_EQ("", b.errstr);
    EXPECT_FALSE(b.flag);
}

// A press and release at one spot adds no point, so the two strokes keep their 3 points each (6);
// when the tap timer ends, the last stroke is dropped (6 to 3), the count resets, and the
// remaining points are sent again with the online session marked for restart.
TEST_F(inkpadArea, ATapLeavesNoPointAndUndoesTheLastStrokeWhenItsTimerEnds) {
    auto area = makeArea(0);
    stroke(area.get(), {10, 10}, {{20, 20}});
    stroke(area.get(), {50, 50}, {{60, 60}});
    press(area.get(), {100, 100});
    release(area.get(), {100, 100});
    EXPECT_EQ(6, area->points().size());
    EXPECT_TRUE(area->tapTimer().isActive());
    EXPECT_EQ(450, area->tapTimer().interval());
    EXPECT_TRUE(area->pending().isEmpty());
    EXPECT_TRUE(fake.sent.empty());

    area->tapTimeout();
    EXPECT_EQ(3, area->points().size());
    EXPECT_EQ(0, area->tapCount());
    EXPECT_TRUE(area->onlineRestart());
    ASSERT_EQ(1u, fake.sent.size());
    EXPECT_EQ(inkpad::pointsJson(area->points()), data(0));
}

// The second tap within the timer emits the commit signal once and stops the timer, and the one
// stroke's 3 points stay.
TEST_F(inkpadArea, ADoubleTapCommitsAndRemovesNothing) {
    auto area = makeArea(0);
    QSignalSpy commit(area.get(), &ImeHWRegionLabel::triggerMouseDbKeydown);
    stroke(area.get(), {10, 10}, {{20, 20}});
    for (int i = 0; i < 2; ++i) {
        press(area.get(), {100, 100});
        release(area.get(), {100, 100});
    }
    EXPECT_EQ(1, commit.count());
    EXPECT_EQ(3, area->points().size());
    EXPECT_FALSE(area->tapTimer().isActive());
    EXPECT_EQ(0, area->tapCount());
}

// A stroke during the tap timer cancels the pending undo, so both strokes remain: 3 + 3 = 6
// points.
TEST_F(inkpadArea, AMoveCancelsTheTap) {
    auto area = makeArea(0);
    stroke(area.get(), {10, 10}, {{20, 20}});
    press(area.get(), {100, 100});
    release(area.get(), {100, 100});
    ASSERT_TRUE(area->tapTimer().isActive());
    stroke(area.get(), {40, 40}, {{45, 45}});
    EXPECT_FALSE(area->tapTimer().isActive());
    EXPECT_EQ(0, area->tapCount());
    EXPECT_EQ(6, area->points().size());
}

// Right-button presses and releases add no points and start no tap timer.
TEST_F(inkpadArea, OtherButtonsAreIgnored) {
    auto area = makeArea(0);
    mouse(area.get(), QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
    mouse(area.get(), QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton);
    EXPECT_TRUE(area->points().isEmpty());
    EXPECT_FALSE(area->tapTimer().isActive());
}

// The 200 ms single-shot timer starts on each release and stops on each press, so a second stroke
// begun in time delays recognition; the test calls the timeout itself rather than waiting for it.
TEST_F(inkpadArea, RecognitionWaitsForAPauseAfterTheLastStroke) {
    auto area = makeArea(0);
    stroke(area.get(), {10, 10}, {{20, 20}});
    EXPECT_TRUE(area->recognitionTimer().isActive());
    EXPECT_EQ(200, area->recognitionTimer().interval());
    EXPECT_TRUE(area->recognitionTimer().isSingleShot());
    press(area.get(), {30, 30});
    EXPECT_FALSE(area->recognitionTimer().isActive());
    move(area.get(), {40, 40});
    release(area.get(), {40, 40});
    EXPECT_TRUE(area->recognitionTimer().isActive());
    EXPECT_TRUE(fake.sent.empty());
    area->recognitionTimeout();
    ASSERT_EQ(1u, fake.sent.size());
    EXPECT_EQ(inkpad::pointsJson(area->points()), data(0));
    EXPECT_EQ(6, area->points().size());
}

// A vertical stroke from row 100 to row 200: 102 points.
void tallStroke(QWidget* area, int x) {
    // The moves run from y 101 to 200 (100 points); the press at 100 and the repeated release
    // point bring it to 102, so three strokes give the 306 checked below.
    std::vector<QPoint> moves;
    for (int y = 101; y <= 200; ++y) moves.push_back({x, y});
    stroke(area, {x, 100}, moves);
}

// Two tall strokes make 204 points and send plain requests; the third takes the total to 306, over
// 300, so that request goes online with a band from row 85 to 217 across the full width 0 to 7000,
// around strokes that span rows 100 to 200.
TEST_F(inkpadArea, LinePagePastThreeHundredPointsGoesOnline) {
    auto area = makeArea(1, QSize(7000, 5000));
    QSignalSpy association(area.get(), &ImeHWRegionLabel::triggerAssociation);
    for (int x : {20, 40}) {
        tallStroke(area.get(), x);
        area->recognitionTimeout();
    }
    ASSERT_EQ(2u, fake.sent.size());
    // The request number counts every request the area has sent, so the second recognition carries
    // 2.
    EXPECT_EQ((ImeGrpcParam{{"recogManner", "8193"}, {"request", "2"}}), params(1));
    EXPECT_TRUE(area->topShade()->isHidden());

    tallStroke(area.get(), 60);
    area->recognitionTimeout();
    ASSERT_EQ(306, area->points().size());
    ASSERT_EQ(3u, fake.sent.size());
    EXPECT_EQ((ImeGrpcParam{{"recogManner", "8193"},
                            {"online", "1"},
                            {"left", "0"},
                            {"top", "85"},
                            {"right", "7000"},
                            {"bottom", "217"},
                            {"request", "3"}}),
              params(2));
    EXPECT_EQ(inkpad::pointsJson(area->points()), data(2));
    EXPECT_FALSE(area->topShade()->isHidden());
    // The top shade covers everything above the band, and the bottom shade starts where the band
    // ends.
    EXPECT_EQ(QRect(0, 0, 7000, 85), area->topShade()->geometry());
    EXPECT_EQ(217, area->bottomShade()->y());
    EXPECT_FALSE(area->onlineRestart());
    EXPECT_TRUE(area->pending().isEmpty());

    // Afterwards only the new points, without the band.
    stroke(area.get(), {80, 150}, {{81, 151}});
    area->recognitionTimeout();
    ASSERT_EQ(4u, fake.sent.size());
    // Once online, a request carries the online flag but no band, and its data holds only the
    // stroke written after the last send.
    EXPECT_EQ((ImeGrpcParam{{"recogManner", "8193"}, {"online", "1"}, {"request", "4"}}), params(3));
    EXPECT_EQ(
        "{\"points\": [{\"x\":80, \"y\":150},{\"x\":81, \"y\":151},{\"x\":81, "
        "\"y\":151},{\"x\":-1,\"y\":-1}]}",
        data(3));
    // Each of the four recognition requests emitted the association signal once, always with
    // false.
    EXPECT_EQ(4, association.count());
    for (const auto& call : association) EXPECT_FALSE(call.at(0).toBool());

    // After "overwrite" the band goes and the next online request restarts.
    area->HWOperator("overwrite", "");
    EXPECT_TRUE(area->topShade()->isHidden());
    EXPECT_TRUE(area->onlineRestart());
    EXPECT_TRUE(area->points().isEmpty());
    EXPECT_EQ(4u, fake.sent.size());
}

// Four tall strokes make 408 points, past the line page's threshold, yet mode 0 sends only the
// plain manner and never creates the shades.
TEST_F(inkpadArea, SingleCharacterModeNeverGoesOnline) {
    auto area = makeArea(0, QSize(300, 300));
    for (int x : {20, 40, 60, 80}) tallStroke(area.get(), x);
    area->recognitionTimeout();
    ASSERT_EQ(1u, fake.sent.size());
    EXPECT_EQ((ImeGrpcParam{{"recogManner", "4096"}, {"request", "1"}}), params(0));
    EXPECT_EQ(nullptr, area->topShade());
}

// Committing with text sends a commit holding the text, then a word association request whose data
// is that text, and it clears the points and sets the association flag.
TEST_F(inkpadArea, OperatorsSendWhatThePagesAskFor) {
    auto area = makeArea(0);
    QSignalSpy association(area.get(), &ImeHWRegionLabel::triggerAssociation);
    stroke(area.get(), {10, 10}, {{20, 20}});
    area->HWOperator("fristscreen", QStringLiteral("十"));
    ASSERT_EQ(2u, fake.sent.size());
    EXPECT_EQ("commit", fake.sent[0].command);
    EXPECT_EQ((ImeGrpcParam{{"str", "十"}}), params(0));
    EXPECT_EQ("", data(0));
    EXPECT_EQ("wordAssociation", fake.sent[1].command);
    EXPECT_EQ((ImeGrpcParam{{"recogManner", "4096"}, {"request", "1"}}), params(1));
    EXPECT_EQ("十", data(1));
    EXPECT_TRUE(area->points().isEmpty());
    EXPECT_TRUE(area->associationRequested());
    ASSERT_EQ(1, association.count());
    EXPECT_TRUE(association[0].at(0).toBool());

    // Association for the same text is skipped while the flag is set; symbolscreen commits without
    // asking for associations, and empty text sends nothing for either.
    area->HWOperator("association", QStringLiteral("十"));  // already asked
    EXPECT_EQ(2u, fake.sent.size());
    area->HWOperator("symbolscreen", QStringLiteral("fake_left"));
    ASSERT_EQ(3u, fake.sent.size());
    EXPECT_EQ((ImeGrpcParam{{"str", "fake_left"}}), params(2));
    area->HWOperator("fristscreen", QString());  // nothing to commit or associate
    area->HWOperator("symbolscreen", QString());
    EXPECT_EQ(3u, fake.sent.size());
    // Undoing with no points still sends a recognition request with an empty point list, and it
    // clears the association flag, so the next association call sends again.
    area->HWOperator("drawback", QString());  // undoing nothing still asks
    ASSERT_EQ(4u, fake.sent.size());
    EXPECT_EQ("{\"points\": []}", data(3));
    EXPECT_FALSE(area->associationRequested());
    area->HWOperator("association", QStringLiteral("十"));
    EXPECT_EQ(5u, fake.sent.size());
}

// The module may answer a panel's requests out of order: only the answer to
// the latest request reaches the page, whatever came after it.
TEST_F(inkpadArea, AnswersToEarlierRequestsAreDropped) {
    // Two recognitions send requests 1 and 2, and the replies echo those params, request number
    // included, which is what the area matches them by.
    auto area = makeArea(0);
    QSignalSpy words(area.get(), &ImeHWRegionLabel::single_word_callback);
    QSignalSpy errors(area.get(), &ImeHWRegionLabel::grpc_response);
    stroke(area.get(), {10, 50}, {{90, 50}});
    area->recognitionTimeout();
    stroke(area.get(), {50, 10}, {{50, 90}});
    area->recognitionTimeout();
    ASSERT_EQ(2u, fake.sent.size());

    auto answer = [&](size_t i, const std::string& word) {
        ImeParamsBody body("kestime", "process", params(i),
                           "{\"results\": [{\"word\":\"" + word + "\",\"pinyin\":\"\"}]}", false, 0, "",
                           false);
        forwarder.onNotify(body);
    };
    auto fail = [&](size_t i) {
        ImeParamsBody body("kestime", "process", params(i), "", true, -1, "Failed to process", false);
        forwarder.onResponse(body);
    };
    // Replies come from another thread; the spies are read right after the join with no event loop
    // run, so they hold only what was emitted during the forwarder calls. Only request 2's answer
    // is kept; request 1's late answer and its error are dropped.
    std::thread result([&] {
        answer(1, "十");
        answer(0, "一");
        fail(0);
    });
    result.join();
    ASSERT_EQ(1, words.count());
    EXPECT_EQ(QStringLiteral("十"), words[0].at(0).toList().value(0).toMap().value("word").toString());
    EXPECT_EQ(0, errors.count());

    // Picking the word asks for associations: a late recognition answer no
    // longer replaces them, and an error of the latest request still shows.
    area->HWOperator("fristscreen", QStringLiteral("十"));
    ASSERT_EQ(4u, fake.sent.size());
    std::thread late([&] {
        answer(1, "一");
        fail(3);
    });
    late.join();
    EXPECT_EQ(1, words.count());
    EXPECT_EQ(1, errors.count());
}

// Replies are routed by manner: 4096 reaches the single page and 8193 the line page, even when the
// list is empty. The -1 error reaches both, whatever its manner; the 0 "success" and the thesaurus
// client's -2 reach neither, because each spy counts exactly one error.
TEST_F(inkpadArea, EachAreaKeepsItsRepliesAndErrorsReachBoth) {
    auto single = makeArea(0);
    auto line = makeArea(1, QSize(7000, 5000));
    QSignalSpy singleWords(single.get(), &ImeHWRegionLabel::single_word_callback);
    QSignalSpy singleLine(single.get(), &ImeHWRegionLabel::multi_word_callback);
    QSignalSpy lineWords(line.get(), &ImeHWRegionLabel::multi_word_callback);
    QSignalSpy lineSingle(line.get(), &ImeHWRegionLabel::single_word_callback);
    QSignalSpy singleError(single.get(), &ImeHWRegionLabel::grpc_response);
    QSignalSpy lineError(line.get(), &ImeHWRegionLabel::grpc_response);

    // As the client library delivers: on its own thread.
    std::thread result([&] {
        ImeParamsBody words = reply("4096", "{\"results\": [{\"word\":\"十\",\"pinyin\":\"shi\"}]}");
        forwarder.onNotify(words);
        ImeParamsBody empty = reply("8193", "{\"results\": []}");
        forwarder.onNotify(empty);
        ImeParamsBody error("kestime", "process", {{"recogManner", "8193"}}, "", true, -1, "Empty points",
                            false);
        forwarder.onResponse(error);
        ImeParamsBody fine("kestime", "addRes", {}, "", true, 0, "success", false);
        forwarder.onResponse(fine);
        // The panel's start told the module of a dictionary it could not load.
        ImeParamsBody dictionary(imeipc::kClientThesaurus, "addRes", {}, "", true, -2,
                                 "Failed to load resource", false);
        forwarder.onResponse(dictionary);
    });
    result.join();

    ASSERT_EQ(1, singleWords.count());
    const QVariantList words = singleWords[0].at(0).toList();
    ASSERT_EQ(1, words.size());
    EXPECT_EQ(QStringLiteral("十"), words[0].toMap().value("word").toString());
    ASSERT_EQ(1, lineWords.count());
    EXPECT_TRUE(lineWords[0].at(0).toList().isEmpty());
    EXPECT_EQ(0, singleLine.count());
    EXPECT_EQ(0, lineSingle.count());
    ASSERT_EQ(1, singleError.count());
    ASSERT_EQ(1, lineError.count());
    EXPECT_EQ(-1, singleError[0].at(0).toInt());
    EXPECT_EQ(-1, lineError[0].at(0).toInt());
}

// The keeper's error count equals the number of loops, so each -1 error reached it exactly once,
// before and after the other area was destroyed.
TEST_F(inkpadArea, ARepliesAfterAnAreaIsDestroyedAreHarmless) {
    auto keeper = makeArea(1, QSize(7000, 5000));
    QSignalSpy kept(keeper.get(), &ImeHWRegionLabel::grpc_response);
    std::unique_ptr<ImeHWRegionLabel> doomed = makeArea(0);
    std::atomic<int> delivered{0};
    std::atomic<bool> gone{false};
    // Only the worker thread writes this, and it is read after the join, so it needs no atomic.
    int afterwards = 0;
    std::thread result([&] {
        // Keep delivering until well after the area went away.
        while (!gone.load() || afterwards < 200) {
            ImeParamsBody words = reply("4096", "{\"results\": [{\"word\":\"十\",\"pinyin\":\"shi\"}]}");
            forwarder.onNotify(words);
            ImeParamsBody error("kestime", "process", {}, "", true, -1, "Empty points", false);
            forwarder.onResponse(error);
            ++delivered;
            if (gone.load()) ++afterwards;
        }
    });
    while (delivered.load() < 50) std::this_thread::yield();
    doomed.reset();
    gone = true;
    result.join();
    EXPECT_GE(afterwards, 200);
    EXPECT_EQ(delivered.load(), kept.count());
}

TEST_F(inkpadArea, PenLiftDelayOfZeroIsClampedToOneSecond) {
    // The settings are written before this test's PenStyle is built, so it reads a delay of "0"
    // and reports 1, which the area turns into a 1000 ms timer.
    writeSetting("handwriting/pen_lifting_screen_enable", true);
    writeSetting("handwriting/pen_lifting_screen_time", "0");
    PenStyle stored;
    int delay = -1;
    bool enabled = false;
    stored.getOnScreenEnable(delay, enabled);
    EXPECT_EQ(1, delay);
    EXPECT_TRUE(enabled);

    // This area uses the pen read from settings, not the fixture's.
    std::unique_ptr<ImeHWRegionLabel> area(new ImeHWRegionLabel(nullptr, &forwarder, &stored));
    area->setBackgroundStyle(0);
    QSignalSpy commit(area.get(), &ImeHWRegionLabel::triggerMouseDbKeydown);
    EXPECT_EQ(1000, area->penLiftTimer().interval());
    stroke(area.get(), {10, 10}, {{20, 20}});
    EXPECT_TRUE(area->penLiftTimer().isActive());
    // Like the recognition timer, the pen-lift timer stops on a press and restarts on the release;
    // its timeout emits the same commit signal as a double tap.
    press(area.get(), {30, 30});
    EXPECT_FALSE(area->penLiftTimer().isActive());
    move(area.get(), {31, 31});
    release(area.get(), {31, 31});
    EXPECT_TRUE(area->penLiftTimer().isActive());
    area->penLiftTimeout();
    EXPECT_EQ(1, commit.count());
}

// With the fixture's pen the timer keeps its 2000 ms interval but a stroke leaves it idle.
TEST_F(inkpadArea, PenLiftOffStartsNoTimer) {
    auto area = makeArea(0);
    stroke(area.get(), {10, 10}, {{20, 20}});
    EXPECT_FALSE(area->penLiftTimer().isActive());
    EXPECT_EQ(2000, area->penLiftTimer().interval());
}

}  // namespace
