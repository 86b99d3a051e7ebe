/*
 * Builds and runs the line page. setupUi lays out a scroll area whose content holds a row of
 * candidate labels above a writing area, plus a bottom bar of expand, collapse and category
 * buttons. The constructor hands the writing area and action buttons to the HandwritingPage base,
 * fixes the canvas size and adds kLineLabels WordLabels whose clicks go to the writing area's
 * HWOperator. Recognition answers arrive through multi_word_callback into display_words, which
 * fills the labels in order, and an error signal empties them. The event filter swallows wheel
 * scrolling on the viewport and re-places the strip when the expand button moves or resizes.
 */
#include "mwhwwidget.h"

#include <QDebug>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>

#include "hwwidget_ui.h"
#include "mwhwwidget_ui.h"
#include "pagelogic.h"
#include "stripbar.h"
#include "wordlabel.h"

namespace {
// Shared by the scroll content and the writing area, so the area spans the whole content.
constexpr int kCanvasWidth = 7000;
constexpr int kCanvasHeight = 5000;

// A button of the right-hand column: its picture above its vertical text.
QPushButton* columnButton(QWidget* page, const QString& text, const char* picture, const char* extra) {
    auto* b = new QPushButton(text, page);
    b->setMouseTracking(true);
    // %1 picks both pictures under :/res by one stem, so each needs a "-inactive.png" and an
    // "-active.png" file; %2 appends the button's own rules, such as corner radii, inside the
    // normal-state block.
    b->setStyleSheet(
        QStringLiteral("QPushButton{font:9pt;background-color:#E7F3FF;border:1px solid #C3C4C6;"
                       "background-image:url(:/res/%1-inactive.png);background-repeat:no-repeat;"
                       "background-position:top center;%2}"
                       "QPushButton:hover{color:#1987F6;background-image:url(:/res/%1-active.png);}")
            .arg(QLatin1String(picture), QLatin1String(extra)));
    return b;
}
}  // namespace

void Ui_MWHWWidget::setupUi(QWidget* page, HwrReplyForwarder* forwarder, PenStyle* pen) {
    using Dtk::Widget::DLabel;
    page->setObjectName(QStringLiteral("MWHWWidget"));
    page->resize(518, 380);
    page->setMinimumSize(514, 380);
    page->setMouseTracking(true);
    page->setStyleSheet(
        QStringLiteral("#MWHWWidget{background-color: rgb(255, 255, 255);border:1px solid  #d6d6d6;}"));
    page->setWindowTitle(QStringLiteral("MainWindow"));

    // Outer layout: the scroll area takes stretch 10 and the bottom bar stretch 1, with no gaps or
    // margins between them.
    verticalLayout_3 = new QVBoxLayout(page);
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    scrollArea = new Dtk::Widget::DScrollArea(page);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setMouseTracking(true);
    scrollArea->setStyleSheet(QStringLiteral(
        "#scrollArea{border:1px solid #D6D6D6;border-top:none;border-left:none;background-color:#ffffff;}"));
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_2 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(0);
    // Stretch factors 1 and 9 share the content's height between the candidate row and the writing
    // area.
    verticalLayout_2->addLayout(horizontalLayout, 1);
    HWRegion_2 = new ImeHWRegionLabel(scrollAreaWidgetContents, forwarder, pen);
    HWRegion_2->setObjectName(QStringLiteral("HWRegion_2"));
    HWRegion_2->setMouseTracking(true);
    verticalLayout = new QVBoxLayout(HWRegion_2);
    // -1 keeps the style's default left and right margins; only top and bottom are zeroed.
    verticalLayout->setContentsMargins(-1, 0, -1, 0);
    verticalLayout_2->addWidget(HWRegion_2, 9);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_3->addWidget(scrollArea, 10);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(0);
    // The expanding spacer goes in first, so every bar widget added below is pushed to the right,
    // in the listed order.
    horizontalLayout_2->addItem(new QSpacerItem(263, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ShouQiBtn = inkpadui::expandButton(page, "ShouQiBtn", "shouqi");
    ZhanKaiBtn = inkpadui::expandButton(page, "ZhanKaiBtn", "zhankai");
    label = new DLabel(page);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumWidth(20);
    const char* left = "border-top-left-radius:4px;border-bottom-left-radius:4px;";
    // The first three category buttons get left-rounded corners and the letter button
    // right-rounded ones; the function button starts checked.
    Ime_function_btn = inkpadui::categoryButton(page, "Ime_function_btn", QStringLiteral("功能"), left);
    Ime_function_btn->setChecked(true);
    Ime_biaodian_btn = inkpadui::categoryButton(page, "Ime_biaodian_btn", QStringLiteral(" ，。"), left);
    Ime_biaodian_btn->setMaximumWidth(40);
    ime_shuzi_btn = inkpadui::categoryButton(page, "ime_shuzi_btn", QStringLiteral("123"), left);
    ime_zimu_btn = inkpadui::categoryButton(page, "ime_zimu_btn", QStringLiteral("ABC"),
                                            "border-top-right-radius:4px;border-bottom-right-radius:4px;");
    label_2 = new DLabel(page);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setMinimumWidth(20);
    label_2->setMouseTracking(true);
    for (QWidget* w : std::initializer_list<QWidget*>{ShouQiBtn, ZhanKaiBtn, label, Ime_function_btn,
                                                      Ime_biaodian_btn, ime_shuzi_btn, ime_zimu_btn, label_2})
        horizontalLayout_2->addWidget(w);
    verticalLayout_3->addLayout(horizontalLayout_2, 1);
}

MWHWWidget::MWHWWidget(QWidget* parent, HwrReplyForwarder* forwarder, PenStyle* pen)
    : HandwritingPage(parent), ui(new Ui_MWHWWidget) {
    ui->setupUi(this, forwarder, pen);

    ImeHWRegionLabel* area = ui->HWRegion_2;
    // columnButton parents the three column buttons to the page without any layout;
    // actionButtonPlaces gives rectangles for a column at the page's right edge.
    setUpControls({area,
                   columnButton(this, QStringLiteral("\n退\n一\n笔"), "tuiyibi",
                                "padding-top:4px;border-top-left-radius:5px;"),
                   columnButton(this, QStringLiteral("重\n写"), "chongxie",
                                "padding-top:6px;border-top:none;border-bottom:none;"),
                   columnButton(this, QStringLiteral("\n首\n选\n上\n屏"), "shanpin",
                                "padding-top:5px;border-bottom-left-radius:5px;"),
                   {ui->Ime_function_btn, ui->Ime_biaodian_btn, ui->ime_shuzi_btn, ui->ime_zimu_btn},
                   ui->ZhanKaiBtn,
                   ui->ShouQiBtn});

    // A large canvas of which the viewport shows the top-left part; the view
    // never moves.
    ui->scrollAreaWidgetContents->setFixedSize(kCanvasWidth, kCanvasHeight);
    area->setFixedSize(kCanvasWidth, kCanvasHeight);

    // Exactly kLineLabels labels, the same bound lineWords keeps, so display_words can index
    // m_labels for every word it receives.
    for (int k = 0; k < inkpad::kLineLabels; ++k) {
        auto* label = new WordLabel(ui->scrollAreaWidgetContents);
        label->setObjectName(QStringLiteral("label_hx_%1").arg(k));
        label->setStyleSheet(
            QStringLiteral("QLabel{border:1px solid #D6D6D6;border-left:none;border-bottom:none;"
                           "font:18pt;padding:8px;}QLabel:hover{background: #D1E7FD;}"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(46);
        label->adjustSize();
        ui->horizontalLayout->addWidget(label);
        // A label click goes straight to the writing area's HWOperator; this page does not handle
        // it.
        connect(label, &WordLabel::label_clicked, area, &ImeHWRegionLabel::HWOperator);
        m_labels.append(label);
    }
    // The trailing spacer keeps the labels packed at the left instead of spreading them over the
    // row.
    ui->horizontalLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    area->setBackgroundStyle(1);

    connect(area, &ImeHWRegionLabel::multi_word_callback, this, &MWHWWidget::display_words);
    connect(area, &ImeHWRegionLabel::grpc_response, this, &MWHWWidget::grpcErrorHanle);
    // Wheel events arrive at the viewport, so the filter is installed there; see eventFilter.
    ui->scrollArea->viewport()->installEventFilter(this);
    // Watching the expand button lets the strip follow its moves and resizes.
    ui->ZhanKaiBtn->installEventFilter(this);
}

MWHWWidget::~MWHWWidget() { delete ui; }

void MWHWWidget::display_words(QVariantList words) {
    // Empties all labels first so that those beyond the new list do not keep words from an earlier
    // answer: 12 entries fill labels 0 to 11 and leave 12 to 39 empty, and a non-map entry leaves
    // an empty text at its index.
    clear();
    const QStringList shown = inkpad::lineWords(words);
    // shown never exceeds kLineLabels, the number of labels, so at(k) stays in range.
    for (int k = 0; k < shown.size(); ++k) m_labels.at(k)->setText(shown.at(k));
    // Told once the labels hold the words: a click from now on meets them.
    qDebug() << "MWHWWidget::display_words |" << shown.size() << "candidates shown";
}

bool MWHWWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true drops every wheel event on the viewport, so the canvas cannot scroll even
    // though both bars are hidden.
    if (watched == ui->scrollArea->viewport() && event->type() == QEvent::Wheel) return true;
    // The layout may move the bar once the style sheets are applied, without
    // resizing the page: the strip follows the expand button.
    if (watched == ui->ZhanKaiBtn && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        strip().place();
    return QWidget::eventFilter(watched, event);
}

// m_labels always holds the labels the constructor made; the text is empty when nothing is shown
// or after an error.
QString MWHWWidget::firstChoice() const { return m_labels.first()->text(); }

// The error code is ignored: any error empties the row.
void MWHWWidget::grpcErrorHanle(int) { clear(); }

void MWHWWidget::clear() {
    for (WordLabel* label : m_labels) label->setText(QString());
}

void MWHWWidget::reload() { ui->HWRegion_2->update(); }

// With a 518-wide page the column's left edge is 518 - 1 - 29 = 488.
inkpad::ActionButtons MWHWWidget::actionButtonPlaces() const { return inkpad::linePageButtons(width()); }
