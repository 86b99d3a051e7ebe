/*
 * Builds the single-character page and shows recognition candidates on it. setupUi places the
 * writing area beside a preview label, a pinyin line, a three by three candidate grid and four
 * phrase cells, with the category bar below. The constructor then hands the action and category
 * buttons to HandwritingPage and connects the area's signals. displayWords turns each reply into a
 * display plan under a write lock. Hover events on the cells drive the preview, and a short timer
 * returns it to the first candidate once the pointer leaves; each cell's indent doubles as its
 * index into m_labels and m_phraseLabels.
 */
#include "hwwidget.h"

#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QSpacerItem>

#include "hwwidget_ui.h"
#include "pagelogic.h"
#include "stripbar.h"

namespace {
// The delay before restore runs after the pointer leaves the cells; entering another cell within
// it cancels the return.
constexpr int kRestoreMs = 100;
// Base point sizes for the preview and pinyin labels, before showText shrinks the text to fit.
constexpr int kPreviewPoints = 60;
constexpr int kPinyinPoints = 16;

const char* const kCellStyle =
    "QLabel{border:1px solid #D6D6D6;border-left:none;border-top:none;color:#4A5061;"
    "font:18pt 'STSongti-SC-Regular';}"
    "QLabel:hover{border:1px solid #1987F6;background-color:#D1E7FD;}";
// `label_1` alone is drawn as the default choice while disabled.
const char* const kFirstCellStyle =
    "QLabel:disabled{border:1px solid #1987F6;background-color:#D1E7FD;color:#4A5061;}";

// Hover is turned on so that both the style's :hover rule and the page's HoverEnter and HoverLeave
// filtering see the pointer.
WordLabel* cell(QWidget* parent, const QString& name, int maxWidth) {
    auto* c = new WordLabel(parent);
    c->setObjectName(name);
    c->setMaximumWidth(maxWidth);
    c->setMouseTracking(true);
    c->setAttribute(Qt::WA_Hover);
    c->setAlignment(Qt::AlignCenter);
    c->setStyleSheet(QString::fromLatin1(kCellStyle));
    return c;
}

// An action button with its picture at the left of its text.
QPushButton* actionButton(QWidget* page, const QString& text, const char* picture, const char* extra) {
    // `picture` names two resources: for example, "tuiyibi" gives :/res/tuiyibi-inactive.png, and
    // :/res/tuiyibi-active.png on hover. `extra` is appended inside the normal rule.
    auto* b = new QPushButton(text, page);
    b->setStyleSheet(
        QStringLiteral("QPushButton{font:9pt;background-color:#E7F3FF;border:1px solid #C3C4C6;"
                       "border-left:none;background-image:url(:/res/%1-inactive.png);"
                       "background-repeat:no-repeat;background-position:left center;%2}"
                       "QPushButton:hover{color:#1987F6;background-image:url(:/res/%1-active.png);}")
            .arg(QLatin1String(picture), QLatin1String(extra)));
    return b;
}
}  // namespace

namespace inkpadui {
// Uses the same picture naming as the action buttons, with the picture centred and no text.
Dtk::Widget::DPushButton* expandButton(QWidget* parent, const char* name, const char* picture) {
    auto* b = new Dtk::Widget::DPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(32, 28);
    b->setStyleSheet(QStringLiteral("QPushButton{background-color:#FFFFFF;border:1px solid #C3C4C6;"
                                    "border-top-right-radius:4px;border-bottom-right-radius:4px;"
                                    "background-image:url(:/res/%1-inactive.png);background-repeat:no-repeat;"
                                    "background-position:center;}"
                                    "QPushButton:hover{border:1px solid #1987F6;"
                                    "background-image:url(:/res/%1-active.png);}")
                         .arg(QLatin1String(picture)));
    return b;
}

// Checkable so that the :checked rule marks the chosen category; `corners` supplies the rounded
// sides.
Dtk::Widget::DPushButton* categoryButton(QWidget* parent, const char* name, const QString& text,
                                         const char* corners) {
    auto* b = new Dtk::Widget::DPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(40, 28);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background-color:#E7F3FF;border:1px solid #C3C4C6;font:9pt;%1}"
                       "QPushButton:checked{background-color:#8FAECD;}")
            .arg(QLatin1String(corners)));
    return b;
}
}  // namespace inkpadui

void Ui_HWWidget::setupUi(QWidget* page, HwrReplyForwarder* forwarder, PenStyle* pen) {
    using Dtk::Widget::DLabel;
    page->setObjectName(QStringLiteral("HWWidget"));
    page->resize(546, 384);
    page->setMinimumSize(518, 380);
    page->setMouseTracking(true);
    page->setStyleSheet(
        QStringLiteral("#HWWidget{background-color: rgb(255, 255, 255);border:1px solid  #d6d6d6;}"));
    page->setWindowTitle(QStringLiteral("MainWindow"));

    gridLayout = new QGridLayout(page);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    centralWidget = new QWidget(page);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    centralWidget->setMouseTracking(true);
    gridLayout->addWidget(centralWidget, 0, 0);
    verticalLayout_2 = new QVBoxLayout(centralWidget);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(0);
    HWRegion_1 = new ImeHWRegionLabel(centralWidget, forwarder, pen);
    HWRegion_1->setObjectName(QStringLiteral("HWRegion_1"));
    HWRegion_1->setMinimumSize(339, 330);
    HWRegion_1->setStyleSheet(
        QStringLiteral("QLabel{border: 1px solid #D6D6D6;color: #999999;border-left:none;}"));
    HWRegion_1->setFrameShape(QFrame::Panel);
    HWRegion_1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HWRegion_1->setWordWrap(true);
    horizontalLayout->addWidget(HWRegion_1);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setSpacing(0);
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setSpacing(0);
    gridLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    label = new WordLabel(centralWidget);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedHeight(107);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setStyleSheet(QStringLiteral("QLabel{border:none;border-top:1px solid #D6D6D6;color:#4A5061;}"));
    label->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    gridLayout_2->addWidget(label, 0, 0);
    label_pinyin = new DLabel(centralWidget);
    label_pinyin->setObjectName(QStringLiteral("label_pinyin"));
    label_pinyin->setFixedHeight(30);
    label_pinyin->setStyleSheet(
        QStringLiteral("QLabel{border: 1px solid #D6D6D6;color: #4A5061;border-left:none;border-top:none;}"));
    label_pinyin->setAlignment(Qt::AlignBottom | Qt::AlignRight);
    label_pinyin->setWordWrap(true);
    gridLayout_2->addWidget(label_pinyin, 1, 0);

    gridLayout_3 = new QGridLayout();
    gridLayout_3->setSpacing(0);
    // The nine cells fill the grid row by row: k = 4, which is label_5, lands at row 1, column 1.
    WordLabel** grid[] = {&label_1, &label_2, &label_3, &label_4, &label_5,
                          &label_6, &label_7, &label_8, &label_9};
    for (int k = 0; k < 9; ++k) {
        *grid[k] = cell(centralWidget, QStringLiteral("label_%1").arg(k + 1), 100);
        gridLayout_3->addWidget(*grid[k], k / 3, k % 3);
    }
    // Appending keeps the shared rules and adds the disabled look that marks the default choice.
    label_1->setStyleSheet(QString::fromLatin1(kCellStyle) + QString::fromLatin1(kFirstCellStyle));

    gridLayout_5 = new QGridLayout();
    gridLayout_5->setSpacing(0);
    WordLabel** phrases[] = {&label_11, &label_12, &label_13, &label_14};
    for (int k = 0; k < 4; ++k) {
        *phrases[k] = cell(centralWidget, QStringLiteral("label_%1").arg(k + 11), 150);
        (*phrases[k])->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        gridLayout_5->addWidget(*phrases[k], k / 2, k % 2);
    }
    // Stretches of 3, 3 and 2 share the column's height among the preview block, the grid and the
    // phrase cells.
    verticalLayout->addLayout(gridLayout_2, 3);
    verticalLayout->addLayout(gridLayout_3, 3);
    verticalLayout->addLayout(gridLayout_5, 2);
    horizontalLayout->addLayout(verticalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ShouQiBtn = inkpadui::expandButton(centralWidget, "ShouQiBtn", "shouqi");
    ZhanKaiBtn = inkpadui::expandButton(centralWidget, "ZhanKaiBtn", "zhankai");
    label_15 = new DLabel(centralWidget);
    label_15->setObjectName(QStringLiteral("label_15"));
    label_15->setMinimumWidth(20);
    const char* left = "border-top-left-radius:4px;border-bottom-left-radius:4px;";
    Ime_function_btn =
        inkpadui::categoryButton(centralWidget, "Ime_function_btn", QStringLiteral("功能"), left);
    Ime_function_btn->setChecked(true);
    Ime_function_btn->setAutoRepeat(true);
    // Auto-exclusive checkable buttons with one parent uncheck each other, so exactly one category
    // stays checked even though the QButtonGroup is not exclusive.
    Ime_function_btn->setAutoExclusive(true);
    Ime_function_btn->setFocusPolicy(Qt::ClickFocus);
    Ime_biaodian_btn =
        inkpadui::categoryButton(centralWidget, "Ime_biaodian_btn", QStringLiteral(" ，。"), left);
    ime_shuzi_btn = inkpadui::categoryButton(centralWidget, "ime_shuzi_btn", QStringLiteral("123"), left);
    ime_zimu_btn = inkpadui::categoryButton(centralWidget, "ime_zimu_btn", QStringLiteral("ABC"),
                                            "border-top-right-radius:4px;border-bottom-right-radius:4px;");
    for (auto* b : {Ime_biaodian_btn, ime_shuzi_btn, ime_zimu_btn}) {
        b->setAutoRepeat(true);
        b->setAutoExclusive(true);
    }
    label_10 = new DLabel(centralWidget);
    label_10->setObjectName(QStringLiteral("label_10"));
    label_10->setMinimumWidth(20);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ShouQiBtn, ZhanKaiBtn, label_15, Ime_function_btn, Ime_biaodian_btn,
                                         ime_shuzi_btn, ime_zimu_btn, label_10})
        horizontalLayout_2->addWidget(w);

    // The writing row gets ten times the stretch of the bar.
    verticalLayout_2->addLayout(horizontalLayout, 10);
    verticalLayout_2->addLayout(horizontalLayout_2, 1);
}

HWWidget::HWWidget(QWidget* parent, HwrReplyForwarder* forwarder, PenStyle* pen)
    : HandwritingPage(parent), ui(new Ui_HWWidget) {
    ui->setupUi(this, forwarder, pen);

    ImeHWRegionLabel* area = ui->HWRegion_1;
    // The action buttons have the page as parent and sit in no layout; placeActionButtons
    // positions them. The initialiser follows the field order of Controls.
    setUpControls({area,
                   actionButton(this, QStringLiteral("退一笔"), "tuiyibi", "padding-left:5px;"),
                   actionButton(this, QStringLiteral("重写"), "chongxie", "padding-left:8px;"),
                   actionButton(this, QStringLiteral("首选上屏"), "shanpin",
                                "padding-left:8px;border-top-right-radius:5px;"),
                   {ui->Ime_function_btn, ui->Ime_biaodian_btn, ui->ime_shuzi_btn, ui->ime_zimu_btn},
                   ui->ZhanKaiBtn,
                   ui->ShouQiBtn});
    connect(area, &ImeHWRegionLabel::single_word_callback, this, &HWWidget::displayWords);
    connect(area, &ImeHWRegionLabel::grpc_response, this, &HWWidget::grpcErrorHanle);
    // A direct connection, so the association count changes in the emitter's thread before the
    // area's emit returns.
    connect(area, &ImeHWRegionLabel::triggerAssociation, this, &HWWidget::on_WordAssociation,
            Qt::DirectConnection);

    area->setBackgroundStyle(0);

    m_labels = {ui->label,   ui->label_1, ui->label_2, ui->label_3, ui->label_4,
                ui->label_5, ui->label_6, ui->label_7, ui->label_8, ui->label_9};
    m_phraseLabels = {ui->label_11, ui->label_12, ui->label_13, ui->label_14};
    int index = 0;
    // Each indent is the cell's position: label_1 gets indent 1 and label_11 gets indent 10.
    for (WordLabel* c : m_labels + m_phraseLabels) {
        connect(c, &WordLabel::label_clicked, area, &ImeHWRegionLabel::HWOperator);
        connect(c, &WordLabel::label_mouse_move, this, &HWWidget::on_LabelMouseMove);
        c->installEventFilter(this);
        c->setIndent(index++);
    }
    // The preview shows what the pointer rests on; it has no hover of its own.
    ui->label->removeEventFilter(this);

    // These two filters only follow layout moves; see eventFilter.
    ui->HWRegion_1->installEventFilter(this);
    ui->ZhanKaiBtn->installEventFilter(this);

    m_restoreTimer.setInterval(kRestoreMs);
    m_restoreTimer.setSingleShot(true);
    // restore runs once, kRestoreMs after the last HoverLeave that no HoverEnter cancelled.
    connect(&m_restoreTimer, &QTimer::timeout, this, &HWWidget::restore);
}

HWWidget::~HWWidget() { delete ui; }

void HWWidget::displayWords(QVariantList words) {
    // The lock is held while the plan is read and applied; the read lock in on_LabelMouseMove
    // waits for it.
    QWriteLocker locker(&m_lock);
    // The plan depends on how many associations have followed, on the current first word and on
    // the hovered cell.
    const inkpad::DisplayPlan plan =
        inkpad::planDisplay(words, m_associationCount, m_firstWord, m_currentIndent);
    if (plan.clear) clear();
    for (const auto& put : plan.cells) {
        // Cell indices below kGridCells address m_labels; the rest address m_phraseLabels, counted
        // from zero.
        if (put.first < inkpad::kGridCells)
            m_labels.at(put.first)->setText(put.second);
        else
            m_phraseLabels.at(put.first - inkpad::kGridCells)->setText(put.second);
    }
    // Pinyins accumulate until clear empties them, and showIndentText pairs the n-th pinyin with
    // grid cell n.
    m_pinyins += plan.pinyins;
    m_firstWord = plan.firstWord;
    // A disabled label_1 takes kFirstCellStyle's look, marking it as the default choice.
    if (plan.disableFirst) ui->label_1->setEnabled(false);
    showIndentText(m_currentIndent);
    // Told once the labels hold the words: a click from now on meets them.
    qDebug() << "HWWidget::displayWords |" << words.size() << "candidates shown";
    // Sent last, with the first word just stored, so the association request carries the word now
    // shown in label_1.
    if (plan.askAssociation) emit triggerHWOperator(QStringLiteral("association"), m_firstWord);
}

void HWWidget::on_WordAssociation(bool flag) {
    // Each association raises the count that planDisplay reads; a false flag resets it to zero.
    if (flag)
        ++m_associationCount;
    else
        m_associationCount = 0;
}

void HWWidget::on_LabelMouseMove(int indent) {
    m_currentIndent = indent;
    // The read lock keeps this from reading the labels while displayWords is rewriting them.
    QReadLocker locker(&m_lock);
    showIndentText(m_currentIndent);
}

// Indent 0 shows the preview's own text and leaves the pinyin untouched. Indents from 1 up show
// the matching pinyin only when one was received, and phrase cells blank it. A negative indent
// changes nothing.
void HWWidget::showIndentText(const int& indent) {
    if (indent < inkpad::kGridCells) {
        if (indent >= 0) showText(ui->label, m_labels.at(indent)->text(), kPreviewPoints);
        if (indent > 0 && indent <= m_pinyins.size())
            showText(ui->label_pinyin, m_pinyins.at(indent - 1), kPinyinPoints);
    } else if (indent - inkpad::kGridCells < m_phraseLabels.size()) {
        showText(ui->label, m_phraseLabels.at(indent - inkpad::kGridCells)->text(), kPreviewPoints);
        showText(ui->label_pinyin, QString(), kPinyinPoints);
    }
}

// The text is first measured at the base size, and fittedPointSize then gets that width and the
// label's width. Empty text keeps the base size.
void HWWidget::showText(QObject* label, const QString& text, const int& pointSize) {
    auto* l = qobject_cast<QLabel*>(label);
    if (!l) return;
    QFont font = l->font();
    font.setPointSize(pointSize);
    if (!text.isEmpty()) {
        const int width = QFontMetrics(font).horizontalAdvance(text);
        font.setPointSize(inkpad::fittedPointSize(width, l->width(), pointSize));
    }
    l->setText(text);
    l->setFont(font);
}

// Returns the preview to the first candidate and redraws label_1 as the default, unless it is
// empty.
void HWWidget::restore() {
    showIndentText(1);
    m_currentIndent = 1;
    if (!ui->label_1->text().isEmpty()) ui->label_1->setEnabled(false);
}

bool HWWidget::eventFilter(QObject* watched, QEvent* event) {
    // The layout may move the writing area and the bar once the style sheets
    // are applied, without resizing the page: follow them.
    if (watched == ui->HWRegion_1 || watched == ui->ZhanKaiBtn) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            placeActionButtons();
            strip().place();
        }
        return QWidget::eventFilter(watched, event);
    }
    // On the cells, entering any cell cancels a pending restore and removes label_1's default
    // look, and leaving starts the timer. Moving between cells gives a leave and then an enter, so
    // restore fires only when the pointer stays off every cell for kRestoreMs.
    if (event->type() == QEvent::HoverEnter) {
        if (m_restoreTimer.isActive()) m_restoreTimer.stop();
        if (!ui->label_1->isEnabled()) ui->label_1->setEnabled(true);
    } else if (event->type() == QEvent::HoverLeave) {
        m_restoreTimer.start();
    }
    return QWidget::eventFilter(watched, event);
}

QString HWWidget::firstChoice() const { return ui->label_1->text(); }

// The error code is ignored: the page empties and the preview returns to following the first
// candidate.
void HWWidget::grpcErrorHanle(int) {
    clear();
    m_currentIndent = 1;
}

// This also blanks the preview and re-enables label_1, so an empty grid shows no default look.
void HWWidget::clear() {
    for (WordLabel* c : m_labels + m_phraseLabels) c->setText(QString());
    ui->label_pinyin->setText(QString());
    m_pinyins.clear();
    if (!ui->label_1->isEnabled()) ui->label_1->setEnabled(true);
}

// The action buttons depend only on the writing area's current height.
inkpad::ActionButtons HWWidget::actionButtonPlaces() const {
    return inkpad::singlePageButtons(ui->HWRegion_1->height());
}
