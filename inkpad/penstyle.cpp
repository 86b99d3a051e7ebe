/*
 * Reads the pen settings from the configuration's own key map through m_cache, clamping the width
 * index and the pen-lift delay and mapping them to real colour and width with inkpad helpers. The
 * setters write keys through the same AppConfiguration, and the combined setters do it in one
 * call.
 */
#include "penstyle.h"

#include "handwritinglogic.h"

namespace {
const QString kColorKey = QStringLiteral("handwriting/paint_color");
const QString kWidthKey = QStringLiteral("handwriting/paint_width");
const QString kLiftEnableKey = QStringLiteral("handwriting/pen_lifting_screen_enable");
const QString kLiftTimeKey = QStringLiteral("handwriting/pen_lifting_screen_time");
}  // namespace

PenStyle* PenStyle::pen = nullptr;

PenStyle* PenStyle::instance() {
    if (!pen) pen = new PenStyle;
    return pen;
}

// m_cache is declared before m_config, so it is pointed at m_config's map here in the body, after
// m_config exists; both live and die with this object.
PenStyle::PenStyle() : m_cache(nullptr), m_config(nullptr) { m_cache = &m_config.m_configMap; }

// The non-const operator[] inserts a null entry for a missing key, which toInt reads as 0.
int PenStyle::getPenColor() { return (*m_cache)[kColorKey].toInt(); }

int PenStyle::getPenWidth() { return inkpad::clampPenWidthIndex((*m_cache)[kWidthKey].toInt()); }

void PenStyle::getOnScreenEnable(int& time, bool& enable) {
    time = inkpad::clampPenLiftDelay((*m_cache)[kLiftTimeKey].toInt());
    enable = (*m_cache)[kLiftEnableKey].toBool();
}

QColor PenStyle::getPenRealColor() { return inkpad::penColorOf(getPenColor()); }

int PenStyle::getPenRealWidth() { return inkpad::penWidthOf(getPenWidth()); }

void PenStyle::setPenColor(QString color) { m_config.writeConfigurationByNode(kColorKey, color); }

void PenStyle::setPenWidth(QString width) { m_config.writeConfigurationByNode(kWidthKey, width); }

void PenStyle::setOnScreenEnable(QString time, bool enable) {
    m_config.writeConfigurationByNodes({{kLiftEnableKey, enable}, {kLiftTimeKey, time}});
}

int PenStyle::setPenSettings(QString width, QString color, QString time, bool enable) {
    return m_config.writeConfigurationByNodes(
        {{kWidthKey, width}, {kColorKey, color}, {kLiftEnableKey, enable}, {kLiftTimeKey, time}});
}
