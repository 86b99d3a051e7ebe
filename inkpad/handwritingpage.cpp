/*
 * Wires up the controls the single-character and line pages share, once a subclass has built its
 * form. setUpControls must run before the page is resized or queried, because resizeEvent,
 * category and isMini use the buttons and the StripBar it creates. The action buttons reach the
 * writing area through triggerHWOperator, whose first argument names the operation for the area's
 * HWOperator. The area reports back through hwRegionBtn_status whether those buttons apply.
 */
#include "handwritingpage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>

#include "imehwregionlabel.h"
#include "pagelogic.h"
#include "specialsymbol.h"
#include "stripbar.h"

HandwritingPage::HandwritingPage(QWidget* parent) : QWidget(parent) {}

HandwritingPage::~HandwritingPage() = default;

void HandwritingPage::setUpControls(const Controls& c) {
    m_region = c.region;
    m_drawBackBtn = c.drawBack;
    m_overWriteBtn = c.overWrite;
    m_firstScreenBtn = c.firstScreen;
    connect(m_drawBackBtn, &QPushButton::clicked, this, &HandwritingPage::DrawBackBtn_clicked);
    connect(m_firstScreenBtn, &QPushButton::clicked, this, &HandwritingPage::FristScreenBtn_clicked);
    connect(m_overWriteBtn, &QPushButton::clicked, this, &HandwritingPage::OverWriteBtn_clicked);
    // The buttons start disabled, matching m_btnStatus's initial false, so the first true report
    // enables them.
    setHWRegionBtnStatus(false);

    connect(this, &HandwritingPage::triggerHWOperator, m_region, &ImeHWRegionLabel::HWOperator);
    connect(m_region, &ImeHWRegionLabel::triggerHWRegionBtnStatus, this,
            &HandwritingPage::hwRegionBtn_status);
    connect(m_region, &ImeHWRegionLabel::triggerMouseDbKeydown, this,
            &HandwritingPage::FristScreenBtn_clicked);

    m_group = new QButtonGroup(this);
    // Button ids follow the order of the categories, 0 to 3, and reach FuncStyleChanged through
    // idClicked.
    for (int id = 0; id < 4; ++id) m_group->addButton(c.categories[id], id);
    // The group enforces no exclusivity itself; category clicks are only forwarded to the strip.
    m_group->setExclusive(false);
    connect(m_group, &QButtonGroup::idClicked, this, &HandwritingPage::FuncStyleChanged);

    m_symbol = new SpecialSymbol(this);
    connect(m_symbol, &SpecialSymbol::triggerTableSymbolPress, this, &HandwritingPage::hw_symbols_clicked);
    // The strip is built after m_symbol and m_group, which it is given, along with the three
    // action buttons.
    m_strip = std::make_unique<StripBar>(m_symbol, c.zhanKai, c.shouQi, m_group,
                                         std::vector<QWidget*>{c.drawBack, c.overWrite, c.firstScreen});
    m_strip->start();

    connect(c.zhanKai, &QAbstractButton::clicked, this, &HandwritingPage::pushButton_clicked);
    connect(c.shouQi, &QAbstractButton::clicked, this, &HandwritingPage::pushButton_clicked);
    // Only the expand button shows at first.
    c.shouQi->hide();
}

int HandwritingPage::category() const { return m_strip->category(); }

bool HandwritingPage::isMini() const { return m_strip->isMini(); }

void HandwritingPage::hwRegionBtn_status(bool status) {
    // Repeated reports of the same status are ignored.
    if (status == m_btnStatus) return;
    m_btnStatus = status;
    setHWRegionBtnStatus(status);
}

void HandwritingPage::setHWRegionBtnStatus(bool status) {
    m_drawBackBtn->setEnabled(status);
    m_overWriteBtn->setEnabled(status);
}

void HandwritingPage::DrawBackBtn_clicked() { emit triggerHWOperator(QStringLiteral("drawback"), QString()); }

void HandwritingPage::OverWriteBtn_clicked() { clean(); }

// Reached both from the button and from the area's double-click signal; it commits whatever the
// subclass's firstChoice returns.
void HandwritingPage::FristScreenBtn_clicked() {
    emit triggerHWOperator(QStringLiteral("fristscreen"), firstChoice());
}

void HandwritingPage::hw_symbols_clicked(QString symbol) {
    emit triggerHWOperator(QStringLiteral("symbolscreen"), symbol);
}

void HandwritingPage::clean() {
    // The page's candidates are emptied before the area is told to drop its strokes.
    clear();
    emit triggerHWOperator(QStringLiteral("overwrite"), QString());
}

void HandwritingPage::FuncStyleChanged(int id) { m_strip->funcStyleChanged(id); }

void HandwritingPage::pushButton_clicked() {
    // The expand and collapse buttons share this slot, and sender() tells the strip which one was
    // pressed.
    m_strip->pushButtonClicked(qobject_cast<QAbstractButton*>(sender()));
}

void HandwritingPage::paintSpicificSymbols() { m_strip->paint(); }

void HandwritingPage::setSpecificalPos(int columns, int rows) { m_strip->setPos(columns, rows); }

void HandwritingPage::resizeEvent(QResizeEvent*) {
    placeActionButtons();
    paintSpicificSymbols();
}

void HandwritingPage::placeActionButtons() {
    const inkpad::ActionButtons b = actionButtonPlaces();
    m_drawBackBtn->setGeometry(b.drawBack);
    m_overWriteBtn->setGeometry(b.overWrite);
    m_firstScreenBtn->setGeometry(b.firstScreen);
}
