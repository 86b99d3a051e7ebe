/*
 * Main window of a first-run wizard for an input method: four steps over a stack of five pages,
 * with the buttons, page and step-bar labels for each step taken from stepView. The form is
 * converted to and from a WizardChoices value. At start the stored settings are applied over the
 * form's current choices and shown. On finishing, the form is read back and written as one batch.
 * Step changes emit statusChanged, which runs on_change. The double pinyin scheme chooser reports
 * its index into m_plan. Save failures are recorded by the saveFailed handler and shown after a
 * failed write.
 */
#include "widget.h"

#include <DTitlebar>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStackedLayout>
#include <QStringList>
#include <QWidget>
#include <array>

#include "appconfiguration.h"
#include "dialog.h"
#include "firstrunresources.h"
#include "savefailurenotice.h"
#include "suredialog.h"
#include "ui_widget.h"
#include "wizardsteps.h"

using firstrun::Exchange;
using firstrun::WizardChoices;

namespace {

// Style of the initials check box when full pinyin is chosen. The disabled style below greys only
// the text colour.
const char kInitialsEnabledStyle[] = "font:  10pt 'Noto Sans CJK TC';color:#333333;background-color: #FFFFFF";
const char kInitialsDisabledStyle[] =
    "font:  10pt 'Noto Sans CJK TC';color:#999999;background-color: #FFFFFF";

// Ids of the exclusive groups.
enum GroupId {
    // Each pair belongs to one exclusive group, and checkedId is compared against these ids in
    // choices and inputStyleChanged.
    kPinyinId = 1,
    kWubiId = 2,  // input mode
    kHideBarId = 3,
    kShowBarId = 4,  // status bar
    kFullPinyinId = 5,
    kDoublePinyinId = 6,
    kWubiPinyinId = 7,
    kPureWubiId = 8,  // wubi style
    kClearCodeId = 9,
    kCommitCodeId = 10,  // Enter key
};

// The same tooltip is used for the exclusive-mode check box and its info button, with the lines
// joined by HTML line breaks.
QString exclusiveModeTip() {
    return QStringList{"为了给用户带来更好的体验，", "该模式下将关闭有可能引起冲突的",
                       "第三方输入法软件,若取消勾选，", "需注销后方可生效"}
        .join("<br>");
}

// The group is a child of owner. Being exclusive, checking one button unchecks the other, and the
// ids are what checkedId and idToggled report.
QButtonGroup* makeGroup(QObject* owner, QAbstractButton* first, int firstId, QAbstractButton* second,
                        int secondId) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    group->addButton(first, firstId);
    group->addButton(second, secondId);
    return group;
}

// Keep leaves the button as it is. Step 1 keeps finish, which step 0 and step 2 both hide, so it
// stays hidden either way.
void apply(QWidget* button, firstrun::Visibility visibility) {
    if (visibility == firstrun::Visibility::Show) {
        button->show();
    } else if (visibility == firstrun::Visibility::Hide) {
        button->hide();
    }
}

}  // namespace

// Resources are registered before any pixmap or style sheet uses them. saveFailed is connected
// before anything can be written.
Widget::Widget(QWidget* parent) : Dtk::Widget::DMainWindow(parent), ui(new Ui_Widget) {
    initFirstrunResources();
    m_config = new AppConfiguration(this);
    // The file and reason are only stored here, and save shows them when the write reports
    // failure.
    connect(m_config, &AppConfiguration::saveFailed, this, [this](QString file, QString reason) {
        m_failedFile = file;
        m_failureReason = reason;
    });

    ui->setupUi(this);
    ui->label_2->setPixmap(QPixmap(":/images/logo.png"));
    ui->label_14->setPixmap(QPixmap(":/images/success.png"));
    // Styles before the first on_change, all with the non-current text colour. The step view then
    // restyles the labels around the current step.
    const std::array<const char*, firstrun::kStepLabels> firstLooks{{"flow11", "flow2", "flow2", "flow3"}};
    for (int i = 0; i < firstrun::kStepLabels; ++i) {
        stepLabel(i)->setStyleSheet(firstrun::stepLabelStyle(firstLooks[i], false));
    }

    // Page order matters: the index passed to setCurrentIndex is the page number that stepView
    // returns.
    m_pages = new QStackedLayout;
    for (QWidget* page : {ui->widget_1, ui->widget_2, ui->widget_3, ui->widget_4, ui->widget_5}) {
        m_pages->addWidget(page);
    }
    ui->verticalLayout->addLayout(m_pages);

    // The groups must exist before idToggled of the pinyin group can be connected.
    buildButtonGroups();
    connect(m_pinyinGroup, &QButtonGroup::idToggled, this, &Widget::inputStyleChanged);

    // A missing key gives an empty QVariant, whose toInt is 0.
    const QVariant storedScheme = m_config->m_configMap.value("phonetic/double_phonetic_plan");
    m_chooser = new Dialog(storedScheme.toInt(), this);
    m_chooser->hide();
    connect(m_chooser, &Dialog::planChanged, this, &Widget::spPlanChanged);
    // Keeping double pinyin without opening the chooser keeps the stored scheme.
    m_plan = firstrun::storedPlan(storedScheme);

    connect(this, &Widget::statusChanged, this, &Widget::on_change);
    // Lays out the current step's buttons, page and labels before the window is shown.
    emit statusChanged();

    // init reads the stored settings over the checks just set in buildButtonGroups, and
    // finishLayout then hides and repositions controls.
    init();
    finishLayout();
}

Widget::~Widget() {
    // Disconnected first so no step update runs while the parts it uses are being deleted.
    disconnect(this, &Widget::statusChanged, this, &Widget::on_change);
    delete m_process;  // ends the input-method manager if it still runs
    delete m_chooser;
    delete m_pages;
    delete ui;
    delete m_config;
}

void Widget::buildButtonGroups() {
    m_modeGroup = makeGroup(this, ui->radioButton, kPinyinId, ui->radioButton_2, kWubiId);
    m_statusGroup = makeGroup(this, ui->radioButton_3, kHideBarId, ui->radioButton_4, kShowBarId);
    m_pinyinGroup = makeGroup(this, ui->radioButton_6, kFullPinyinId, ui->radioButton_7, kDoublePinyinId);
    m_wubiGroup = makeGroup(this, ui->radioButton_8, kWubiPinyinId, ui->radioButton_9, kPureWubiId);
    m_enterGroup = makeGroup(this, ui->radioButton_10, kClearCodeId, ui->radioButton_13, kCommitCodeId);

    // Form defaults before the stored settings are read: bar shown, full pinyin, initials checked,
    // wubi pinyin, and Enter commits.
    ui->radioButton_4->setChecked(true);
    ui->radioButton_6->setChecked(true);
    ui->checkBox_6->setChecked(true);
    ui->radioButton_8->setChecked(true);
    ui->radioButton_13->setChecked(true);
    // The scheme button is off because full pinyin is the default. inputStyleChanged turns it on
    // for double pinyin.
    ui->pushButton_5->setEnabled(false);
}

void Widget::finishLayout() {
    ui->checkBox->setToolTip(exclusiveModeTip());
    ui->pushButton_cike->setToolTip(exclusiveModeTip());

    // Not offered in this build; the hidden controls keep the values read at start.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             ui->checkBox_6, ui->radioButton_8, ui->checkBox_20, ui->label_31, ui->radioButton_10,
             ui->radioButton_13, ui->label_21, ui->radioButton_5, ui->radioButton_11, ui->radioButton_12,
             ui->checkBox_2}) {
        hidden->hide();
    }
    // Each kept control takes a hidden control's place, so the rows close up.
    ui->label_22->move(ui->label_21->pos());
    ui->checkBox_3->move(ui->radioButton_5->pos());
    ui->checkBox_4->move(ui->radioButton_11->pos());
    ui->checkBox_5->move(ui->radioButton_12->pos());
    // The fuzzy section takes the place of the hidden initials row.
    const int rowHeight = ui->label_28->y() - ui->checkBox_6->y();
    for (QWidget* below : ui->widget_3->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (below->y() > ui->checkBox_6->y()) below->move(below->x(), below->y() - rowHeight);
    }

    ui->radioButton_8->setChecked(false);
    ui->radioButton_9->setChecked(true);
}

QLabel* Widget::stepLabel(int index) const {
    const std::array<QLabel*, firstrun::kStepLabels> labels{
        {ui->label_5, ui->label_6, ui->label_7, ui->label_8}};
    // Only 0..3 are valid; at throws std::out_of_range for any other index.
    return labels.at(index);
}

int Widget::currentPage() const { return m_pages->currentIndex(); }

void Widget::init() {
    // Starting from the form's current choices means a stored value the read does not recognise
    // keeps the form's value.
    WizardChoices c = choices();
    firstrun::applyStoredSettings(m_config->m_configMap, c);
    showChoices(c);
}

bool Widget::save() {
    QVector<QPair<QString, QVariant>> values;
    // Copies the entries in settingsToWrite's order into the pair list the configuration writer
    // takes.
    for (const firstrun::SettingsEntry& entry : firstrun::settingsToWrite(choices())) {
        values.append({entry.first, entry.second});
    }
    // All the choices or none: a save cut short leaves the file as it was.
    if (m_config->writeConfigurationByNodes(values) == 0) {
        return true;
    }
    appcommon::showSaveFailure(this, m_failedFile, m_failureReason);
    return false;
}

// Reads every control, including the hidden ones, so hidden settings are written back as read at
// start. Exchange is Shift if radioButton_5 is checked, Ctrl if radioButton_11 is checked, and
// None otherwise.
WizardChoices Widget::choices() const {
    WizardChoices c;
    c.inputMode = m_modeGroup->checkedId() == kWubiId ? firstrun::kWubiMode : firstrun::kPinyinMode;
    c.candidateCount = ui->comboBox_2->currentText();
    c.hideStatusBar = m_statusGroup->checkedId() == kHideBarId;
    c.exclusiveMode = ui->checkBox->isChecked();
    c.fullPinyin = m_pinyinGroup->checkedId() == kFullPinyinId;
    c.initials = ui->checkBox_6->isChecked();
    c.plan = m_plan;
    const std::array<const QCheckBox*, firstrun::kFuzzyPairs> fuzzy{
        {ui->checkBox_7, ui->checkBox_8, ui->checkBox_9, ui->checkBox_10, ui->checkBox_11, ui->checkBox_12,
         ui->checkBox_13, ui->checkBox_14, ui->checkBox_15}};
    for (int i = 0; i < firstrun::kFuzzyPairs; ++i) {
        c.fuzzy[i] = fuzzy[i]->isChecked();
    }
    c.wubiPinyin = ui->radioButton_8->isChecked();
    c.autoCommit = ui->checkBox_19->isChecked();
    c.remind = ui->checkBox_20->isChecked();
    c.enterCommits = ui->radioButton_13->isChecked();
    c.exchange = ui->radioButton_5->isChecked()    ? Exchange::Shift
                 : ui->radioButton_11->isChecked() ? Exchange::Ctrl
                                                   : Exchange::None;
    c.keepOnSwitch = ui->checkBox_2->isChecked();
    c.pageTurning = {{ui->checkBox_3->isChecked(), ui->checkBox_4->isChecked(), ui->checkBox_5->isChecked()}};
    return c;
}

// The inverse of choices. Each radio pair is set by checking one button, and group exclusivity
// unchecks the other.
void Widget::showChoices(const WizardChoices& c) {
    (c.inputMode == firstrun::kPinyinMode ? ui->radioButton : ui->radioButton_2)->setChecked(true);
    ui->comboBox_2->setCurrentText(c.candidateCount);
    (c.hideStatusBar ? ui->radioButton_3 : ui->radioButton_4)->setChecked(true);
    ui->checkBox->setChecked(c.exclusiveMode);
    (c.fullPinyin ? ui->radioButton_6 : ui->radioButton_7)->setChecked(true);
    ui->checkBox_6->setChecked(c.initials);
    const std::array<QCheckBox*, firstrun::kFuzzyPairs> fuzzy{
        {ui->checkBox_7, ui->checkBox_8, ui->checkBox_9, ui->checkBox_10, ui->checkBox_11, ui->checkBox_12,
         ui->checkBox_13, ui->checkBox_14, ui->checkBox_15}};
    for (int i = 0; i < firstrun::kFuzzyPairs; ++i) {
        fuzzy[i]->setChecked(c.fuzzy[i]);
    }
    (c.wubiPinyin ? ui->radioButton_8 : ui->radioButton_9)->setChecked(true);
    ui->checkBox_19->setChecked(c.autoCommit);
    ui->checkBox_20->setChecked(c.remind);
    (c.enterCommits ? ui->radioButton_13 : ui->radioButton_10)->setChecked(true);
    (c.exchange == Exchange::Shift  ? ui->radioButton_5
     : c.exchange == Exchange::Ctrl ? ui->radioButton_11
                                    : ui->radioButton_12)
        ->setChecked(true);
    ui->checkBox_2->setChecked(c.keepOnSwitch);
    ui->checkBox_3->setChecked(c.pageTurning[0]);
    ui->checkBox_4->setChecked(c.pageTurning[1]);
    ui->checkBox_5->setChecked(c.pageTurning[2]);
}

void Widget::on_change() {
    // The pinyin mode button decides whether step 1 shows the pinyin or the wubi page.
    const firstrun::StepView view = firstrun::stepView(m_step, ui->radioButton->isChecked());
    if (!view.known) {
        return;
    }
    apply(ui->pb_f, view.previous);
    apply(ui->pb_n, view.next);
    apply(ui->pb_e, view.finish);
    m_pages->setCurrentIndex(view.page);
    for (const firstrun::StepLabelLook& look : view.looks) {
        stepLabel(look.label)->setStyleSheet(firstrun::stepLabelStyle(look.picture, look.current));
    }
}

void Widget::inputStyleChanged(int id, bool checked) {
    // idToggled fires for the button turning off as well as the one turning on, so only the
    // turning on is handled.
    if (!checked) {
        return;
    }
    if (id == kFullPinyinId) {
        ui->checkBox_6->setEnabled(true);
        ui->checkBox_6->setStyleSheet(kInitialsEnabledStyle);
        ui->pushButton_5->setEnabled(false);
    } else if (id == kDoublePinyinId) {
        ui->checkBox_6->setEnabled(false);
        ui->checkBox_6->setStyleSheet(kInitialsDisabledStyle);
        ui->pushButton_5->setEnabled(true);
    }
}

// Stored as text because the scheme is written as a string value.
void Widget::spPlanChanged(const int& index) { m_plan = QString::number(index); }

void Widget::on_pb_n_released() {
    // on_change then lays out the new step.
    ++m_step;
    emit statusChanged();
}

void Widget::on_pb_f_released() {
    --m_step;
    emit statusChanged();
}

void Widget::on_pb_e_released() {
    // Not saved: the wizard stays, so the user can finish again once there is room.
    if (save()) {
        quitApplication();
    }
}

// On the last step, close saves and quits without asking. On any other step it asks first, and an
// exec result of 1 confirms.
void Widget::on_pushButton_close_released() {
    if (m_step == firstrun::kLastStep) {
        save();  // the user leaves whether or not it was saved, told which
        quitApplication();
        return;
    }
    const QString line("<font color = #333333>%1</font>");
    SureDialog dialog(this);
    dialog.setTitleString("提示");
    dialog.setContentString(line.arg("确定要放弃所有修改并退出") + "<br>" + line.arg("设置向导吗?"));
    if (dialog.exec() == 1) {
        quitApplication();
    }
}

void Widget::on_pushButton_4_released() {
    if (!m_process) {
        // Created once with this window as parent and reused on later presses.
        m_process = new QProcess(this);
    }
    // Still running from an earlier press: QProcess leaves it alone.
    m_process->start("fcitx-configtool", QStringList(), QIODevice::ReadWrite);
}

void Widget::on_pushButton_5_released() {
    if (m_chooser->isVisible()) {
        return;
    }
    // Size is fixed before reset and the modal run, so the dialog keeps its current size.
    m_chooser->setFixedSize(m_chooser->size());
    m_chooser->reset();
    m_chooser->exec();
}

void Widget::quitApplication() { QCoreApplication::quit(); }

void Widget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        m_dragging = true;
    }
    // The offset is taken on every press, but only the left button starts a drag.
    m_dragOffset = event->globalPos() - pos();
    DMainWindow::mousePressEvent(event);
}

void Widget::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        // Keeps the cursor at the same offset from the window's corner.
        move(event->globalPos() - m_dragOffset);
    }
    DMainWindow::mouseMoveEvent(event);
}

void Widget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ArrowCursor);
        m_dragging = false;
    }
    DMainWindow::mouseReleaseEvent(event);
}

void Widget::paintEvent(QPaintEvent* event) {
    {
        // The painter is scoped so it is gone before the base class paints. adjusted keeps the
        // one-pixel border inside the right and bottom edges.
        QPainter painter(this);
        painter.setPen(QColor(239, 242, 247));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    DMainWindow::paintEvent(event);
}
