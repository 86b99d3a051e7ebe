/*
 * Copies each Active palette brush into the Inactive group of the application palette, now and
 * again on every palette change. It also registers fallback fonts for "Noto Sans".
 */
#include "panellook.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStringList>

namespace {

QPalette activeInBothGroups(QPalette palette) {
    // Walks every colour role index from 0 to NColorRoles minus one.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QPalette::ColorRole r = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
    }
    return palette;
}

void keepActiveColours() {
    const QPalette now = QApplication::palette();
    const QPalette wanted = activeInBothGroups(now);
    // Setting the palette announces a change again; an equal one ends it.
    if (wanted != now) QApplication::setPalette(wanted);
}

}  // namespace

void usePanelLook() {
    keepActiveColours();
    // The connection's context is qApp, so it lasts as long as the application; each call adds
    // another connection.
    QObject::connect(qApp, &QGuiApplication::paletteChanged, qApp,
                     [](const QPalette&) { keepActiveColours(); });
    QFont::insertSubstitutions(QStringLiteral("Noto Sans"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
}
