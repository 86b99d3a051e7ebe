// The panel's pen settings in the group "handwriting" of "inputmethod.ini".
// Read from the settings cache, which this process's own writes keep current.
#pragma once

#include <QColor>
#include <QString>

#include "appconfiguration.h"

class PenStyle {
public:
    // The process's pen settings, created on first use and never freed.
    static PenStyle* instance();

    int getPenColor();
    // The width index, clamped to 0..2.
    int getPenWidth();
    // time is clamped to 1..6 seconds.
    void getOnScreenEnable(int& time, bool& enable);
    QColor getPenRealColor();
    int getPenRealWidth();

    void setPenColor(QString color);
    void setPenWidth(QString width);
    // The switch and the delay in one save.
    void setOnScreenEnable(QString time, bool enable);
    // The dialog's four choices in one save, all or none: 0, or -1 when the
    // file kept what it held (the getters then give that).
    int setPenSettings(QString width, QString color, QString time, bool enable);

    // The settings store: its saveFailed tells when a setter's value did not
    // reach the file (the getters then go on giving what the file holds).
    AppConfiguration& configuration() { return m_config; }

    PenStyle();
    PenStyle(const PenStyle&) = delete;
    PenStyle& operator=(const PenStyle&) = delete;

private:
    static PenStyle* pen;

    QMap<QString, QVariant>* m_cache;
    AppConfiguration m_config;
};
