/*
 * Builds the two holders for writing areas, with no candidate cells. Each page fills itself with
 * an ImeHWRegionLabel and forwards triggerHWOperator to the area's HWOperator, so clean reaches
 * the area as the "overwrite" operation.
 */
#include "hwpages.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "imehwregionlabel.h"

HWWidget::HWWidget(QWidget* parent, HwrReplyForwarder* forwarder, PenStyle* pen) : QWidget(parent) {
    setObjectName(QStringLiteral("HWWidget"));
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_region = new ImeHWRegionLabel(this, forwarder, pen);
    m_region->setObjectName(QStringLiteral("HWRegion_1"));
    layout->addWidget(m_region);
    m_region->setBackgroundStyle(0);
    connect(this, &HWWidget::triggerHWOperator, m_region, &ImeHWRegionLabel::HWOperator);
}

void HWWidget::clean() { emit triggerHWOperator(QStringLiteral("overwrite"), QString()); }

MWHWWidget::MWHWWidget(QWidget* parent, HwrReplyForwarder* forwarder, PenStyle* pen) : QWidget(parent) {
    setObjectName(QStringLiteral("MWHWWidget"));
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget then makes the scroll area own it.
    m_region = new ImeHWRegionLabel(nullptr, forwarder, pen);
    m_region->setObjectName(QStringLiteral("HWRegion_2"));
    // The area is fixed far larger than the viewport and both scroll bars are off, so only its
    // top-left part is visible.
    m_region->setFixedSize(7000, 5000);
    m_scroll->setWidget(m_region);
    layout->addWidget(m_scroll);
    m_region->setBackgroundStyle(1);
    connect(this, &MWHWWidget::triggerHWOperator, m_region, &ImeHWRegionLabel::HWOperator);
}

void MWHWWidget::clean() { emit triggerHWOperator(QStringLiteral("overwrite"), QString()); }

// Only repaints; the strokes are kept.
void MWHWWidget::reload() { m_region->update(); }
