// The double-pinyin scheme chooser and the confirmation box, offscreen.
#include "dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <vector>

#include "appcommon_test_env.h"
#include "suredialog.h"

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts;
// leaks of our own code still fail the sanitizer build.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Widgets need an application object; tests run headless on the offscreen platform.
QApplication* application() {
    // The variable is only set when it is empty, so a platform chosen by the caller wins. It must
    // be set before the QApplication below is built, because the platform plugin is picked at
    // construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // argc and argv are static because QApplication keeps references to both for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "appcommon_test";
    static char* argv[] = {name, nullptr};
    // The function-local static gives one application object that every test shares. It is created
    // on the first call and never deleted.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Looks a widget up by object name. A miss records a non-fatal failure tagged with that name and
// returns null.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* widget = parent.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QImage shownImage(QWidget& dialog) {
    // Both images are converted to ARGB32 so that the equality checks compare pixels in one
    // format. A label without a pixmap yields a null QImage.
    const QPixmap pixmap = child<QLabel>(dialog, "label_2")->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage schemeImage(int n) {
    // Builds the picture expected for scheme n, for example ":/images/sp4.png" for n = 4. The
    // resources are already 430x124 (checked in the seven-scheme test), so the KeepAspectRatio
    // scaling leaves them at that size.
    QImage image(QString(":/images/sp%1.png").arg(n));
    return image.scaled(430, 124, Qt::KeepAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Runs the dialog modally and presses the button once the loop runs.
int execPressing(QDialog& dialog, QPushButton* button) {
    // A zero-delay single shot fires only once exec() has started its event loop, so the click
    // lands inside the modal loop. Using the dialog as context drops the call if the dialog is
    // gone first.
    QTimer::singleShot(0, &dialog, [button] { button->click(); });
    return dialog.exec();
}

class DialogTest : public ::testing::Test {
protected:
    // Makes sure the application exists before any test constructs a widget.
    void SetUp() override { application(); }
};

TEST_F(DialogTest, OpensOnTheGivenSchemeWithItsPicture) {
    // Scheme numbers start at 1 and combo indices at 0, so scheme 4 should select index 3.
    Dialog dialog(4, nullptr);
    QComboBox* combo = child<QComboBox>(dialog, "comboBox");
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("小鹤双拼"));
    const QImage shown = shownImage(dialog);
    EXPECT_EQ(shown.size(), QSize(430, 124));
    EXPECT_EQ(shown, schemeImage(4));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    // The bottom margin is expected to be the dialog height minus 20.
    EXPECT_EQ(dialog.contentsMargins(), QMargins(0, 2, 0, dialog.height() - 20));
}

TEST_F(DialogTest, ListsTheSevenSchemesWithDistinctPictures) {
    const char* names[] = {"智能ABC", "微软双拼", "拼音加加", "小鹤双拼", "紫光双拼", "自然码", "搜狗双拼"};
    Dialog dialog(1, nullptr);
    QComboBox* combo = child<QComboBox>(dialog, "comboBox");
    ASSERT_EQ(combo->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(combo->itemText(i), QString::fromUtf8(names[i]));
        // The ASSERT stops at the first missing picture. The inner j < i loop compares each pair
        // once, which is 21 comparisons for seven schemes.
        ASSERT_FALSE(schemeImage(i + 1).isNull()) << i + 1;
        EXPECT_EQ(QImage(QString(":/images/sp%1.png").arg(i + 1)).size(), QSize(430, 124));
        for (int j = 0; j < i; ++j)
            EXPECT_NE(schemeImage(i + 1), schemeImage(j + 1)) << i + 1 << " " << j + 1;
    }
}

TEST_F(DialogTest, ConfirmReportsTheChosenSchemeAndAccepts) {
    Dialog dialog(4, nullptr);
    QSignalSpy spy(&dialog, &Dialog::planChanged);
    // Changing the selection should swap the picture at once but emit nothing. planChanged is
    // expected only on confirm, carrying index 5 + 1 = 6.
    child<QComboBox>(dialog, "comboBox")->setCurrentIndex(5);
    EXPECT_EQ(shownImage(dialog), schemeImage(6));
    EXPECT_EQ(spy.count(), 0);

    EXPECT_EQ(execPressing(dialog, child<QPushButton>(dialog, "pushButton_2")), int(QDialog::Accepted));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 6);
}

TEST_F(DialogTest, CancelThenResetShowsTheLastConfirmedScheme) {
    Dialog dialog(2, nullptr);
    QSignalSpy spy(&dialog, &Dialog::planChanged);
    QComboBox* combo = child<QComboBox>(dialog, "comboBox");
    combo->setCurrentIndex(6);
    // pushButton_3 rejects without emitting. reset() should bring back index 1, which is scheme 2,
    // the scheme given at construction.
    EXPECT_EQ(execPressing(dialog, child<QPushButton>(dialog, "pushButton_3")), int(QDialog::Rejected));
    EXPECT_EQ(spy.count(), 0);

    dialog.reset();
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(shownImage(dialog), schemeImage(2));
}

TEST_F(DialogTest, RestoreDefaultReportsSchemeOneAndStaysOpen) {
    Dialog dialog(5, nullptr);
    QSignalSpy spy(&dialog, &Dialog::planChanged);
    dialog.show();
    // pushButton emits scheme 1 directly on a shown, non-modal dialog and leaves it open.
    child<QPushButton>(dialog, "pushButton")->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentIndex(), 0);
    EXPECT_EQ(shownImage(dialog), schemeImage(1));

    // A following cancel does not undo it.
    child<QComboBox>(dialog, "comboBox")->setCurrentIndex(3);
    // Cancelling after a restore still resets to index 0, so the restored default counts as
    // confirmed.
    child<QPushButton>(dialog, "pushButton_3")->click();
    dialog.reset();
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentIndex(), 0);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DialogTest, MissingPictureLeavesTheAreaUnchanged) {
    Dialog dialog(3, nullptr);
    // There are no pictures for 9 or 0, so the label should keep showing sp3.
    dialog.showImage(9);
    EXPECT_EQ(shownImage(dialog), schemeImage(3));
    dialog.showImage(0);
    EXPECT_EQ(shownImage(dialog), schemeImage(3));
}

TEST_F(DialogTest, OutOfRangeSchemeOpensOnTheFirst) {
    // Each of 0, -3 and 8 lies outside 1..7 and should land on index 0, both at construction and
    // after reset().
    for (int plan : {0, -3, 8}) {
        Dialog dialog(plan, nullptr);
        EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentIndex(), 0) << plan;
        dialog.reset();
        EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentIndex(), 0) << plan;
    }
}

TEST_F(DialogTest, SureDialogShape) {
    SureDialog dialog(nullptr);
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 176));
    EXPECT_EQ(dialog.maximumSize(), QSize(320, 176));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    // 176 - 20 = 156, the same height-minus-20 bottom margin the scheme dialog uses.
    EXPECT_EQ(dialog.contentsMargins(), QMargins(0, 2, 0, 156));
    EXPECT_EQ(child<QPushButton>(dialog, "pushButton_2")->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(child<QPushButton>(dialog, "pushButton_3")->text(), QString::fromUtf8("取消"));
    EXPECT_FALSE(QImage(":/img/warn.png").isNull());
}

TEST_F(DialogTest, SureDialogTexts) {
    SureDialog dialog(nullptr);
    // This rich-text string is expected back unchanged from label_3.
    const QString content =
        QString::fromUtf8("<font color = #333333>清空</font><br><font color = #999999>确认?</font>");
    dialog.setTitleString(QString::fromUtf8("清空词库"));
    dialog.setContentString(content);
    dialog.setLeftButtonString(QString::fromUtf8("确认"));
    dialog.setRightButtonString(QString::fromUtf8("放弃"));
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QString::fromUtf8("清空词库"));
    EXPECT_EQ(child<QLabel>(dialog, "label_3")->text(), content);
    EXPECT_EQ(child<QPushButton>(dialog, "pushButton_2")->text(), QString::fromUtf8("确认"));
    EXPECT_EQ(child<QPushButton>(dialog, "pushButton_3")->text(), QString::fromUtf8("放弃"));
}

// One modal answer: name becomes the test name, answer runs inside the exec() loop, and result is
// the expected return value (1 for accepted, 0 for rejected).
struct SureCase {
    const char* name;
    std::function<void(SureDialog&)> answer;
    int result;
};

// std::function is not printable by gtest, so failure messages show only the case name.
void PrintTo(const SureCase& c, std::ostream* os) { *os << c.name; }

class SureDialogResultTest : public DialogTest, public ::testing::WithParamInterface<SureCase> {};

TEST_P(SureDialogResultTest, ExecReturnsTheAnswer) {
    SureDialog dialog(nullptr);
    // GetParam() is called inside the lambda; this works because the test object outlives exec().
    QTimer::singleShot(0, &dialog, [&dialog] { GetParam().answer(dialog); });
    EXPECT_EQ(dialog.exec(), GetParam().result);
}

const SureCase kSureCases[] = {
    {"LeftAccepts", [](SureDialog& d) { d.findChild<QPushButton*>("pushButton_2")->click(); }, 1},
    {"RightRejects", [](SureDialog& d) { d.findChild<QPushButton*>("pushButton_3")->click(); }, 0},
    {"RenamedLeftStillAccepts",
     [](SureDialog& d) {
         // Changing the button text should not change its role: the left button still accepts.
         d.setLeftButtonString("OK");
         d.findChild<QPushButton*>("pushButton_2")->click();
     },
     1},
    {"ClosedRejects", [](SureDialog& d) { d.close(); }, 0},
};

// The generated test names come from each case's name, which must be unique and made of letters,
// digits and underscores; all four are.
INSTANTIATE_TEST_SUITE_P(Answers, SureDialogResultTest, ::testing::ValuesIn(kSureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
