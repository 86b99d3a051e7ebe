/*
 * Builds a fixed 360×220 window at (100,100) holding a large captioned button above a DragPad, and
 * turns clicks and drags into text lines emitted through reported. A click also appends the
 * caption to a file in the folder CTools::get_current_user_dir returns. readyLine lists the home
 * folder and both widgets' rectangles in window coordinates, so a test can aim its input at them.
 */
#include "probewindow.h"

#include <DTitlebar>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>

#include "dragpad.h"
#include "dump_tool.h"

namespace {

// "x,y,w,h", e.g. QRect(10, 20, 30, 40) gives "10,20,30,40".
QString rectText(const QRect& r) {
    return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString pointText(const QPoint& p) { return QString("%1,%2").arg(p.x()).arg(p.y()); }

}  // namespace

ProbeWindow::ProbeWindow(QWidget* parent) : DMainWindow(parent) {
    setObjectName("probeWindow");
    setWindowTitle("gui_probe");
    // With these flags and WA_ShowWithoutActivating, showing the window neither raises it through
    // the manager nor takes the keyboard focus.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // DTitlebar ignores a hide while its window is not shown yet.
    titlebar()->QWidget::setVisible(false);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    button_ = new QPushButton(QString::fromUtf8("提交"), central);
    button_->setObjectName("submitButton");
    // A click on the button does not move the focus into this window either.
    button_->setFocusPolicy(Qt::NoFocus);
    QFont big = button_->font();
    big.setPixelSize(28);
    button_->setFont(big);
    button_->setMinimumHeight(56);
    pad_ = new DragPad(central);
    layout->addWidget(button_);
    layout->addWidget(pad_);
    setCentralWidget(central);
    // A fixed size and position keep the reported rectangles the same from run to run.
    setFixedSize(360, 220);
    move(100, 100);

    connect(button_, &QPushButton::clicked, this, &ProbeWindow::onClicked);
    connect(pad_, &DragPad::dragged, this, [this](const QPoint& from, const QPoint& to) {
        emit reported("dragged " + pointText(from) + " -> " + pointText(to));
    });
}

QString ProbeWindow::clicksFile() {
    return QString::fromStdString(CTools::get_current_user_dir()) + "/gui_probe-clicks.txt";
}

QString ProbeWindow::readyLine() const {
    return "ready home=" + QString::fromStdString(CTools::get_current_user_dir()) +
           " button=" + rectText(inWindow(button_)) + " pad=" + rectText(inWindow(pad_));
}

void ProbeWindow::onClicked() {
    QFile file(clicksFile());
    // QIODevice::Append creates the file when absent; if it cannot be opened, the line is not
    // written but the click is still reported.
    if (file.open(QIODevice::Append)) file.write(button_->text().toUtf8() + "\n");
    emit reported("clicked " + button_->text());
}

QRect ProbeWindow::inWindow(const QWidget* widget) const {
    // The widget's top-left corner mapped into this window, with the widget's own size.
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
}
