/*
 * Builds and runs the pen settings dialog: colour swatches, a stroke width list, and a pen-lift
 * switch with a delay of one to six seconds. setupUi places each widget at fixed coordinates and
 * connects the on_ slots by object name. The constructor fills the swatches and the width list
 * from the inkpad tables and loads the current settings from PenStyle. OK saves all four settings
 * in one call, reloads the controls if the save fails, and shows the failure recorded from
 * AppConfiguration's saveFailed signal. Cancel rejects, and the reset button only changes the
 * controls.
 */
#include "pendialog.h"

#include <QMetaObject>

#include "handwritinglogic.h"
#include "pendialog_ui.h"
#include "penstyle.h"
#include "savefailurenotice.h"
#include "windowtitle.h"

namespace {
const char kLabelStyle[] = "font:  10pt 'Noto Sans CJK TC';color:#333333;";
// The delay and its caption grey out with the pen-lift switch: the text colour
// the style sets would otherwise keep them looking enabled.
const char kDelayLabelStyle[] =
    "QLabel{font:  10pt 'Noto Sans CJK TC';color:#333333;}QLabel:disabled{color:#999999;}";
const char kDelayBoxStyle[] =
    "QComboBox{font:  10pt 'Noto Sans CJK TC';color:#333333;}QComboBox:disabled{color:#999999;}";
const char kHeadStyle[] = "QLabel{font: 10pt 'Noto Sans CJK TC Bold';color:#333333;}";
// The selected swatch gets a 1px blue frame and the others have none; loadControls and
// inputStyleChanged switch between these two sheets.
const char kSwatchPlain[] = "QPushButton{ border:none; }";
const char kSwatchSelected[] =
    "QPushButton{ border-width:1px;  border-color:rgb(25, 135, 246); border-style:solid; }";
const char kWhiteButton[] =
    "QPushButton{background-color:#FFFFFF; border-width:1px;  border-radius:5px; font: 9pt; border-color: "
    "rgb(144, "
    "144, 144);border-style:solid;color:rgb(51, 51, 51);}\n"
    "QPushButton:pressed{background-color:#FFFFFF; border-width:1px;  border-radius:5px; font: 9pt; "
    "border-color: "
    "rgb(144, 144, 144);border-style:solid;color:#1987F6;}";
const char kBlueButton[] =
    "QPushButton{background-color:rgb(25, 135, 246); border-width:1px;  border-radius:5px; font: 9pt; "
    "border-color: "
    "rgb(0, 123, 247);border-style:solid;color:rgb(255, 255, 255);}";

// Creates a child of the dialog at absolute geometry with no layout, so moving a widget means
// editing its numbers; a null style leaves the widget's sheet untouched.
template <typename W>
W* place(QDialog* d, const char* name, int x, int y, int w, int h, const char* style = nullptr) {
    W* widget = new W(d);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    if (style) widget->setStyleSheet(QString::fromUtf8(style));
    return widget;
}
}  // namespace

ColorButton* Ui_Dialog::colorButton(int id) const {
    ColorButton* const buttons[] = {pushButton_4, pushButton_5, pushButton_6, pushButton_7,
                                    pushButton_8, pushButton_9, pushButton_10};
    // Ids start at 1 to match the button-group ids, so id 1 is pushButton_4; any id outside
    // 1..kColorCount gives null.
    return id >= 1 && id <= inkpad::kColorCount ? buttons[id - 1] : nullptr;
}

void Ui_Dialog::setupUi(QDialog* d) {
    using Dtk::Widget::DLabel;
    using Dtk::Widget::DPushButton;
    d->setObjectName(QStringLiteral("Dialog"));
    d->resize(470, 300);
    d->setMinimumSize(470, 300);
    label_top = place<DLabel>(d, "label_top", 0, 0, 470, 2, "background-color: rgb(25, 135, 246);");
    label =
        place<DLabel>(d, "label", 10, 10, 121, 21, "QLabel{font: 10pt 'Noto Sans CJK TC ';color:#333333;}");
    label->setText(QStringLiteral("手写输入设置"));
    label_2 = place<DLabel>(d, "label_2", 20, 53, 121, 21, kHeadStyle);
    label_2->setText(QStringLiteral("笔画外观"));
    label_3 = place<DLabel>(d, "label_3", 30, 88, 58, 16, kLabelStyle);
    label_3->setText(QStringLiteral("笔画颜色"));
    ColorButton** swatches[] = {&pushButton_4, &pushButton_5, &pushButton_6, &pushButton_7,
                                &pushButton_8, &pushButton_9, &pushButton_10};
    for (int i = 0; i < inkpad::kColorCount; ++i) {
        // Swatch i is named pushButton_(i+4) and sits at x 100 + 40i, so the third swatch is
        // pushButton_6 at x 180.
        const QByteArray name = "pushButton_" + QByteArray::number(i + 4);
        *swatches[i] = place<ColorButton>(d, name.constData(), 100 + 40 * i, 88, 30, 22, kSwatchPlain);
    }
    // 18 high: the font's glyphs reach below 16 pixels.
    label_4 = place<DLabel>(d, "label_4", 30, 123, 58, 18, kLabelStyle);
    label_4->setText(QStringLiteral("笔画宽度"));
    comboBox = place<QComboBox>(d, "comboBox", 100, 120, 111, 25, kLabelStyle);
    label_5 = place<DLabel>(d, "label_5", 20, 162, 121, 21, kHeadStyle);
    label_5->setText(QStringLiteral("抬笔上屏"));
    checkBox = place<QCheckBox>(d, "checkBox", 30, 192, 80, 24);
    checkBox->setText(QStringLiteral("开启"));
    label_6 = place<DLabel>(d, "label_6", 120, 194, 41, 16, kDelayLabelStyle);
    label_6->setText(QStringLiteral("延时"));
    comboBox_2 = place<QComboBox>(d, "comboBox_2", 160, 190, 91, 25, kDelayBoxStyle);
    // Item k holds k+1 seconds, so loadControls selects index delay - 1 and the save adds 1 back.
    for (int s = 1; s <= 6; ++s) comboBox_2->addItem(QStringLiteral("%1秒").arg(s));
    label_bottom =
        place<DLabel>(d, "label_bottom", 2, 250, 466, 49, "QLabel{background-color: rgb(239, 242, 247);}");
    pushButton = place<DPushButton>(d, "pushButton", 30, 260, 100, 25, kWhiteButton);
    pushButton->setText(QStringLiteral("恢复默认"));
    pushButton_2 = place<DPushButton>(d, "pushButton_2", 290, 260, 70, 25, kBlueButton);
    pushButton_2->setText(QStringLiteral("确定"));
    pushButton_3 = place<DPushButton>(d, "pushButton_3", 380, 260, 70, 25, kWhiteButton);
    pushButton_3->setText(QStringLiteral("取消"));
    for (QWidget* w : std::initializer_list<QWidget*>{comboBox, comboBox_2, checkBox, pushButton,
                                                      pushButton_2, pushButton_3})
        w->setFocusPolicy(Qt::NoFocus);
    // Lowering sends the bottom band beneath every sibling, so the buttons drawn over it stay
    // visible.
    label_bottom->lower();
    d->setWindowTitle(QStringLiteral("双拼方案设定"));
    // Links on_checkBox_toggled and the on_pushButton*_released slots by object name; renaming a
    // widget or a slot breaks the link without any error.
    QMetaObject::connectSlotsByName(d);
}

Dialog::Dialog(QWidget* parent, PenStyle* pen)
    : Dtk::Widget::DDialog(parent), ui(new Ui_Dialog), m_pen(pen ? pen : PenStyle::instance()) {
    ui->setupUi(this);
    clearWindowTitle(this);
    setContentsMargins(0, 2, 0, height() - 20);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    setStyleSheet(
        QStringLiteral("QDialog{background-color: rgb(255, 255, "
                       "255);border-width:2px;border-color:#999999;border-style:solid;}"));
    setFixedHeight(300);

    // Swatch k gets colour penColorOf(k) and group id k, so the id that idClicked reports is the
    // same colour id that is saved.
    for (int id = 1; id <= inkpad::kColorCount; ++id) {
        ui->colorButton(id)->setColor(inkpad::penColorOf(id));
        m_group.addButton(ui->colorButton(id), id);
    }
    m_group.setExclusive(true);
    // A click only moves the frame and m_selectedColor; nothing is saved until OK.
    connect(&m_group, &QButtonGroup::idClicked, this, &Dialog::inputStyleChanged);

    ui->comboBox->setItemDelegate(new QPenStyleDelegate(ui->comboBox));
    // Items have no text or icon, only penWidthOf(index) as data; the item index is the width
    // number that gets saved.
    for (int index = 0; index < inkpad::kPenWidthCount; ++index)
        ui->comboBox->addItem(QIcon(), QString(), inkpad::penWidthOf(index));
    ui->comboBox->setLineEdit(new PenLineEdit(ui->comboBox));

    loadControls();
    connect(&m_pen->configuration(), &AppConfiguration::saveFailed, this, &Dialog::noteSaveFailure);
}

void Dialog::loadControls() {
    // Resets every control from the pen; the constructor and a failed save both take this path.
    m_selectedColor = m_pen->getPenColor();
    for (int id = 1; id <= inkpad::kColorCount; ++id)
        ui->colorButton(id)->setStyleSheet(
            QString::fromLatin1(id == m_selectedColor ? kSwatchSelected : kSwatchPlain));
    ui->comboBox->setCurrentIndex(m_pen->getPenWidth());
    // Starting values in case getOnScreenEnable leaves its outputs unwritten; a delay of 2 selects
    // item 1.
    int delay = 2;
    bool enabled = false;
    m_pen->getOnScreenEnable(delay, enabled);
    ui->comboBox_2->setCurrentIndex(delay - 1);
    ui->checkBox->setChecked(enabled);
    // Called directly because setChecked emits toggled only when the state changes, which would
    // otherwise leave the delay controls out of step.
    enableDelay(enabled);
}

void Dialog::noteSaveFailure(const QString& file, const QString& reason) {
    // Only records the failure: the OK handler clears m_failedFile before it saves and shows
    // whatever was recorded.
    m_failedFile = file;
    m_failureReason = reason;
}

Dialog::~Dialog() { delete ui; }

void Dialog::inputStyleChanged(int id) {
    // Clicking the framed swatch again changes nothing.
    if (id == m_selectedColor) return;
    // The null checks cover ids that have no swatch; such an id is still stored below.
    if (ColorButton* now = ui->colorButton(id)) now->setStyleSheet(QString::fromLatin1(kSwatchSelected));
    if (ColorButton* before = ui->colorButton(m_selectedColor))
        before->setStyleSheet(QString::fromLatin1(kSwatchPlain));
    m_selectedColor = id;
}

void Dialog::on_checkBox_toggled(bool checked) { enableDelay(checked); }

void Dialog::enableDelay(bool enabled) {
    ui->comboBox_2->setEnabled(enabled);
    ui->label_6->setEnabled(enabled);
}

void Dialog::on_pushButton_2_released() {
    m_failedFile.clear();
    // One save: a disk that fills midway must not leave some of the choices
    // in the file under a message that says none was made.
    const int saved =
        m_pen->setPenSettings(QString::number(ui->comboBox->currentIndex()), QString::number(m_selectedColor),
                              QString::number(ui->comboBox_2->currentIndex() + 1), ui->checkBox->isChecked());
    // A non-zero result means the save failed.
    if (saved != 0) {
        // The pen kept what the file holds; the controls show it behind the
        // message and at the next opening.
        loadControls();
        appcommon::showSaveFailure(this, m_failedFile, m_failureReason);
    }
    // The dialog closes and planChanged is emitted whether or not the save succeeded.
    accept();
    emit planChanged();
}

void Dialog::on_pushButton_3_released() { reject(); }

void Dialog::on_pushButton_released() {
    // Reset sets only the controls: colour 1, width index 0, switch off and delay index 1, which
    // is 2 seconds. Nothing is saved unless OK follows.
    inputStyleChanged(1);
    ui->comboBox->setCurrentIndex(0);
    ui->checkBox->setChecked(false);
    ui->comboBox_2->setCurrentIndex(1);
    // Called directly because unchecking an already clear box emits no toggled signal.
    enableDelay(false);
}
