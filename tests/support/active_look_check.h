// The colours of a window that is never the active one (a floating panel that
// takes no focus): Qt paints it with its palette's Inactive group, which DTK's
// application palette makes paler than the Active one. Tests install such a
// palette, build the window and ask which widgets would still look inactive.
#pragma once

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace activelook {

// While alive, the application palette has pale Inactive text and selection
// colours (DTK's own: #8A91A1 text, #63B0FC selection, against #414D68 and #0081FF).
class PaleInactivePalette {
public:
    PaleInactivePalette() : m_saved(QApplication::palette()) {
        QPalette p = m_saved;
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            p.setColor(QPalette::Active, role, QColor("#414D68"));
            p.setColor(QPalette::Inactive, role, QColor("#8A91A1"));
        }
        p.setColor(QPalette::Active, QPalette::Highlight, QColor("#0081FF"));
        p.setColor(QPalette::Inactive, QPalette::Highlight, QColor("#63B0FC"));
        QApplication::setPalette(p);
    }
    ~PaleInactivePalette() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// "<object name>: <role>" for each widget under `top` (itself included) whose
// Inactive text or selection colour differs from its Active one.
inline QStringList inactiveLooks(QWidget* top) {
    QStringList found;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        const QPalette p = w->palette();
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Highlight}) {
            if (p.color(QPalette::Inactive, role) != p.color(QPalette::Active, role))
                found << QString("%1 (%2): role %3")
                             .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                             .arg(int(role));
        }
    }
    return found;
}

}  // namespace activelook
