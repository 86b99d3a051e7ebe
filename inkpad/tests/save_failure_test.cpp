// The pen settings cannot be written (the disk is full): 确定 says so at once,
// naming "inputmethod.ini", and the dialog and the pen go on showing what the
// file holds; the file is left whole and a later 确定 stores only its own
// choices. Writes fail through a file-size limit, which stops root too.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <functional>

#include "file_size_limit.h"
#include "kestime_test_paths.h"
#include "pendialog.h"
#include "pendialog_ui.h"
#include "penstyle.h"
#include "save_failure_notice.h"

// fontconfig keeps a cache block it never frees once Qt has asked it for fonts.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

QByteArray settingsFile() {
    QFile file(QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod").fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString stored(const char* key) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrin", "inputmethod")
        .value(key)
        .toString();
}

// The dialog shows the settings of a first start: the first colour, the
// 2-pixel width, pen-lift off with "2秒".
void expectDefaultsShown(Dialog& d) {
    Ui_Dialog* ui = d.form();
    EXPECT_EQ(1, d.selectedColor());
    EXPECT_TRUE(ui->pushButton_4->styleSheet().contains("rgb(25, 135, 246)"));
    for (int id = 2; id <= 7; ++id)
        EXPECT_EQ(QStringLiteral("QPushButton{ border:none; }"), ui->colorButton(id)->styleSheet()) << id;
    EXPECT_EQ(0, ui->comboBox->currentIndex());
    EXPECT_FALSE(ui->checkBox->isChecked());
    EXPECT_EQ(1, ui->comboBox_2->currentIndex());
    EXPECT_FALSE(ui->comboBox_2->isEnabled());
}

struct PenCase {
    const char* name;
    std::function<void(Ui_Dialog*)> choose;
};

void PrintTo(const PenCase& c, std::ostream* os) { *os << c.name; }

class inkpadPenSaveFails : public testing::TestWithParam<PenCase> {};

}  // namespace

TEST_P(inkpadPenSaveFails, MessageNamesTheFileAndTheDialogShowsTheDisk) {
    PenStyle pen;  // a first start: the defaults are written
    const QByteArray onDisk = settingsFile();
    ASSERT_FALSE(onDisk.isEmpty());
    Dialog d(nullptr, &pen);
    d.show();
    GetParam().choose(d.form());
    QSignalSpy announced(&d, &Dialog::planChanged);

    savefailuretest::Notice notice;
    {
        testsupport::FileSizeLimit full;
        notice = savefailuretest::answerSaveFailure([&] { d.form()->pushButton_2->click(); });
    }
    ASSERT_TRUE(notice.shown);
    notice.picture.save(KESTIME_BINARY_DIR "/inkpad/save-failure-message.png");
    EXPECT_TRUE(notice.content.contains("inputmethod.ini")) << notice.content.toStdString();
    EXPECT_TRUE(notice.content.contains(QString::fromUtf8("本次修改未生效"))) << notice.content.toStdString();
    EXPECT_FALSE(notice.cancelShown);
    EXPECT_TRUE(notice.lookProblems.isEmpty()) << notice.lookProblems.toStdString();
    // Over the floating dialog, not beneath it.
    EXPECT_TRUE(notice.floatsOnTop);
    EXPECT_EQ(onDisk, settingsFile());
    // The pen draws and the dialog opens again with what the file holds.
    EXPECT_EQ(QColor("#4A5061"), pen.getPenRealColor());
    EXPECT_EQ(2, pen.getPenRealWidth());
    int delay = 0;
    bool enabled = true;
    pen.getOnScreenEnable(delay, enabled);
    EXPECT_EQ(2, delay);
    EXPECT_FALSE(enabled);
    expectDefaultsShown(d);
    // 确定 still closes the dialog and lets the panes repaint.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(1, announced.count());

    // With room again, the next 确定 stores its choices, and the failed ones not.
    d.show();
    d.form()->pushButton_6->click();  // green
    d.form()->pushButton_2->click();
    EXPECT_EQ(QStringLiteral("3"), stored("handwriting/paint_color"));
    EXPECT_EQ(QStringLiteral("0"), stored("handwriting/paint_width"));
    EXPECT_EQ(QStringLiteral("false"), stored("handwriting/pen_lifting_screen_enable"));
    EXPECT_EQ(QStringLiteral("2"), stored("handwriting/pen_lifting_screen_time"));
}

const PenCase kPenCases[] = {
    {"Colour", [](Ui_Dialog* ui) { ui->pushButton_9->click(); }},
    {"Width", [](Ui_Dialog* ui) { ui->comboBox->setCurrentIndex(2); }},
    {"PenLift",
     [](Ui_Dialog* ui) {
         ui->checkBox->setChecked(true);
         ui->comboBox_2->setCurrentIndex(4);
     }},
};

INSTANTIATE_TEST_SUITE_P(Choices, inkpadPenSaveFails, testing::ValuesIn(kPenCases),
                         [](const auto& info) { return std::string(info.param.name); });
