// The two pages and their strip offscreen, over a recording stand-in of the
// IPC client: what they show and what reaches the module.
#include <gtest/gtest.h>

#include <DPushButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "fake_ipc_client.h"
#include "hwrreplyforwarder.h"
#include "hwwidget.h"
#include "hwwidget_ui.h"
#include "imehwregionlabel.h"
#include "inkpad_test_env.h"
#include "inkpadresources.h"
#include "mwhwwidget.h"
#include "mwhwwidget_ui.h"
#include "pagelogic.h"
#include "penstyle.h"
#include "specialsymbol.h"
#include "wordlabel.h"

using namespace inkpadtest;

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Same shape as the recognition reply's candidates: a word and a pinyin.
QVariant entry(const QString& word, const QString& pinyin = QString()) {
    return QVariantMap{{"word", word}, {"pinyin", pinyin}};
}

QVariantList words(const QString& chars) {
    QVariantList list;
    // Each character gets the pinyin py0, py1 and so on by position, so a preview can be matched
    // to its cell.
    for (QChar c : chars) list << entry(c, QStringLiteral("py%1").arg(list.size()));
    return list;
}

QPushButton* stripButton(SpecialSymbol* strip, int row, int column) {
    // Null before the strip has a grid or when the position is empty.
    QLayoutItem* item = strip->grid() ? strip->grid()->itemAtPosition(row, column) : nullptr;
    return item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
}

void hover(QWidget* w, QEvent::Type type) {
    // The old position (-1,-1) marks a hover with no earlier point.
    QHoverEvent e(type, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(w, &e);
}

class inkpadPages : public ::testing::Test {
protected:
    // The resources are registered before each test, so the pages can load their icons.
    void SetUp() override { initInkpadResources(); }

    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& b : fake.sent) out.push_back(b.command);
        return out;
    }
    // The "str" of the commits and the data of the association requests.
    std::vector<std::string> texts(const char* command) const {
        std::vector<std::string> out;
        for (const auto& b : fake.sent) {
            if (b.command != command) continue;
            auto it = b.params.find("str");
            out.push_back(it != b.params.end() ? it->second : b.data);
        }
        return out;
    }

    // Declaration order matters: forwarder is built from fake's address.
    FakeIpc fake;
    HwrReplyForwarder forwarder{&fake};
    PenStyle pen;
};

// A recognition result, the automatic association of its first character and
// its answer, then a commit and the association that follows it.
TEST_F(inkpadPages, AssociationCycleOfTheSingleCharacterPage) {
    HWWidget page(nullptr, &forwarder, &pen);
    Ui_HWWidget* ui = page.form();
    page.resize(546, 384);
    page.show();

    QVariantList list = words(QStringLiteral("中申甲由电田"));
    list[0] = entry("中", "zhong,chong");
    page.displayWords(list);
    EXPECT_EQ(QStringLiteral("中"), ui->label->text());
    EXPECT_EQ(QStringLiteral("中"), ui->label_1->text());
    EXPECT_EQ(QStringLiteral("申"), ui->label_2->text());
    EXPECT_EQ(QStringLiteral("田"), ui->label_6->text());
    EXPECT_TRUE(ui->label_7->text().isEmpty());
    EXPECT_EQ(QStringLiteral("zhong|chong"), ui->label_pinyin->text());
    // The preview is drawn at 60 points while it fits and the pinyin at 16.
    EXPECT_EQ(60, ui->label->font().pointSize());
    EXPECT_EQ(16, ui->label_pinyin->font().pointSize());
    // The page asked for the association of its first candidate; the writing
    // area's triggerAssociation(true) moved it into state 1.
    EXPECT_EQ(std::vector<std::string>{"中"}, texts("wordAssociation"));
    EXPECT_EQ(1, page.associationCount());
    EXPECT_TRUE(ui->label_1->isEnabled());

    // The association answer lands in the phrase cells with the prefix 中; 华人民 would make four
    // characters and leaves label_13 empty, while the grid and the pinyin stay as they were.
    page.displayWords({entry("国"), entry("华人"), entry("华人民")});
    EXPECT_EQ(QStringLiteral("中国"), ui->label_11->text());
    EXPECT_EQ(QStringLiteral("中华人"), ui->label_12->text());
    EXPECT_TRUE(ui->label_13->text().isEmpty());
    EXPECT_EQ(QStringLiteral("申"), ui->label_2->text());  // grid unchanged
    EXPECT_EQ(QStringLiteral("zhong|chong"), ui->label_pinyin->text());
    // label_1 is disabled only to draw it as the default choice, and only while the first
    // candidate is the one previewed.
    EXPECT_FALSE(ui->label_1->isEnabled());  // drawn as the default choice
    EXPECT_EQ(1u, texts("wordAssociation").size());

    // Clicking a phrase commits it; the area asks for its association.
    press(ui->label_11, {5, 5});
    EXPECT_EQ(std::vector<std::string>{"中国"}, texts("commit"));
    EXPECT_EQ((std::vector<std::string>{"中", "中国"}), texts("wordAssociation"));
    EXPECT_EQ(2, page.associationCount());
    // In state 2 the answer fills the grid from label_1 as a fresh list, clears the phrase cells
    // and sends no further request.
    page.displayWords({entry("家", "jia"), entry("人", "ren")});
    EXPECT_EQ(QStringLiteral("家"), ui->label_1->text());
    EXPECT_EQ(QStringLiteral("人"), ui->label_2->text());
    EXPECT_TRUE(ui->label_11->text().isEmpty());
    EXPECT_EQ(QStringLiteral("中"), page.firstWord());  // kept
    EXPECT_EQ(2u, texts("wordAssociation").size());     // no new request

    // A new recognition resets the cycle.
    page.region()->invokeEngine();
    EXPECT_EQ(0, page.associationCount());
}

TEST_F(inkpadPages, FirstChoiceButtonAndPreviewCommit) {
    HWWidget page(nullptr, &forwarder, &pen);
    page.show();
    page.displayWords(words(QStringLiteral("十干")));
    // The first-choice button commits label_1, and a press on label_2 commits its own text.
    page.firstScreenBtn()->click();
    press(page.form()->label_2, {5, 5});
    // Moving over cell 2 previews 干; a press on the preview commits what it shows, so 干 is
    // committed twice.
    page.on_LabelMouseMove(2);
    press(page.form()->label, {5, 5});  // the preview commits what it shows
    EXPECT_EQ((std::vector<std::string>{"十", "干", "干"}), texts("commit"));
    // An empty first cell still drops the strokes but commits nothing.
    page.clear();
    fake.sent.clear();
    page.firstScreenBtn()->click();
    EXPECT_TRUE(texts("commit").empty());
}

TEST_F(inkpadPages, HoverPreviewAndRestore) {
    HWWidget page(nullptr, &forwarder, &pen);
    Ui_HWWidget* ui = page.form();
    page.resize(546, 384);
    page.show();
    page.displayWords(words(QStringLiteral("十千干于午")));
    // One single-character answer in state 1 turns into the phrase 十分 and marks label_1.
    page.displayWords({entry("分")});  // the association answer: label_1 marked
    ASSERT_FALSE(ui->label_1->isEnabled());

    // Entering another cell lifts the default-choice marking at once.
    hover(ui->label_5, QEvent::HoverEnter);
    EXPECT_TRUE(ui->label_1->isEnabled());
    move(ui->label_5, {5, 5});
    // Moving over cell 5 makes it the current index, and the preview and pinyin follow it: 午 is
    // candidate 4, so its pinyin is py4. The font may shrink to fit.
    EXPECT_EQ(5, page.currentIndent());
    EXPECT_EQ(QStringLiteral("午"), ui->label->text());
    EXPECT_EQ(QStringLiteral("py4"), ui->label_pinyin->text());
    EXPECT_LE(ui->label->font().pointSize(), 60);

    // Leaving starts the 100 ms restore; entering the next cell stops it.
    hover(ui->label_5, QEvent::HoverLeave);
    EXPECT_TRUE(page.restoreTimer().isActive());
    EXPECT_EQ(100, page.restoreTimer().interval());
    EXPECT_TRUE(page.restoreTimer().isSingleShot());
    hover(ui->label_11, QEvent::HoverEnter);
    EXPECT_FALSE(page.restoreTimer().isActive());
    move(ui->label_11, {5, 5});
    // A phrase is previewed without a pinyin.
    EXPECT_EQ(QStringLiteral("十分"), ui->label->text());
    EXPECT_TRUE(ui->label_pinyin->text().isEmpty());

    hover(ui->label_11, QEvent::HoverLeave);
    // restore() returns to index 1, shows the first candidate with its pinyin and marks label_1
    // again.
    page.restore();  // what the timer runs
    EXPECT_EQ(1, page.currentIndent());
    EXPECT_EQ(QStringLiteral("十"), ui->label->text());
    EXPECT_EQ(QStringLiteral("py0"), ui->label_pinyin->text());
    EXPECT_FALSE(ui->label_1->isEnabled());

    // An empty cell does not move the preview; the preview has no hover.
    move(ui->label_9, {5, 5});
    EXPECT_EQ(1, page.currentIndent());
    hover(ui->label, QEvent::HoverLeave);
    EXPECT_EQ(QStringLiteral("十"), ui->label->text());
}

TEST_F(inkpadPages, ErrorAnswerClearsAllButTheFirstWord) {
    HWWidget page(nullptr, &forwarder, &pen);
    page.displayWords(words(QStringLiteral("十千")));
    page.on_LabelMouseMove(2);
    // An error reply clears every cell, the pinyin and the pinyin list and resets the index to 1,
    // but keeps the first word and lifts the label_1 marking.
    page.grpcErrorHanle(-1);
    Ui_HWWidget* ui = page.form();
    for (QLabel* l :
         std::initializer_list<QLabel*>{ui->label, ui->label_1, ui->label_2, ui->label_11, ui->label_pinyin})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    EXPECT_TRUE(page.pinyins().isEmpty());
    EXPECT_EQ(1, page.currentIndent());
    EXPECT_EQ(QStringLiteral("十"), page.firstWord());
    EXPECT_TRUE(ui->label_1->isEnabled());
}

TEST_F(inkpadPages, SingleCharacterPageLayout) {
    HWWidget page(nullptr, &forwarder, &pen);
    Ui_HWWidget* ui = page.form();
    EXPECT_EQ(QSize(518, 380), page.minimumSize());
    EXPECT_EQ(0, page.region()->mode());
    EXPECT_FALSE(page.drawBackBtn()->isEnabled());
    EXPECT_FALSE(page.overWriteBtn()->isEnabled());
    EXPECT_TRUE(page.firstScreenBtn()->isEnabled());
    EXPECT_TRUE(ui->ShouQiBtn->isHidden());
    EXPECT_FALSE(ui->ZhanKaiBtn->isEnabled());
    for (int k = 0; k < 14; ++k) {
        // The fourteen cells are label, label_1..label_9 and label_11..label_14, with indent equal
        // to their order; k = 10 maps to label_11, because no label_10 exists.
        const QString name =
            k == 0 ? QStringLiteral("label") : QStringLiteral("label_%1").arg(k < 10 ? k : k + 1);
        auto* cell = page.findChild<WordLabel*>(name);
        ASSERT_TRUE(cell) << name.toStdString();
        EXPECT_EQ(k, cell->indent()) << name.toStdString();
    }
    page.resize(546, 384);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // h is the last pixel row of the writing area; the 25-pixel buttons end on it.
    const int h = ui->HWRegion_1->height() - 1;
    EXPECT_EQ(QRect(0, h - 24, 90, 25), page.drawBackBtn()->geometry());
    EXPECT_EQ(QRect(180, h - 24, 90, 25), page.firstScreenBtn()->geometry());
    // The strip ends one pixel left of the expand button, on the bar's bottom.
    const QRect z = ui->ZhanKaiBtn->geometry();
    // 28 pixels high for one row, ending one pixel left of the expand button and on its bottom
    // row.
    EXPECT_EQ(QRect(z.x() - 300, z.bottom() - 27, 300, 28), page.symbol()->geometry());

    // Strokes enable the two edit buttons.
    stroke(page.region(), {10, 10}, {{40, 40}});
    // The buttons are enabled only when the area paints after the stroke, hence the repaint.
    page.region()->repaint();
    EXPECT_TRUE(page.drawBackBtn()->isEnabled());
    EXPECT_TRUE(page.overWriteBtn()->isEnabled());
    fake.sent.clear();
    // Undoing the single stroke leaves no points and sends only a process request for what
    // remains.
    page.drawBackBtn()->click();  // the last stroke goes, the rest is recognised again
    EXPECT_EQ(std::vector<std::string>{"process"}, commands());
    EXPECT_TRUE(page.region()->points().isEmpty());
}

TEST_F(inkpadPages, StripCategoriesAndExpansion) {
    HWWidget page(nullptr, &forwarder, &pen);
    Ui_HWWidget* ui = page.form();
    page.resize(546, 384);
    page.show();
    // The letter category shows a one-row table of 10 cells and enables expansion.
    ui->ime_zimu_btn->click();
    EXPECT_EQ(3, page.category());
    EXPECT_TRUE(ui->ime_zimu_btn->isChecked());
    EXPECT_FALSE(ui->Ime_function_btn->isChecked());
    EXPECT_TRUE(ui->ZhanKaiBtn->isEnabled());
    EXPECT_EQ(10, page.symbol()->grid()->count());
    // The category buttons cannot be unchecked by a second click.
    ui->ime_zimu_btn->click();  // the current category stays checked
    EXPECT_TRUE(ui->ime_zimu_btn->isChecked());
    EXPECT_EQ(3, page.category());

    ui->ZhanKaiBtn->click();
    EXPECT_FALSE(page.isMini());
    EXPECT_TRUE(ui->ZhanKaiBtn->isHidden());
    EXPECT_FALSE(ui->ShouQiBtn->isHidden());
    // Expanding shows the full six-row table, 60 cells and 168 pixels high, and swaps the expand
    // button for the collapse button.
    EXPECT_EQ(60, page.symbol()->grid()->count());
    const QRect z = ui->ZhanKaiBtn->geometry();
    EXPECT_EQ(QRect(z.x() - 300, z.bottom() - 167, 300, 168), page.symbol()->geometry());
    // Row 5, column 5 of the letter table is Z, which is committed as text.
    stripButton(page.symbol(), 5, 5)->click();
    EXPECT_EQ(std::vector<std::string>{"Z"}, texts("commit"));

    // Back to the editing keys: one row, expand buttons disabled.
    ui->Ime_function_btn->click();
    EXPECT_TRUE(page.isMini());
    EXPECT_FALSE(ui->ZhanKaiBtn->isHidden());
    EXPECT_TRUE(ui->ShouQiBtn->isHidden());
    EXPECT_FALSE(ui->ZhanKaiBtn->isEnabled());
    // Column 4 of the editing keys is backspace, which is committed by its key name.
    stripButton(page.symbol(), 0, 4)->click();
    EXPECT_EQ((std::vector<std::string>{"Z", "fake_backspace"}), texts("commit"));
}

// The strip alone: each table's buttons, disabled blanks, borders and texts.
TEST_F(inkpadPages, StripFillsEveryTable) {
    const struct {
        const char* name;
        const SymbolTable* table;
        bool symbols;
        int disabled;
    } cases[] = {
        {"mini_gongneng", &mini_gongneng, false, 3},
        {"textShuZi", &textShuZi, true, 5},
        {"textZiMu", &textZiMu, true, 8},
        {"textBiaoDian", &textBiaoDian, true, 7},
        {"mini_textZiMu", &mini_textZiMu, true, 0},
    };
    SpecialSymbol strip;
    for (const auto& c : cases) {
        strip.clearLayout();
        // Each cell is 200 pixels wide and 10 high over 10 columns, so the strip is 2000 wide and
        // 10 per row; symbol tables get no key group.
        strip.addControls(200, 10, *c.table, c.symbols);
        const int rows = c.table->size();
        EXPECT_EQ(QSize(2000, 10 * rows), strip.size()) << c.name;
        ASSERT_EQ(rows * 10, strip.grid()->count()) << c.name;
        EXPECT_EQ(rows * 10, strip.findChildren<QPushButton*>().size()) << c.name;
        EXPECT_EQ(c.symbols, strip.keyGroup() == nullptr) << c.name;
        int disabled = 0;
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < 10; ++col) {
                QPushButton* b = stripButton(&strip, r, col);
                // Blank cells become disabled buttons, so the disabled count equals each table's
                // blank count.
                disabled += !b->isEnabled();
                EXPECT_EQ(QStringLiteral("toolButton"), b->objectName());
                EXPECT_EQ(col != 9, b->styleSheet().contains("border-right: none;")) << c.name << r << col;
                EXPECT_EQ(r != rows - 1, b->styleSheet().contains("border-bottom: none;"))
                    << c.name << r << col;
                // Symbol buttons show their cell as text; key buttons have no text and show the
                // active icon in their stylesheet.
                EXPECT_EQ(c.symbols ? (*c.table)[r][col] : QString(), b->text());
                if (!c.symbols && b->isEnabled()) {
                    EXPECT_TRUE(b->styleSheet().contains(inkpad::activeIcon((*c.table)[r][col]))) << r << col;
                }
            }
        EXPECT_EQ(c.disabled, disabled) << c.name;
    }

    QSignalSpy sent(&strip, &SpecialSymbol::triggerTableSymbolPress);
    strip.clearLayout();
    strip.addControls(200, 10, textBiaoDian, true);
    stripButton(&strip, 3, 2)->click();
    stripButton(&strip, 1, 3)->click();
    // The spy sees the cell text as it is, paired marks and the backslash included.
    ASSERT_EQ(2, sent.count());
    EXPECT_EQ(QStringLiteral("《》"), sent[0][0].toString());
    EXPECT_EQ(QStringLiteral("\\"), sent[1][0].toString());

    // The editing keys: ids 0..6 in table order, blanks without an id.
    strip.clearLayout();
    strip.addControls(200, 10, mini_gongneng, false);
    const char* const names[] = {"fake_left",      "fake_up",    "fake_down", "fake_right",
                                 "fake_backspace", "fake_space", "fake_enter"};
    for (int id = 0; id < 7; ++id) {
        // Each key button is registered in the group under its column as id, so the id picks the
        // key name.
        EXPECT_EQ(stripButton(&strip, 0, id), strip.keyGroup()->button(id));
        stripButton(&strip, 0, id)->click();
        EXPECT_EQ(QString::fromLatin1(names[id]), sent.last()[0].toString());
    }
    EXPECT_EQ(7, strip.keyGroup()->buttons().size());
    // Two symbol presses plus seven key presses.
    EXPECT_EQ(9, sent.count());
    strip.clearLayout();
    // clearLayout drops the grid and the key group and leaves no button children.
    EXPECT_EQ(nullptr, strip.grid());
    EXPECT_EQ(nullptr, strip.keyGroup());
    EXPECT_TRUE(strip.findChildren<QPushButton*>().isEmpty());
}

TEST_F(inkpadPages, EditingKeyIsCommittedByName) {
    MWHWWidget page(nullptr, &forwarder, &pen);
    page.resize(518, 380);
    page.show();
    stripButton(page.symbol(), 0, 3)->click();
    stripButton(page.symbol(), 0, 6)->click();
    EXPECT_EQ((std::vector<std::string>{"fake_right", "fake_enter"}), texts("commit"));
    // Every request goes out under the SpecificHwr client name.
    for (const auto& b : fake.sent) EXPECT_EQ("SpecificHwr", b.clientname);
}

TEST_F(inkpadPages, LinePageShowsUpToFortyWords) {
    MWHWWidget page(nullptr, &forwarder, &pen);
    const QList<WordLabel*>& labels = page.labels();
    ASSERT_EQ(40, labels.size());
    // The forty cells are label_hx_0 to label_hx_39, in order.
    for (int k = 0; k < 40; ++k) EXPECT_EQ(QStringLiteral("label_hx_%1").arg(k), labels[k]->objectName());

    page.display_words({entry("十口木"), entry("十口"), entry("木")});
    EXPECT_EQ(QStringLiteral("十口木"), labels[0]->text());
    EXPECT_EQ(QStringLiteral("木"), labels[2]->text());
    for (int k = 3; k < 40; ++k) EXPECT_TRUE(labels[k]->text().isEmpty()) << k;

    QVariantList fifty;
    for (int k = 0; k < 50; ++k) fifty << entry(QString::number(k));
    // Only the first forty of fifty words are shown.
    page.display_words(fifty);
    EXPECT_EQ(QStringLiteral("39"), labels[39]->text());

    // A non-map entry keeps its slot empty, and cells past the list are cleared.
    page.display_words({entry("a"), QVariant(QStringLiteral("b")), entry("c")});
    EXPECT_EQ(QStringLiteral("a"), labels[0]->text());
    EXPECT_TRUE(labels[1]->text().isEmpty());
    EXPECT_EQ(QStringLiteral("c"), labels[2]->text());
    EXPECT_TRUE(labels[3]->text().isEmpty());

    // The first-choice button commits the first cell; each commit is followed by an association
    // request from the area, not the page.
    page.firstScreenBtn()->click();
    press(labels[2], {5, 5});
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), texts("commit"));
    // The line page never asks for association itself; the area does after a commit.
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), texts("wordAssociation"));

    // The error reply empties every cell, so the first-choice button then sends nothing.
    page.grpcErrorHanle(-1);
    for (WordLabel* l : labels) EXPECT_TRUE(l->text().isEmpty());
    fake.sent.clear();
    page.firstScreenBtn()->click();  // empty row: nothing committed
    EXPECT_TRUE(texts("commit").empty());
}

TEST_F(inkpadPages, LinePageCanvasAndWheel) {
    MWHWWidget page(nullptr, &forwarder, &pen);
    Ui_MWHWWidget* ui = page.form();
    page.resize(518, 380);
    page.show();
    EXPECT_EQ(1, page.region()->mode());
    EXPECT_EQ(QSize(7000, 5000), page.region()->size());
    EXPECT_EQ(QSize(7000, 5000), ui->scrollAreaWidgetContents->size());
    // Both scroll bars are off, so the 7000x5000 canvas can only move under the page's own
    // control.
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, ui->scrollArea->horizontalScrollBarPolicy());
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, ui->scrollArea->verticalScrollBarPolicy());
    // The action buttons are placed from the page's right edge: a 30-pixel column ending on its
    // last pixel.
    const int w = page.width() - 1;
    EXPECT_EQ(QRect(w - 29, 50, 30, 80), page.drawBackBtn()->geometry());
    EXPECT_EQ(QRect(w - 29, 130, 30, 80), page.overWriteBtn()->geometry());
    EXPECT_EQ(QRect(w - 29, 210, 30, 100), page.firstScreenBtn()->geometry());
    EXPECT_EQ(QStringLiteral("\n首\n选\n上\n屏"), page.firstScreenBtn()->text());

    const QPoint before = ui->scrollAreaWidgetContents->pos();
    // Wheel steps in both directions, with and without Alt, on both the area and the viewport.
    for (QWidget* target : std::initializer_list<QWidget*>{page.region(), ui->scrollArea->viewport()}) {
        for (int delta : {-120, 120, -1200}) {
            for (Qt::KeyboardModifiers mods :
                 {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
                QWheelEvent e(QPointF(50, 50), QPointF(target->mapToGlobal(QPoint(50, 50))), QPoint(),
                              QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &e);
            }
        }
    }
    // The contents stay put and both scroll values stay 0.
    EXPECT_EQ(before, ui->scrollAreaWidgetContents->pos());
    EXPECT_EQ(0, ui->scrollArea->horizontalScrollBar()->value());
    EXPECT_EQ(0, ui->scrollArea->verticalScrollBar()->value());
    // Without the filter the same wheel would have moved the view.
    EXPECT_GT(ui->scrollArea->verticalScrollBar()->maximum(), 0);
}

}  // namespace
