// The editor of conflicting programs: its rows from "common/conflict_name",
// add and delete with the last clicked row, and the value written at every
// closing. Every test process has its own HOME and settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "conflictdialog.h"
#include "mainwindow.h"
#include "mycustomtable.h"

namespace {

// The four names joined by ';' are the rows a fresh settings file shows.
const char kDefault[] = "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog";

QString settingsPath() { return QDir::homePath() + "/.config/tavrin/inputmethod.ini"; }

// The file is truncated, so each write replaces the whole settings file; if it cannot open, the
// ASSERT returns early from this void helper.
void writeSettingsFile(const QByteArray& text) {
    QDir().mkpath(QDir::homePath() + "/.config/tavrin");
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// What the file says now, as a fresh reader sees it; null when the key is missing.
QVariant storedValue() {
    // A new QSettings reads the file from disk, so the value shows what a later start would see.
    QSettings file(settingsPath(), QSettings::IniFormat);
    return file.value("common/conflict_name");
}

// Row 0 is the title row and is skipped; a missing item is listed as "<no item>", so it differs
// from an empty text.
QStringList rows(const MyCustomTable* table) {
    QStringList out;
    for (int row = 1; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 0);
        out.append(item ? item->text() : QString("<no item>"));
    }
    return out;
}

QStringList split(const char* joined) {
    // An empty string gives an empty list, while QString::split would give one empty element.
    return *joined ? QString::fromUtf8(joined).split(';') : QStringList();
}

// The click lands at the centre of the cell inside the viewport, so it goes through the table's
// own click handling.
void clickRow(MyCustomTable* table, int row) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(row, 0)).center());
}

void press(ConflictDialog& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
}

}  // namespace

TEST(prefcenterConflict, FreshSettingsShowTheFourDefaultNames) {
    ConflictDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "ConflictDialog");
    EXPECT_EQ(dialog.size(), QSize(380, 250));
    EXPECT_EQ(dialog.minimumSize(), QSize(380, 250));
    EXPECT_EQ(dialog.maximumSize(), QSize(380, 250));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), QString::fromUtf8("冲突进程列表"));
    EXPECT_EQ(dialog.findChild<QLabel*>("label_4")->geometry(), QRect(0, 0, 380, 2));
    EXPECT_EQ(dialog.findChild<QPushButton*>("pushButton_add")->geometry(), QRect(30, 220, 30, 15));
    EXPECT_EQ(dialog.findChild<QPushButton*>("pushButton_del")->geometry(), QRect(59, 220, 30, 15));
    MyCustomTable* table = dialog.table();
    EXPECT_EQ(table->geometry(), QRect(30, 50, 321, 161));
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QString::fromUtf8("进程名称"));
    // The title row can be neither selected nor enabled.
    EXPECT_FALSE(table->item(0, 0)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    EXPECT_EQ(rows(table), split(kDefault));
    // The selected row starts at 0, the title row.
    EXPECT_EQ(dialog.selectedRow(), 0);
}

TEST(prefcenterConflict, AddAndDeleteActOnTheLastClickedRow) {
    // c<row>: click that row; n: an item of no table reported as clicked;
    // a: add; d: delete.
    const char* w = "sogou-qimpanel-watchdog";
    const char* q = "sogou-qimpanel";
    const char* sv = "sogouImeService";
    const char* sw = "sogouImeService-watchdog";
    // A worked case: "c2dd" deletes row 2 and then the row that moves into row 2, leaving w and
    // sw. "c4dd" deletes row 4 and then does nothing, because index 4 now lies past the last row.
    const struct {
        const char* script;
        std::initializer_list<const char*> before;  // rows before closing
        const char* stored;                         // the rows after closing are its names
    } cases[] = {
        {"d", {w, q, sv, sw}, kDefault},
        {"c0d", {w, q, sv, sw}, kDefault},
        {"nd", {w, q, sv, sw}, kDefault},
        {"c2dd", {w, sw}, "sogou-qimpanel-watchdog;sogouImeService-watchdog"},
        {"c4dd", {w, q, sv}, "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService"},  // stale index
        {"c1ad", {q, sv, sw, ""}, "sogou-qimpanel;sogouImeService;sogouImeService-watchdog"},
        {"aa", {w, q, sv, sw, "", ""}, kDefault},
        {"c1dddd", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        writeSettingsFile(QByteArray("[common]\nconflict_name=\"") + kDefault + "\"\n");
        ConflictDialog dialog;
        dialog.show();
        MyCustomTable* table = dialog.table();
        QTableWidgetItem stray("stray");
        for (const char* p = c.script; *p; ++p) {
            if (*p == 'c') {
                // The digit after 'c' is the row, and *++p consumes it.
                const int row = *++p - '0';
                if (row == 0) {
                    dialog.eventHandle(table->item(0, 0));  // the title row takes no clicks
                } else {
                    clickRow(table, row);
                }
                EXPECT_EQ(dialog.selectedRow(), row);
            } else if (*p == 'n') {
                // An item not in the table sets the selected row to -1, and a delete then removes
                // nothing.
                dialog.eventHandle(&stray);
                EXPECT_EQ(dialog.selectedRow(), -1);
            } else if (*p == 'a') {
                const int selected = dialog.selectedRow();
                press(dialog, "pushButton_add");
                // Add selects the new last row in the view but leaves the selected row unchanged,
                // so "c1ad" still deletes row 1.
                EXPECT_TRUE(table->selectionModel()->isRowSelected(table->rowCount() - 1, QModelIndex()));
                EXPECT_EQ(dialog.selectedRow(), selected);
            } else {
                press(dialog, "pushButton_del");
            }
        }
        QStringList before;
        for (const char* name : c.before) before.append(name);
        EXPECT_EQ(rows(table), before);
        EXPECT_EQ(table->item(0, 0)->text(), QString::fromUtf8("进程名称"));
        // Blank rows are dropped from the written value, and the rows are rebuilt from it, as the
        // check below shows.
        dialog.flushContent();
        EXPECT_EQ(storedValue(), QVariant(QString::fromUtf8(c.stored)));
        EXPECT_EQ(rows(table), split(c.stored));
    }
}

// One settings file per test process: each row starts the program afresh.
struct StoredCase {
    const char* name;
    // line is written under [common] exactly as given, quotes included.
    const char* line;    // the line in [common] before the start
    const char* shown;   // rows at the first opening, "|" between rows
    const char* stored;  // after the first closing
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class prefcenterConflictStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(prefcenterConflictStored, RowsFromTheFileAndTheValueWrittenBack) {
    const StoredCase& c = GetParam();
    writeSettingsFile(QByteArray("[common]\n") + c.line + "\n");
    ConflictDialog dialog;
    // "Emptied" shows one blank row; the flush writes "" and leaves no rows, yet the next start
    // shows one blank row again.
    EXPECT_EQ(rows(dialog.table()), QString::fromUtf8(c.shown).split('|'));
    dialog.flushContent();
    EXPECT_EQ(storedValue(), QVariant(QString::fromUtf8(c.stored)));
    EXPECT_EQ(rows(dialog.table()), split(c.stored));
    // The next start reads what was written.
    ConflictDialog next;
    EXPECT_EQ(rows(next.table()), *c.stored ? split(c.stored) : QStringList{""});
}

INSTANTIATE_TEST_SUITE_P(
    Values, prefcenterConflictStored,
    ::testing::Values(StoredCase{"Emptied", "conflict_name=", "", ""},
                      StoredCase{"EmptyParts", "conflict_name=\"a;;b;\"", "a||b|", "a;b"},
                      StoredCase{"SpacesAndTwins", "conflict_name=\" a ; ;a;a\"", " a | |a|a", " a ; ;a;a"},
                      StoredCase{"UnquotedComma", "conflict_name=fcitx,ibus,x", "fcitx,ibus,x",
                                 "fcitx,ibus,x"},
                      StoredCase{"Unchanged", "conflict_name=\"p;q\"", "p|q", "p;q"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST(prefcenterConflict, ATypedSemicolonStaysOneRowUntilTheNextStart) {
    ConflictDialog dialog;
    // A semicolon typed into a row stays inside that row until the stored value is read again, and
    // then it splits into two rows.
    dialog.table()->item(2, 0)->setText("x;y");
    dialog.flushContent();
    EXPECT_EQ(storedValue(),
              QVariant(QString("sogou-qimpanel-watchdog;x;y;sogouImeService;sogouImeService-watchdog")));
    EXPECT_EQ(rows(dialog.table()).at(1), "x;y");
    ConflictDialog next;
    EXPECT_EQ(rows(next.table()), QStringList({"sogou-qimpanel-watchdog", "x", "y", "sogouImeService",
                                               "sogouImeService-watchdog"}));
}

TEST(prefcenterConflict, TheWindowButtonRunsTheDialogAndWritesAtEveryClosing) {
    MainWindow window;
    window.show();
    // The window owns one dialog that stays hidden until the button opens it.
    ConflictDialog& dialog = window.conflictDialog();
    EXPECT_FALSE(dialog.isVisible());
    QPushButton* button = window.findChild<QPushButton*>("pushButton_6");
    ASSERT_NE(button, nullptr);
    bool ran = false;
    // First opening: two rows added, one named, closed by the window's close.
    QTimer::singleShot(0, &dialog, [&] {
        ran = dialog.isVisible() && dialog.isModal();
        press(dialog, "pushButton_add");
        press(dialog, "pushButton_add");
        // Rows 1 to 4 hold the defaults, so row 5 is the first added row; row 6 stays blank and is
        // dropped on writing.
        dialog.table()->item(5, 0)->setText("fcitx-x");
        dialog.close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ran);
    // Closing the dialog writes the value.
    EXPECT_EQ(storedValue(), QVariant(QString(kDefault) + ";fcitx-x"));
    // Second opening: the rows kept from the first, no blank one; nothing changed, same value again.
    QStringList seen;
    QTimer::singleShot(0, &dialog, [&] {
        seen = rows(dialog.table());
        // Accepting the dialog writes as well; the rows it shows are the ones written at the last
        // closing.
        dialog.accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seen, split(kDefault) << "fcitx-x");
    EXPECT_EQ(storedValue(), QVariant(QString(kDefault) + ";fcitx-x"));
}
