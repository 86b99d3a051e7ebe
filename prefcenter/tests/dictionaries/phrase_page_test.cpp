// The custom phrases on the dictionary page: the table (cells, markers,
// colours, clicks, the order of the texts between editor, table, store and
// file), the editor's OK and cancel rules, and clearing the user dictionary.
// Every test process has its own home; modal dialogs are answered by timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QValidator>
#include <functional>
#include <memory>

#include "appbuttonlabel.h"
#include "appconfiguration.h"
#include "customtable.h"
#include "dictionarypage.h"
#include "file_size_limit.h"
#include "gui_test_support.h"
#include "kestime_test_paths.h"
#include "mainwindow.h"
#include "navigation.h"
#include "prefcenter_test_env.h"
#include "save_failure_notice.h"
#include "startup.h"
#include "suredialog.h"
#include "userdictdialog.h"

using prefcentertest::readBytes;
using prefcentertest::utf16File;

namespace {

// Joins a file name onto the .config/tavrin directory of the home that guitest::passwordHome
// returns. For example, "usercustom.bin" becomes that home's .config/tavrin/usercustom.bin, which
// is the phrase store these tests write, read back and delete.
QString tavrinPath(const char* name) {
    return QString::fromStdString(guitest::passwordHome()) + "/.config/tavrin/" + name;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // QFile::open does not create missing directories, so the parent path is made first; Truncate
    // then drops whatever an earlier test left in the file.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open ends this helper early through the fatal assertion, so nothing is written and
    // the caller's test is already marked failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QVariant cell(const CustomTable* table, int row, int column, int role) {
    // The role picks which side of the cell is read: DisplayRole for the text,
    // Foreground/Background for brushes, FontRole, or UserRole for the marker kept behind the
    // shown text.
    return table->model()->index(row, column).data(role);
}

QStringList rowTexts(const CustomTable* table, int row) {
    // Reads every column, including column 5, which holds a per-row key that stays with the row
    // rather than being renumbered when another row is removed.
    QStringList out;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        out << cell(table, row, c, Qt::DisplayRole).toString();
    return out;
}

QString colour(const CustomTable* table, int row, int column, int role) {
    const QBrush brush = qvariant_cast<QBrush>(cell(table, row, column, role));
    // A cell with no brush set reads as "none" rather than as black; otherwise the name is
    // uppercased, so a stored #eff2f7 compares equal to "#EFF2F7".
    return brush.style() == Qt::NoBrush ? QString("none") : brush.color().name().toUpper();
}

QString background(const CustomTable* table, int row, int column) {
    return colour(table, row, column, Qt::BackgroundRole);
}

template <typename T>
T* child(QWidget* parent, const char* name) {
    // Uses EXPECT rather than ASSERT because fatal assertions only work in void functions; a
    // missing child is reported by name and null is still returned.
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs action once the next modal dialog is up (inside its exec).
void whenModal(std::function<void(QWidget*)> action) {
    // A zero-delay timer fires only once an event loop runs, which for a modal dialog is the
    // nested loop inside its exec. Schedule this before the click that opens the dialog, not after
    // it.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        // The fatal assertion leaves only this lambda, so the dialog stays open and the test shows
        // the failure instead of acting on a null widget.
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

void type(QWidget* dialog, const char* field, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(field);
    // Clearing first makes typing replace the field's old text rather than append to it.
    edit->clear();
    // QTest types ASCII only; other text goes in as typed input would.
    bool ascii = true;
    // A single character at or above 0x80 sends the whole string through insert, so mixed text is
    // never split between the two paths.
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else {
        edit->insert(text);
    }
}

// Makes MainWindow's eventFilter callable from the tests, so a page switch can be driven by
// handing it an event directly.
class TestWindow : public MainWindow {
public:
    using MainWindow::eventFilter;
};

DictionaryPage* dictionaryPage(MainWindow& window) {
    // The pointer returned for the dictionary page index is cast to DictionaryPage unchecked;
    // page() must return that page for this index.
    return static_cast<DictionaryPage*>(window.page(prefcenter::DictionaryPage));
}

void enterPage(TestWindow& window, int page) {
    // A synthetic left press at (1,1) is handed to the window's filter as if it came from the
    // page's navigation label, which is found by the objectName that pageEntry gives. This
    // switches pages without a real click, and entering the dictionary page this way reloads its
    // phrase file.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    window.eventFilter(window.findChild<AppButtonLabel*>(prefcenter::pageEntry(page).label), &press);
}

class prefcenterPhraseTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is made before the old store is removed, so each table test starts with no
        // usercustom.bin while the directory writes need still exists.
        QDir().mkpath(QFileInfo(tavrinPath("usercustom.bin")).path());
        QFile::remove(tavrinPath("usercustom.bin"));
    }

    // A custom-phrase table as the page builds it.
    void build(CustomTable& table, int type = 0) {
        // Type 0 is the phrase table; type 1 loads cell dictionaries from AppConfiguration instead
        // of the phrase file.
        table.setTableType(type);
        // Column 3 is the edit column and column 4 the delete column. For type 1 the edit column
        // is -1, so a cell table only ever reports deletes.
        table.setClickedEvent(type == 0 ? 3 : -1, 4);
        // The titles become row 0 of the model itself, so every row count includes this title row
        // and data starts at row 1.
        table.addTableTitle({"t0", "t1", "t2", "t3", "t4", "t5"});
    }
};

}  // namespace

TEST_F(prefcenterPhraseTable, LoadedRowsShowMarkersAndKeys) {
    // Each line is abbreviation=position,phrase. For example, "ab=1,甲" shows as the cells ab, 甲,
    // 1, and the keys 1 and 2 follow file order.
    writeFile(tavrinPath("usercustom.bin"), utf16File(QString::fromUtf8("ab=1,甲\ncd=3,乙\n")));
    CustomTable table;
    build(table);
    // Two file entries plus the title row give three rows.
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(rowTexts(&table, 0), (QStringList{"t0", "t1", "t2", "t3", "t4", "t5"}));
    EXPECT_EQ(rowTexts(&table, 1), (QStringList{"ab", QString::fromUtf8("甲"), "1", QString::fromUtf8("编辑"),
                                                QString::fromUtf8("删除"), "1"}));
    EXPECT_EQ(rowTexts(&table, 2), (QStringList{"cd", QString::fromUtf8("乙"), "3", QString::fromUtf8("编辑"),
                                                QString::fromUtf8("删除"), "2"}));
    EXPECT_EQ(colour(&table, 1, 1, Qt::ForegroundRole), "#666666");
    EXPECT_EQ(colour(&table, 1, 3, Qt::ForegroundRole), "#1987F6");
    // Column 3 shows 编辑 but carries kEditMarker in UserRole, which is what tells a marker cell
    // apart from plain text.
    EXPECT_EQ(cell(&table, 1, 3, Qt::UserRole).toString(), CustomTable::kEditMarker);
    const QFont font = qvariant_cast<QFont>(cell(&table, 1, 1, Qt::FontRole));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.weight(), QFont::Normal);
    // Data cells are neither selectable nor enabled, so clicks are not turned into selections.
    EXPECT_FALSE(table.model()->flags(table.model()->index(1, 1)) &
                 (Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    EXPECT_EQ(colour(&table, 0, 0, Qt::ForegroundRole), "#000000");
    // Backgrounds alternate by row index: even rows, the title included, are #EFF2F7 and odd rows
    // #FFFFFF.
    EXPECT_EQ(background(&table, 0, 0), "#EFF2F7");
    EXPECT_EQ(background(&table, 1, 0), "#FFFFFF");
    EXPECT_EQ(background(&table, 2, 0), "#EFF2F7");
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(prefcenterPhraseTable, InsertUpdateRemoveReachTheStoreInTheirOrder) {
    CustomTable table;
    build(table);
    // Cells: abbreviation, phrase, position; the store gets them in that order.
    table.insertRowContent(
        {"nh", QString::fromUtf8("你好"), "2", CustomTable::kEditMarker, CustomTable::kDeleteMarker});
    table.insertRowContent({"a", "x", "1", CustomTable::kEditMarker, CustomTable::kDeleteMarker});
    table.insertRowContent({"b", "y", "3", CustomTable::kEditMarker, CustomTable::kDeleteMarker});
    EXPECT_EQ(table.cellText(1, 5), "1");
    EXPECT_EQ(table.cellText(3, 5), "3");
    EXPECT_EQ(readBytes(tavrinPath("usercustom.bin")),
              utf16File(QString::fromUtf8("nh=2,你好\na=1,x\nb=3,y\n")));

    // An update takes only the three editable texts; the markers and the row's key 1 stay as they
    // were.
    table.updateRowContent(1, {"ni", QString::fromUtf8("您好"), "12"});
    EXPECT_EQ(rowTexts(&table, 1), (QStringList{"ni", QString::fromUtf8("您好"), "12",
                                                QString::fromUtf8("编辑"), QString::fromUtf8("删除"), "1"}));
    QVector<QString> read;
    // getRowContent fills the vector with just the three editable cells, in display order.
    table.getRowContent(1, read);
    EXPECT_EQ(read, (QVector<QString>{"ni", QString::fromUtf8("您好"), "12"}));

    table.removeRowContent(2);
    // The rewritten file also carries the earlier update (ni=12,您好), which shows the update
    // reached the store too.
    EXPECT_EQ(readBytes(tavrinPath("usercustom.bin")), utf16File(QString::fromUtf8("ni=12,您好\nb=3,y\n")));
    ASSERT_EQ(table.rowCount(), 3);
    // The row for b moved from index 3 to 2 but keeps key 3, so the key is not a row number.
    EXPECT_EQ(table.cellText(2, 5), "3");
    for (int column : {0, 3, 4}) {
        // Striping is redone after the removal: b, now on even row 2, takes #EFF2F7 in data and
        // marker columns alike.
        EXPECT_EQ(background(&table, 0, column), "#EFF2F7");
        EXPECT_EQ(background(&table, 1, column), "#FFFFFF");
        EXPECT_EQ(background(&table, 2, column), "#EFF2F7");
    }
    // Six texts name an entry the store already holds: nothing is added.
    table.insertRowContent({"c", "z", "4", CustomTable::kEditMarker, CustomTable::kDeleteMarker, "7"});
    // The store still holds only ni and b, and the table its title row plus those two.
    EXPECT_EQ(table.getUserDict().size(), 2);
    EXPECT_EQ(table.rowCount(), 3);
}

TEST_F(prefcenterPhraseTable, ClicksOnMarkerColumnsOnly) {
    CustomTable phrases;
    build(phrases);
    for (int i = 0; i < 2; ++i)
        phrases.insertRowContent({"a", "x", "1", CustomTable::kEditMarker, CustomTable::kDeleteMarker});
    {
        // The seed lives in its own scope, so it is gone before the cell table is built from the
        // configuration. The single entry 9001 then yields the title row plus one row.
        AppConfiguration seed;
        QMap<QString, QVariant> entry{{"9001", "10,name"}};
        seed.setCellDicts(entry, true);
    }
    CustomTable cells;
    build(cells, 1);
    ASSERT_EQ(cells.rowCount(), 2);
    QSignalSpy phraseEdits(&phrases, &CustomTable::updateClicked);
    QSignalSpy phraseDeletes(&phrases, &CustomTable::deleteClicked);
    QSignalSpy cellEdits(&cells, &CustomTable::updateClicked);
    QSignalSpy cellDeletes(&cells, &CustomTable::deleteClicked);
    // Builds a model index to pass to eventHandle, the handler that decides which signal a click
    // on that cell emits.
    auto at = [](CustomTable& table, int row, int column) { return table.model()->index(row, column); };
    // Every column of the phrase title row and both cell rows is clicked. Only row 1, column 4 of
    // the cell table may emit, since the title row never does and the cell table has no edit
    // column.
    for (int column = 0; column < 6; ++column) {
        phrases.eventHandle(at(phrases, 0, column));
        cells.eventHandle(at(cells, 0, column));
        cells.eventHandle(at(cells, 1, column));
    }
    // Signals carry the row index: a delete on row 2 and an edit on row 1, while column 1 of row 1
    // emits nothing.
    phrases.eventHandle(at(phrases, 2, 4));
    phrases.eventHandle(at(phrases, 1, 3));
    phrases.eventHandle(at(phrases, 1, 1));
    ASSERT_EQ(phraseDeletes.size(), 1);
    EXPECT_EQ(phraseDeletes[0][0].toInt(), 2);
    ASSERT_EQ(phraseEdits.size(), 1);
    EXPECT_EQ(phraseEdits[0][0].toInt(), 1);
    EXPECT_EQ(cellEdits.size(), 0);
    ASSERT_EQ(cellDeletes.size(), 1);
    EXPECT_EQ(cellDeletes[0][0].toInt(), 1);
}

TEST(prefcenterPhraseEditor, Form) {
    UserDictDialog dialog;
    // Equal minimum and maximum sizes fix the dialog at 470×250.
    EXPECT_EQ(dialog.minimumSize(), QSize(470, 250));
    EXPECT_EQ(dialog.maximumSize(), QSize(470, 250));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(dialog.contentsMargins(), QMargins(0, 2, 0, 230));
    auto* abbreviation = child<QLineEdit>(&dialog, "lineEdit");
    auto* phrase = child<QLineEdit>(&dialog, "lineEdit_2");
    auto* position = child<QComboBox>(&dialog, "comboBox_hx");
    EXPECT_EQ(abbreviation->geometry(), QRect(130, 59, 280, 22));
    EXPECT_EQ(abbreviation->maxLength(), 16);
    EXPECT_EQ(phrase->maxLength(), 64);
    EXPECT_EQ(abbreviation->placeholderText(), QString::fromUtf8("小写英文字母,最多16个字符"));
    EXPECT_EQ(phrase->placeholderText(), QString::fromUtf8("最多64个字符"));
    ASSERT_EQ(position->count(), 9);
    EXPECT_EQ(position->itemText(0), "1");
    EXPECT_EQ(position->itemText(8), "9");
    EXPECT_EQ(position->currentText(), "1");
    // NoInsert keeps a typed position out of the list, so the combo keeps exactly nine items while
    // its edit text may differ.
    EXPECT_EQ(position->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(child<QPushButton>(&dialog, "pushButton_2")->geometry(), QRect(160, 210, 64, 24));
    EXPECT_EQ(child<QPushButton>(&dialog, "pushButton_3")->geometry(), QRect(250, 210, 64, 24));
    EXPECT_EQ(child<QLabel>(&dialog, "label_8")->text(),
              QString::fromUtf8("<font color = #FF0000 >*</font><font color = #999999> 取值范围1-99</font>"));
    // Both warning labels start hidden; only a press of 确定 can reveal them.
    EXPECT_TRUE(child<QLabel>(&dialog, "label_5")->isHidden());
    EXPECT_TRUE(child<QLabel>(&dialog, "label_6")->isHidden());
    // The validators as typed.
    dialog.show();
    // The abbreviation validator accepts lowercase letters only: from "Ni3hao", N and 3 are
    // refused, leaving "ihao".
    QTest::keyClicks(abbreviation, "Ni3hao");
    EXPECT_EQ(abbreviation->text(), "ihao");
    // Typing 0 after the default "1" gives 10. A second 0 would make 100, which lies outside 1-99,
    // so the text stays "10".
    QTest::keyClicks(position->lineEdit(), "0");
    EXPECT_EQ(position->currentText(), "10");
    QTest::keyClicks(position->lineEdit(), "0");
    EXPECT_EQ(position->currentText(), "10");
}

// One row of the 确定 table: the texts entered, which warnings should then show, and whether the add
// is reported.
struct OkCase {
    const char* name;
    const char* abbreviation;
    const char* phrase;
    bool abbreviationWarning;
    const char* phraseWarning;  // "" hidden
    bool emitted;
};

// Lets gtest print a failing case by its name instead of raw struct bytes.
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseEditorOk : public ::testing::TestWithParam<OkCase> {};

TEST_P(prefcenterPhraseEditorOk, WarningsAndSignal) {
    const OkCase& c = GetParam();
    UserDictDialog dialog;
    dialog.show();
    QSignalSpy added(&dialog, &UserDictDialog::newUserDict);
    QSignalSpy updated(&dialog, &UserDictDialog::updateUserDict);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // setText bypasses the typing path, so these cases reach 确定 with exactly the given texts.
    dialog.findChild<QLineEdit*>("lineEdit")->setText(QString::fromUtf8(c.abbreviation));
    dialog.findChild<QLineEdit*>("lineEdit_2")->setText(QString::fromUtf8(c.phrase));
    // Position "2" is set as edit text, and the emitted signal must carry it unchanged.
    dialog.findChild<QComboBox*>("comboBox_hx")->setEditText("2");
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    // label_5 shows only for an empty abbreviation; label_6 carries its own text per phrase fault.
    // Both show when both fields are empty.
    EXPECT_EQ(!dialog.findChild<QLabel*>("label_5")->isHidden(), c.abbreviationWarning);
    auto* phraseWarning = dialog.findChild<QLabel*>("label_6");
    EXPECT_EQ(phraseWarning->isHidden() ? QString() : phraseWarning->text(),
              QString::fromUtf8(c.phraseWarning));
    EXPECT_EQ(updated.size(), 0);
    // Fatal here because the branch below indexes added[0].
    ASSERT_EQ(added.size(), c.emitted ? 1 : 0);
    EXPECT_EQ(accepted.size(), c.emitted ? 1 : 0);
    if (c.emitted) {
        // (abbreviation, position, phrase), then the fields are cleared.
        EXPECT_EQ(added[0][0].toString(), QString::fromUtf8(c.abbreviation));
        EXPECT_EQ(added[0][1].toString(), "2");
        EXPECT_EQ(added[0][2].toString(), QString::fromUtf8(c.phrase));
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("lineEdit")->text().isEmpty());
        // After a successful add the position falls back to the first item, "1".
        EXPECT_EQ(dialog.findChild<QComboBox*>("comboBox_hx")->currentText(), "1");
    }
}

const OkCase kOkCases[] = {
    {"BothEmpty", "", "", true, "不能为空", false},
    {"PhraseEmpty", "nh", "", false, "不能为空", false},
    {"AbbreviationEmpty", "", "你好", true, "", false},
    {"Comma", "nh", "你,好", false, "不能含,或=", false},
    {"Equals", "nh", "你=好", false, "不能含,或=", false},
    {"Good", "nh", "你好", false, "", true},
};

// The generator names each instance after its case, such as
// Cases/prefcenterPhraseEditorOk.WarningsAndSignal/Comma.
INSTANTIATE_TEST_SUITE_P(Cases, prefcenterPhraseEditorOk, ::testing::ValuesIn(kOkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(prefcenterPhraseEditor, EditingModeAndCancel) {
    UserDictDialog dialog;
    QSignalSpy added(&dialog, &UserDictDialog::newUserDict);
    QSignalSpy updated(&dialog, &UserDictDialog::updateUserDict);
    // setValue fills the fields and switches the dialog into editing mode, in which 确定 emits
    // updateUserDict instead of newUserDict. Position "12" is outside the nine items yet is shown
    // as edit text.
    dialog.setValue("nh", QString::fromUtf8("你好"), "12");
    EXPECT_EQ(dialog.editing(), 1);
    EXPECT_EQ(dialog.findChild<QComboBox*>("comboBox_hx")->currentText(), "12");
    // Cancel ends editing: the next add opens empty and adds.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    EXPECT_EQ(dialog.editing(), 0);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("lineEdit_2")->text().isEmpty());
    dialog.findChild<QLineEdit*>("lineEdit")->setText("ab");
    dialog.findChild<QLineEdit*>("lineEdit_2")->setText("x");
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(updated.size(), 0);
    // Back in editing mode, 确定 now reports an update with the same argument order as an add, so
    // index 2 is the phrase.
    dialog.setValue("ab", "x", "1");
    dialog.findChild<QLineEdit*>("lineEdit_2")->setText("y");
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated[0][2].toString(), "y");
    EXPECT_EQ(added.size(), 1);
}

TEST(prefcenterPhrasePage, AddEditDeleteThroughTheEditor) {
    QFile::remove(tavrinPath("usercustom.bin"));
    TestWindow window;
    window.show();
    DictionaryPage* page = dictionaryPage(window);
    CustomTable* table = page->phraseTable();
    // The title row uses the page's headers, and column 5, width 0, is kept out of view.
    EXPECT_EQ(table->geometry(), QRect(30, 185, 421, 150));
    EXPECT_EQ(rowTexts(table, 0),
              (QStringList{QString::fromUtf8("缩写"), QString::fromUtf8("自定义短语"),
                           QString::fromUtf8("排列位置"), QString::fromUtf8("操作"), "", "0"}));
    EXPECT_EQ(table->columnWidth(1), 135);
    EXPECT_EQ(table->columnWidth(5), 0);
    EXPECT_EQ(page->cellTable()->geometry(), QRect(30, 420, 421, 200));

    // Queued before the click on pushButton_5, which opens the editor through exec.
    // setCurrentIndex(1) picks position "2".
    whenModal([](QWidget* editor) {
        type(editor, "lineEdit", "nh");
        type(editor, "lineEdit_2", QString::fromUtf8("你好"));
        editor->findChild<QComboBox*>("comboBox_hx")->setCurrentIndex(1);
        QTest::mouseClick(editor->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    });
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_5"), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 2);
    // The new phrase becomes row 1 with key 1, and the store holds exactly its one line.
    EXPECT_EQ(rowTexts(table, 1), (QStringList{"nh", QString::fromUtf8("你好"), "2",
                                               QString::fromUtf8("编辑"), QString::fromUtf8("删除"), "1"}));
    EXPECT_EQ(readBytes(tavrinPath("usercustom.bin")), utf16File(QString::fromUtf8("nh=2,你好\n")));

    QStringList shown;
    // Records what the editor shows on opening, then changes only the phrase and confirms.
    whenModal([&shown](QWidget* editor) {
        shown << editor->findChild<QLineEdit*>("lineEdit")->text()
              << editor->findChild<QLineEdit*>("lineEdit_2")->text()
              << editor->findChild<QComboBox*>("comboBox_hx")->currentText();
        type(editor, "lineEdit_2", QString::fromUtf8("您好"));
        QTest::mouseClick(editor->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    });
    // A real click on the edit cell of row 1 goes through the viewport, so it exercises the page's
    // route from click to prefilled editor.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(1, 3)).center());
    EXPECT_EQ(shown, (QStringList{"nh", QString::fromUtf8("你好"), "2"}));
    EXPECT_EQ(rowTexts(table, 1), (QStringList{"nh", QString::fromUtf8("您好"), "2",
                                               QString::fromUtf8("编辑"), QString::fromUtf8("删除"), "1"}));
    // The row keeps its abbreviation, position and key; only the phrase changes, in the table and
    // in the store alike.
    EXPECT_EQ(readBytes(tavrinPath("usercustom.bin")), utf16File(QString::fromUtf8("nh=2,您好\n")));

    // No modal handler is queued: deleting a phrase removes it at once.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(1, 4)).center());
    EXPECT_EQ(table->rowCount(), 1);
    // With no entries left, the store is just the two bytes FF FE.
    EXPECT_EQ(readBytes(tavrinPath("usercustom.bin")), QByteArray("\xFF\xFE", 2));
}

// Enter in each field confirms as 确定 does: the phrase is reported and the
// editor closes; with a field empty the warning shows and it stays open.
struct EnterCase {
    const char* name;
    const char* field;  // where the focus is
    const char* abbreviation;
    bool reported;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class prefcenterPhraseEditorEnter : public ::testing::TestWithParam<EnterCase> {};

TEST_P(prefcenterPhraseEditorEnter, ConfirmsAsOk) {
    const EnterCase& c = GetParam();
    // A fresh dialog for each key, so the signal counts and warnings of Return and Enter are
    // checked apart.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        UserDictDialog dialog;
        QSignalSpy added(&dialog, &UserDictDialog::newUserDict);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        whenModal([&c, key](QWidget* editor) {
            type(editor, "lineEdit", QString::fromUtf8(c.abbreviation));
            type(editor, "lineEdit_2", QString::fromUtf8("你好"));
            QWidget* field = editor->findChild<QWidget*>(c.field);
            field->setFocus();
            // The key goes to the focused widget; in every case with an abbreviation, Enter
            // confirms from whichever field holds focus.
            QTest::keyClick(field, key);
            // When Enter did not close the dialog, rejecting it lets exec return so the test
            // cannot hang.
            if (editor->isVisible()) static_cast<QDialog*>(editor)->reject();
        });
        dialog.exec();
        ASSERT_EQ(added.size(), c.reported ? 1 : 0) << key;
        EXPECT_EQ(accepted.size(), c.reported ? 1 : 0) << key;
        if (c.reported) EXPECT_EQ(added[0][2].toString(), QString::fromUtf8("你好"));
        // The abbreviation warning shows exactly when nothing was reported.
        EXPECT_EQ(dialog.findChild<QLabel*>("label_5")->isHidden(), c.reported);
    }
}

const EnterCase kEnterCases[] = {
    {"Abbreviation", "lineEdit", "nh", true},       {"Position", "comboBox_hx", "nh", true},
    {"Phrase", "lineEdit_2", "nh", true},           {"OkButton", "pushButton_2", "nh", true},
    {"AbbreviationEmpty", "lineEdit_2", "", false},
};

INSTANTIATE_TEST_SUITE_P(Fields, prefcenterPhraseEditorEnter, ::testing::ValuesIn(kEnterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A phrase the page cannot save (a full disk) leaves the editor open with
// what was typed; once there is room, 确定 saves it and closes the editor.
TEST(prefcenterPhrasePage, FailedAddKeepsTheEditorAndItsText) {
    QFile::remove(tavrinPath("usercustom.bin"));
    TestWindow window;
    window.show();
    DictionaryPage* page = dictionaryPage(window);
    // The editor the page reuses; the assertion below checks that the dialog opened is this very
    // object.
    UserDictDialog* editor = page->editor();
    savefailuretest::Notice notice;
    QStringList kept;
    bool stillOpen = false;
    whenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, editor);
        type(editor, "lineEdit", "nh");
        type(editor, "lineEdit_2", QString::fromUtf8("你好"));
        editor->findChild<QComboBox*>("comboBox_hx")->setEditText("3");
        {
            // While full is alive the save fails. answerSaveFailure runs the click and records in
            // notice whether the failure notice appeared.
            testsupport::FileSizeLimit full;
            notice = savefailuretest::answerSaveFailure(
                [&] { QTest::mouseClick(editor->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton); });
        }
        // Read after the limit's scope ends, but still inside the editor's exec: the failed add
        // must leave the editor open with all three texts intact.
        stillOpen = editor->isVisible();
        kept << editor->findChild<QLineEdit*>("lineEdit")->text()
             << editor->findChild<QLineEdit*>("lineEdit_2")->text()
             << editor->findChild<QComboBox*>("comboBox_hx")->currentText();
        // The limit is gone, so this second 确定 saves and closes the editor, which lets the page's
        // exec return.
        QTest::mouseClick(editor->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    });
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_5"), Qt::LeftButton);
    EXPECT_TRUE(notice.shown);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, (QStringList{"nh", QString::fromUtf8("你好"), "3"}));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(readBytes(tavrinPath("usercustom.bin")), utf16File(QString::fromUtf8("nh=3,你好\n")));
    // Only the saved phrase is added: the title row plus one, not one row per attempt.
    ASSERT_EQ(page->phraseTable()->rowCount(), 2);
}

// 30,000 phrases: the table's scroll bar keeps a handle a pointer can hold,
// in the page's scroll bar look.
TEST(prefcenterPhrasePage, ScrollHandleOfALongListCanBeHeld) {
    QString text;
    // Lines ab=1,0 through ab=1,29999.
    for (int i = 0; i < 30000; ++i) text += QString("ab=1,%1\n").arg(i);
    writeFile(tavrinPath("usercustom.bin"), utf16File(text));
    TestWindow window;
    window.show();
    // Entering the page reloads the file, giving the title row plus 30,000 rows.
    enterPage(window, prefcenter::DictionaryPage);
    CustomTable* table = dictionaryPage(window)->phraseTable();
    ASSERT_EQ(table->rowCount(), 30001);
    // Lets the layout settle so the scroll bar's visibility and geometry are final.
    QCoreApplication::processEvents();
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // QScrollBar's own initStyleOption is protected, so the option is filled by hand with the
    // bar's current state to ask the style where the handle lies.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // The track height is printed on failure to show how far the handle shrank.
    EXPECT_GE(handle.height(), 30) << "track " << bar->height();
    // Still the page's look: its colour, not the style's own.
    const QImage picture = bar->grab().toImage();
    // Grabbing renders through the page's style sheet, so the pixel at the handle's centre must be
    // its colour.
    EXPECT_EQ(picture.pixelColor(handle.center()).name(), "#d2d5d8");
    // Removed so no other test in this process loads the 30,000 entries.
    QFile::remove(tavrinPath("usercustom.bin"));
}

TEST(prefcenterPhrasePage, EnteringThePageShowsAReplacedFile) {
    QFile::remove(tavrinPath("usercustom.bin"));
    TestWindow window;
    window.show();
    CustomTable* table = dictionaryPage(window)->phraseTable();
    // With no file there is only the title row.
    EXPECT_EQ(table->rowCount(), 1);
    writeFile(tavrinPath("usercustom.bin"), utf16File("ab=1,x\n"));
    // Entering the page rereads the file written after the window was built.
    enterPage(window, prefcenter::DictionaryPage);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->cellText(1, 1), "x");
}

struct ClearCase {
    const char* name;
    const char* button;
    bool deleted;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class prefcenterClearUserDict : public ::testing::TestWithParam<ClearCase> {};

TEST_P(prefcenterClearUserDict, ConfirmDeletesCancelKeeps) {
    const ClearCase& c = GetParam();
    const QString path = tavrinPath("userdict.bin");
    writeFile(path, "learned words");
    TestWindow window;
    window.show();
    DictionaryPage* page = dictionaryPage(window);
    // The page clears the file at this path, in the same test home.
    EXPECT_EQ(page->userDictPath(), path);
    // On the page, pushButton_2 is the clear button; the dialog's pushButton_2 is its own 确定.
    auto* clear = page->findChild<QPushButton*>("pushButton_2");
    QStringList texts;
    // Copied out so the queued lambda captures the button name, not the parameter reference.
    const char* button = c.button;
    whenModal([&texts, button](QWidget* dialog) {
        EXPECT_NE(qobject_cast<SureDialog*>(dialog), nullptr);
        texts << dialog->findChild<QLabel*>("label")->text() << dialog->findChild<QLabel*>("label_3")->text()
              << dialog->findChild<QPushButton*>("pushButton_2")->text();
        // pushButton_2 confirms and pushButton_3 cancels.
        dialog->findChild<QPushButton*>(button)->click();
    });
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("清空词库"),
                                  QString::fromUtf8("<font color = #333333>清空用户词库将不可恢复</font><br>"
                                                    "<font color = #999999>确认清除吗?</font>"),
                                  QString::fromUtf8("确定")}));
    // Only a confirm deletes the learned-word file.
    EXPECT_EQ(QFile::exists(path), !c.deleted);
    // A confirm greys the button; a cancel leaves it usable.
    EXPECT_EQ(clear->isEnabled(), !c.deleted);
    // Another page makes it usable again.
    enterPage(window, prefcenter::ShortcutPage);
    EXPECT_TRUE(clear->isEnabled());
}

const ClearCase kClearCases[] = {
    {"Confirm", "pushButton_2", true},
    {"Cancel", "pushButton_3", false},
};

INSTANTIATE_TEST_SUITE_P(Answers, prefcenterClearUserDict, ::testing::ValuesIn(kClearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(prefcenterClearUserDictMissing, NoFileStillGreysTheButton) {
    // The file is absent before the window opens.
    QFile::remove(tavrinPath("userdict.bin"));
    TestWindow window;
    window.show();
    auto* clear = dictionaryPage(window)->findChild<QPushButton*>("pushButton_2");
    // Confirming with nothing to delete still disables the clear button.
    whenModal([](QWidget* dialog) { dialog->findChild<QPushButton*>("pushButton_2")->click(); });
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(clear->isEnabled());
}

// ---- what the end-to-end test clicks ----

TEST(prefcenterPhraseScreens, SaveTheEditorAndItsClickTargets) {
    // Opened as the program opens it: frameless, so window points are the real window's.
    std::unique_ptr<MainWindow> shown(openMainWindow({"prefcenter"}));
    MainWindow& window = *shown;
    // Navigates through the search entry of the dictionary page, as a user's search would.
    window.searchItemClicked(
        QString::fromUtf8(prefcenter::pageEntry(prefcenter::DictionaryPage).searchTitle));
    QCoreApplication::processEvents();
    // Click targets and the screenshot go under the build directory for the end-to-end run.
    const QString dir = QString(KESTIME_BINARY_DIR) + "/prefcenter/screenshots";
    QDir().mkpath(dir);
    QFile targets(dir + "/phrase-click-targets.txt");
    ASSERT_TRUE(targets.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&targets);
    // "添加自定义短语" in window coordinates; the editor's controls in its own.
    auto* add = window.findChild<QPushButton*>("pushButton_5");
    ASSERT_TRUE(add->isVisible());
    // Window coordinates, which for a frameless window are the real window's own.
    const QPoint centre = add->mapTo(&window, add->rect().center());
    out << "pushButton_5 " << centre.x() << " " << centre.y() << "\n";
    // "删除" of the first phrase, with the page scrolled to its top.
    DictionaryPage* page = dictionaryPage(window);
    // Adds one phrase so that row 1 exists and its delete cell can be measured.
    page->addUserDict("ab", "1", "x");
    CustomTable* table = page->phraseTable();
    const QPoint del =
        table->viewport()->mapTo(&window, table->visualRect(table->model()->index(1, 4)).center());
    // The point must map back to the same cell, so nothing covers it and the view is not scrolled
    // away.
    EXPECT_EQ(table->indexAt(table->viewport()->mapFrom(&window, del)), table->model()->index(1, 4));
    out << "phraseDelete " << del.x() << " " << del.y() << "\n";
    // Passes row 1, the row just added, to the page's delete handler.
    page->notify_delete_table(1);
    UserDictDialog* editor = page->editor();
    // Shown without exec so its controls can be measured; each point is in the editor's own
    // coordinates.
    editor->show();
    for (const char* name : {"lineEdit", "comboBox_hx", "lineEdit_2", "pushButton_2"}) {
        QWidget* w = editor->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        const QPoint c = w->mapTo(editor, w->rect().center());
        out << name << " " << c.x() << " " << c.y() << "\n";
    }
    // Saves the editor as phrase-editor.png and fails the test if the image cannot be written.
    EXPECT_TRUE(editor->grab().save(dir + "/phrase-editor.png"));
    editor->hide();
}
