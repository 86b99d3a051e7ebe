/*
 * Drives the SpecialSymbol strip from the page's category group and its expand and collapse
 * buttons. funcStyleChanged keeps one category checked and repaints, and pushButtonClicked flips
 * between the one-row and the full table. paint rebuilds the strip from inkpad::stripTable, and
 * setPos records the table size and has place() set the strip's geometry from the expand button
 * and hide the listed widgets it overlaps. Category 0, the editing keys, is kept to one row, with
 * collapse hidden and both buttons disabled.
 */
#include "stripbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <utility>

#include "pagelogic.h"
#include "specialsymbol.h"

namespace {
// The strip's nominal cell size; the page places it at 30 x 28 right after.
constexpr int kCellWidth = 200;
constexpr int kCellHeight = 10;
}  // namespace

StripBar::StripBar(SpecialSymbol* symbol, QAbstractButton* zhanKai, QAbstractButton* shouQi,
                   QButtonGroup* group, std::vector<QWidget*> beneath)
    : m_symbol(symbol), m_zhanKai(zhanKai), m_shouQi(shouQi), m_group(group), m_beneath(std::move(beneath)) {}

void StripBar::start() {
    m_isMini = true;
    m_symbol->addControls(kCellWidth, kCellHeight, mini_gongneng, false);
    setPos(mini_gongneng.first().size(), mini_gongneng.size());
}

void StripBar::funcStyleChanged(int id) {
    // The button is checked first even when id is already current, so a repeated click leaves it
    // checked.
    if (QAbstractButton* b = m_group->button(id)) b->setChecked(true);
    if (id == m_category) return;
    if (QAbstractButton* old = m_group->button(m_category)) old->setChecked(false);
    m_category = id;
    paint();
}

void StripBar::pushButtonClicked(QAbstractButton* sender) {
    // Category 0 has no full table, so the mode does not flip there, and paint() forces it back to
    // one row anyway.
    if (m_category != 0) m_isMini = !m_isMini;
    if (sender == m_zhanKai) {
        m_zhanKai->hide();
        m_shouQi->show();
    } else {
        m_zhanKai->show();
        m_shouQi->hide();
    }
    paint();
}

void StripBar::paint() {
    m_symbol->clearLayout();
    if (m_category == 0) {
        m_isMini = true;
        m_zhanKai->show();
        m_shouQi->hide();
    }
    const SymbolTable* table = inkpad::stripTable(m_category, m_isMini);
    if (!table) return;
    m_symbol->addControls(kCellWidth, kCellHeight, *table, m_category != 0);
    setPos(table->isEmpty() ? 0 : table->first().size(), table->size());
}

void StripBar::setPos(int columns, int rows) {
    m_zhanKai->setEnabled(m_category != 0);
    m_shouQi->setEnabled(m_category != 0);
    m_columns = columns;
    m_rows = rows;
    place();
    m_symbol->show();
}

void StripBar::place() {
    const QRect g = m_zhanKai->geometry();
    m_symbol->setGeometry(inkpad::stripGeometry(g.x(), g.bottom(), m_columns, m_rows));
    for (QWidget* w : m_beneath) w->setVisible(!m_symbol->geometry().intersects(w->geometry()));
}
