// The defaults that the graphical programs write into "inputmethod.ini" for
// every key the file lacks, in the order they are written.
#pragma once

#include <QString>
#include <QVariant>
#include <vector>

struct AppConfigDefault {
    const char* key;   // group and name joined by "/"
    bool isBool;       // stored as a boolean ("true"/"false") rather than as text
    const char* text;  // the text default when !isBool
    bool flag;         // the boolean default when isBool

    QVariant value() const { return isBool ? QVariant(flag) : QVariant(QString::fromUtf8(text)); }
};

// The 41 rows every program writes; the handwriting panel also keeps its
// auto-sync switch, which sits right after the speech keys.
std::vector<AppConfigDefault> appConfigDefaults(bool withAutoSync);
