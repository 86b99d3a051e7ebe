#include "dialogclosebutton.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

#include "prefcenterresources.h"

namespace prefcenter {

namespace {

// DTK's dialog lays its own (empty) title label over the top strip when it is
// shown; the button is raised above it each time.
class RaiseOnShow : public QObject {
public:
    explicit RaiseOnShow(QWidget* button) : QObject(button), m_button(button) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) m_button->raise();
        return false;
    }

private:
    QWidget* m_button;
};

}  // namespace

QPushButton* addDialogCloseButton(QDialog* dialog) {
    initPrefcenterResources();
    auto* button = new QPushButton(dialog);
    button->setObjectName("pushButton_close");
    button->setFixedSize(20, 20);
    // Inside the 2-pixel frame and below the blue rule along the top.
    button->move(dialog->width() - 2 - 8 - button->width(), 8);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QPushButton{border:none;background-image:url(:/res/close.png);}\n"
        "QPushButton:hover{background-color:#C7CACF;background-image:url(:/res/close_red.png);}");
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog] {
        dialog->reject();
        // The moment it left the screen, for whoever measures how soon a dialog goes.
        qDebug().noquote() << "addDialogCloseButton |" << dialog->objectName()
                           << "closed by its close button";
    });
    dialog->installEventFilter(new RaiseOnShow(button));
    return button;
}

}  // namespace prefcenter
