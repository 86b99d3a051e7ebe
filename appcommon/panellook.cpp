#include "panellook.h"

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QWidget>

void keepActiveLook(QWidget* window) {
    QPalette palette = window->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QPalette::ColorRole r = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
    }
    window->setPalette(palette);
}

void usePanelFonts() {
    QFont::insertSubstitutions(QStringLiteral("Noto Sans"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
}
