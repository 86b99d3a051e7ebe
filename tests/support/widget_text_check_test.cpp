// The text checker on small hand-made windows (1000x200): each case places one
// widget and names the problem kinds the checker must report (none for a good one).
#include "widget_text_check.h"

#include <gtest/gtest.h>

#include <DLabel>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>

namespace {

// Each case builds one widget under the 1000x200 window. `name` becomes the test's name, and
// `kinds` lists the distinct problem kinds in the order the checker first reports them, since the
// comparison is an ordered QStringList equality.
struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    QStringList kinds;
};

QLabel* label(QWidget* parent, const QString& text, QSize size, bool wrap = false,
              Qt::TextFormat format = Qt::AutoText) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(format);
    l->setWordWrap(wrap);
    // The size is fixed so that nothing can grow the label to fit its text; the fit or clip of
    // each case rests on this exact size.
    l->setFixedSize(size);
    return l;
}

// The <br> makes this text take two lines when laid out as rich text. Shown as plain text, its
// tags appear on screen and count as markup.
const QString kRich = "<font color = #333333>清空用户词库后</font><br>将无法恢复";
// Plane 16 private use: no font draws it.
const QString kNoGlyph = QString("A") + QString::fromUcs4(U"\U0010FFFD");

// A button that fits its text, placed at x,y.
QWidget* buttonAt(QWidget* parent, int x, int y) {
    // The button is 80x24, so in the 1000x200 window it fits only when x <= 920 and y <= 176
    // (920+80=1000, 176+24=200), as the "inside" case checks at exactly those numbers.
    auto* b = new QPushButton("确定", parent);
    b->setGeometry(x, y, 80, 24);
    return b;
}

const Case kCases[] = {
    {"short label fits",
     [](QWidget* p) {
         return label(p, "确定", {200, 30});
     },
     {}},
    {"long label cut",
     [](QWidget* p) {
         // Twelve characters unwrapped cannot fit in 60 pixels.
         return label(p, "这是一段很长很长的说明文字", {60, 30});
     },
     {"clipped"}},
    {"label cut at the bottom",
     [](QWidget* p) {
         // A height of 6 is less than one line of the font.
         return label(p, "最近使用", {100, 6});
     },
     {"clipped"}},
    {"rich text wrapped in room",
     [](QWidget* p) {
         return label(p, kRich, {200, 80}, true);
     },
     {}},
    {"rich text two lines too low",
     [](QWidget* p) {
         // A height of 22 holds one line, but the <br> forces a second.
         return label(p, kRich, {200, 22}, true);
     },
     {"clipped"}},
    {"rich text unwrapped too narrow",
     [](QWidget* p) {
         // Without wrapping, each line of the doubled text is wider than 120, even though the <br>
         // still breaks it.
         return label(p, kRich + kRich, {120, 80});
     },
     {"clipped"}},
    {"markup shown as text",
     [](QWidget* p) {
         // At 900 wide nothing is cut, so markup is the only kind expected.
         return label(p, kRich, {900, 80}, true, Qt::PlainText);
     },
     {"markup"}},
    {"DTK label paints rich text plainly",
     [](QWidget* p) {
         // Both kinds are expected: the case takes this label as painting its text plainly, so its
         // tags are reported and the longer plain text does not fit 201x71.
         auto* l = new Dtk::Widget::DLabel(kRich, p);
         l->setFixedSize(201, 71);
         return l;
     },
     {"markup", "clipped"}},
    {"wrapped plain text in room",
     [](QWidget* p) {
         return label(p, "登出后您的云端数据将保留在本地以外的地方", {120, 90}, true);
     },
     {}},
    {"button text fits",
     [](QWidget* p) {
         auto* b = new QPushButton("注册", p);
         b->setFixedSize(80, 24);
         return b;
     },
     {}},
    {"button text cut",
     [](QWidget* p) {
         auto* b = new QPushButton("重新发送(59s)", p);
         b->setFixedSize(40, 22);
         return b;
     },
     {"clipped"}},
    {"check box text cut",
     [](QWidget* p) {
         auto* b = new QCheckBox("开启模糊音以后的说明", p);
         b->setFixedSize(50, 20);
         return b;
     },
     {"clipped"}},
    {"character without a glyph",
     [](QWidget* p) {
         return label(p, kNoGlyph, {200, 30});
     },
     {"no glyph"}},
    {"fallback font draws what the family lacks",
     [](QWidget* p) {
         auto* l = label(p, "中文", {200, 30});
         // DejaVu Sans has no CJK glyphs, but the fallback chain does, so the checker must report
         // nothing here.
         l->setFont(QFont("DejaVu Sans", 10));
         return l;
     },
     {}},
    {"elided list item",
     [](QWidget* p) {
         auto* list = new QListWidget(p);
         list->addItem("基本设置-->默认设置里的一项很长的名字");
         // At 90 wide the view elides the item's long text.
         list->setFixedSize(90, 60);
         return list;
     },
     {"clipped"}},
    {"hidden label is skipped",
     [](QWidget* p) {
         // Shown, this label would be both markup and clipped, so an empty result shows that
         // hidden widgets are skipped.
         auto* l = label(p, kRich, {10, 10}, false, Qt::PlainText);
         l->hide();
         return l;
     },
     {}},
    {"control inside the window", [](QWidget* p) { return buttonAt(p, 920, 176); }, {}},
    {"control partly outside on the right", [](QWidget* p) { return buttonAt(p, 960, 20); }, {"outside"}},
    {"control partly outside at the bottom", [](QWidget* p) { return buttonAt(p, 20, 190); }, {"outside"}},
    {"control wholly outside", [](QWidget* p) { return buttonAt(p, 1100, 250); }, {"outside"}},
    {"hidden control outside is skipped",
     [](QWidget* p) {
         QWidget* b = buttonAt(p, 1100, 20);
         b->hide();
         return b;
     },
     {}},
    {"label with a picture partly outside",
     [](QWidget* p) {
         auto* l = new QLabel(p);
         QPixmap picture(40, 40);
         picture.fill(Qt::blue);
         l->setPixmap(picture);
         // The label starts 10 pixels left of the window's edge.
         l->setGeometry(-10, 20, 40, 40);
         return l;
     },
     {"outside"}},
    {"empty coloured bar wider than the window is decoration",
     [](QWidget* p) {
         // An empty label is not a control, so its 1200 width goes unreported.
         auto* l = new QLabel(p);
         l->setStyleSheet("background-color: rgb(25, 135, 246);");
         l->setGeometry(0, 0, 1200, 2);
         return l;
     },
     {}},
    {"control cut by the widget it is placed in",
     [](QWidget* p) {
         // The box spans x 10..110, and the button's right edge at 60+80=140 exceeds the box's
         // width of 100, so the box cuts it even though it lies inside the window.
         auto* box = new QWidget(p);
         box->setGeometry(10, 10, 100, 50);
         buttonAt(box, 60, 10);
         return box;
     },
     {"outside"}},
    {"blank disabled placeholder outside is decoration",
     [](QWidget* p) {
         // A disabled button without text is decoration, not a control.
         auto* b = new QPushButton(p);
         b->setEnabled(false);
         b->setGeometry(980, 20, 40, 30);
         return b;
     },
     {}},
    {"control in a scroll area that its container cuts",
     [](QWidget* p) {
         auto* box = new QWidget(p);
         box->setGeometry(10, 10, 100, 100);
         auto* area = new QScrollArea(box);
         area->setFrameShape(QFrame::NoFrame);
         // The viewport is 200 wide, but the box is only 100 wide, so the box cuts the button at x
         // 60..140.
         area->setGeometry(0, 0, 200, 100);
         auto* content = new QWidget;
         content->resize(200, 100);
         buttonAt(content, 60, 10);
         area->setWidget(content);
         return box;
     },
     {"outside"}},
    {"control scrolled out of a scroll area",
     [](QWidget* p) {
         auto* area = new QScrollArea(p);
         area->setGeometry(10, 10, 200, 100);
         auto* content = new QWidget;
         // The button at 500,500 lies beyond the 200x100 viewport and is reached by scrolling, so
         // nothing is expected.
         content->resize(600, 600);
         buttonAt(content, 500, 500);
         area->setWidget(content);
         return area;
     },
     {}},
};

class WidgetTextCheck : public ::testing::TestWithParam<Case> {};

TEST_P(WidgetTextCheck, ReportsTheExpectedProblems) {
    const Case& c = GetParam();
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 200);
    // The widget is built before show() so that the window's first layout places it.
    c.make(window.get());
    window->show();
    const auto problems = textcheck::checkWidgetTexts(window.get());
    QStringList kinds;
    for (const auto& p : problems)
        if (!kinds.contains(p.kind)) kinds << p.kind;
    EXPECT_EQ(kinds, c.kinds) << textcheck::describe(problems).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, WidgetTextCheck, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // Every character of the name that is not a letter or digit becomes '_', so "short label fits"
    // becomes "short_label_fits". The cast keeps isalnum defined for bytes of UTF-8.
    for (const char* p = info.param.name; *p; ++p) name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(WidgetTextCheck, NamesTheCharactersWithoutAGlyph) {
    // mid(1) is the whole surrogate pair after "A", expected as a single entry.
    EXPECT_EQ(textcheck::missingGlyphs(kNoGlyph, QFont()), QStringList{kNoGlyph.mid(1)});
    EXPECT_TRUE(textcheck::missingGlyphs("汉字 abc", QFont()).isEmpty());
}

// The report of a control outside names it and gives its place and the window's.
TEST(WidgetTextCheck, NamesTheControlOutsideAndThePlaces) {
    auto window = std::make_unique<QWidget>();
    window->setObjectName("window");
    window->resize(470, 300);
    // The right edge at 430+80=510 passes the 470 width, while the bottom at 260+24=284 stays
    // within 300.
    QWidget* cancel = buttonAt(window.get(), 430, 260);
    cancel->setObjectName("pushButton_3");
    window->show();
    const auto problems = textcheck::checkWidgetTexts(window.get());
    ASSERT_EQ(problems.size(), 1u) << textcheck::describe(problems).toStdString();
    EXPECT_EQ(problems[0].kind, "outside");
    EXPECT_EQ(problems[0].widget, "window/pushButton_3 (QPushButton)");
    EXPECT_EQ(problems[0].text, QString::fromUtf8("确定"));
    EXPECT_EQ(problems[0].detail, "80x24 at 430,260 lies partly outside the 470x300 window");
}

}  // namespace
