/*
 * Builds the fixed-size phrase editor with absolute geometry. On OK or Enter it runs
 * checkPhraseInput and shows the warnings that come back. If the check accepts, it emits
 * updateUserDict in the editing mode set by setValue, or newUserDict otherwise. A receiver that
 * calls keepOpen during that emit leaves the dialog open. Otherwise clear resets the fields and
 * accept closes the dialog, while cancel clears and rejects. Slots are bound by object name, so
 * the buttons' names must stay as they are.
 */
#include "userdictdialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>

#include "phraserules.h"
#include "windowtitle.h"

namespace {

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// Each warning sits at x 130 just under its field: y 80 under the abbreviation at 59, and y 180
// under the phrase at 158. Both start with the empty text; the phrase warning's text is replaced
// on each check.
QLabel* addWarning(QWidget* parent, const char* name, int y) {
    QLabel* label =
        addLabel(parent, name, QString::fromUtf8(prefcenter::kEmptyWarning), QRect(130, y, 68, 23));
    label->setStyleSheet("QLabel{color:#FF0000;font:8pt;}");
    return label;
}

// Fields share the combo box's x and width, so the three controls line up. maxLength cuts typing
// off at the limits from phraserules.h.
QLineEdit* addField(QWidget* parent, const char* name, int y, int maxLength, const char* placeholder) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(130, y, 280, 22);
    field->setMaxLength(maxLength);
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

}  // namespace

UserDictDialog::UserDictDialog(QWidget* parent) : Dtk::Widget::DDialog(parent) {
    setObjectName("UserDictDialog");
    resize(470, 250);
    setMinimumSize(470, 250);
    setMaximumSize(470, 250);
    setStyleSheet(
        "QDialog{border-width: 2px;border-style:solid;border-color: #999999;background-color:#FFFFFF;}");

    QLabel* title = addLabel(this, "label", tr("自定义短语设置"), QRect(20, 10, 111, 23));
    title->setStyleSheet("QLabel{font: bold 10pt;color:#333333;}");
    addLabel(this, "label_2", tr("自定义缩写:"), QRect(25, 58, 101, 20))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel(this, "label_3", tr("候选框中的位置:"), QRect(0, 108, 126, 20))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel(this, "label_4", tr("短语:"), QRect(70, 158, 56, 20))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_abbreviation =
        addField(this, "lineEdit", 59, prefcenter::kAbbreviationMaxLength, "小写英文字母,最多16个字符");
    m_position = new QComboBox(this);
    m_position->setObjectName("comboBox_hx");
    m_position->setGeometry(130, 108, 280, 22);
    m_position->setEditable(true);
    // The list offers 1 to 9, but the box is editable, so any value the validator lets through (up
    // to 99) can be typed. NoInsert keeps typed values out of the list.
    for (int i = 1; i <= 9; ++i) m_position->addItem(QString::number(i));
    m_position->setMaxCount(32);
    m_position->setMaxVisibleItems(32);
    m_position->setInsertPolicy(QComboBox::NoInsert);
    m_position->setCurrentIndex(0);
    m_phrase = addField(this, "lineEdit_2", 158, prefcenter::kPhraseMaxLength, "最多64个字符");

    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName("pushButton_3");
    cancel->setGeometry(250, 210, 64, 24);
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setStyleSheet(
        "QPushButton{background-color:#FFFFFF;border:1px solid #999999;border-radius:10px;color:#333333;}\n"
        "QPushButton:pressed{color:#1987F6;}");
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName("pushButton_2");
    ok->setGeometry(160, 210, 64, 24);
    ok->setStyleSheet("QPushButton{background-color:#1987F6;color:#FFFFFF;border:none;border-radius:10px;}");

    m_abbreviationWarning = addWarning(this, "label_5", 80);
    m_phraseWarning = addWarning(this, "label_6", 180);
    addLabel(this, "label_7", QString(), QRect(0, 0, 470, 2))
        ->setStyleSheet("background-color: rgb(25, 135, 246);");
    QLabel* hint = addLabel(this, "label_8", QString(), QRect(130, 130, 150, 23));

    m_abbreviationWarning->hide();
    m_phraseWarning->hide();
    clearWindowTitle(this);
    setContentsMargins(0, 2, 0, height() - 20);
    m_editing = 0;
    // The validators reject characters outside the patterns as they are typed. An empty text still
    // passes them, which is why checkPhraseInput tests for empty.
    m_abbreviation->setValidator(
        new QRegExpValidator(QRegExp(prefcenter::kAbbreviationPattern, Qt::CaseSensitive), m_abbreviation));
    // The position is not checked on OK, so whatever edit text the box holds, even an empty one,
    // is emitted as it stands.
    m_position->setValidator(new QRegExpValidator(QRegExp(prefcenter::kPositionPattern), m_position));
    hint->setText(QString("<font color = #FF0000 >%1</font>").arg("*") +
                  QString("<font color = #999999>%1</font>").arg(tr(" 取值范围1-99")));
    // This binds the two released slots to the buttons named pushButton_2 (OK) and pushButton_3
    // (cancel). Renaming either object unlinks its slot.
    QMetaObject::connectSlotsByName(this);
}

UserDictDialog::~UserDictDialog() = default;

// setCurrentIndex(0) alone changes nothing when the index is already 0. After the user types "15"
// (NoInsert keeps the index at 0), only setEditText brings back "1".
void UserDictDialog::clear() {
    m_abbreviation->clear();
    m_phrase->clear();
    m_position->setCurrentIndex(0);
    m_position->setEditText(m_position->itemText(0));
    m_editing = 0;
    m_abbreviationWarning->hide();
    m_phraseWarning->hide();
}

// The index and the warnings are left as they are. Calling clear first starts the edit with no
// warnings left over from a previous use.
void UserDictDialog::setValue(QString abbreviation, QString phrase, QString position) {
    m_abbreviation->setText(abbreviation);
    m_phrase->setText(phrase);
    m_position->setEditText(position);
    m_editing = 1;
}

void UserDictDialog::on_pushButton_2_released() {
    const QString abbreviation = m_abbreviation->text();
    const QString phrase = m_phrase->text();
    const prefcenter::PhraseCheck check = prefcenter::checkPhraseInput(abbreviation, phrase);
    // The abbreviation warning always shows the empty text, so only its visibility changes. The
    // phrase warning can show either message.
    m_abbreviationWarning->setVisible(!check.abbreviationWarning.isEmpty());
    if (!check.phraseWarning.isEmpty()) {
        m_phraseWarning->setText(check.phraseWarning);
        m_phraseWarning->show();
    } else {
        m_phraseWarning->hide();
    }
    if (!check.accept) {
        return;
    }
    const QString position = m_position->currentText();
    // The flag is reset before the emit. Only a keepOpen call made by a directly connected
    // receiver during this emit keeps the dialog open.
    m_keepOpen = false;
    if (m_editing == 1) {
        // Signals carry (abbreviation, position, phrase), which is not the order setValue takes.
        emit updateUserDict(abbreviation, position, phrase);
    } else {
        emit newUserDict(abbreviation, position, phrase);
    }
    // Not saved: the page has said why; the typed phrase is not lost.
    if (m_keepOpen) {
        return;
    }
    clear();
    accept();
}

void UserDictDialog::keyPressEvent(QKeyEvent* event) {
    // Both Return and keypad Enter confirm, and accepting the event keeps DDialog from handling
    // the key too. Every other key, Esc included, goes to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        on_pushButton_2_released();
        return;
    }
    Dtk::Widget::DDialog::keyPressEvent(event);
}

// Clearing here means the next opening starts in adding mode.
void UserDictDialog::on_pushButton_3_released() {
    clear();
    reject();
}
