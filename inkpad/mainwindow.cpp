/*
 * Builds the panel's always-on-top window with no window-manager frame. It holds a title row, a
 * column of two tab labels and a stacked layout showing the single-character page (index 0) or the
 * line page (index 1). Presses on the tabs, filtered by the window, switch pages. The window
 * handles its own mouse events to be dragged and, on the line page only, resized from the zone
 * under the pointer. The settings dialog's planChanged repaints the window and reloads the line
 * page.
 */
#include "mainwindow.h"

#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QStackedLayout>

#include "handwritinglogic.h"
#include "inkpadresources.h"
#include "mainwindow_ui.h"

namespace {
// Both names are image files under :/res/. Hovering also paints a grey background.
QString titleButtonStyle(const char* image, const char* hoverImage) {
    return QStringLiteral(
               "QPushButton{background-repeat: no-repeat;background-position:center;border:none;outline:none;"
               "background-image:url(:/res/%1);}\n"
               "QPushButton:hover{background-color: #C7CACF ;background-image:url(:/res/%2)}")
        .arg(QLatin1String(image), QLatin1String(hoverImage));
}

Dtk::Widget::DPushButton* titleButton(QWidget* parent, const char* name, const char* image,
                                      const char* hover) {
    auto* b = new Dtk::Widget::DPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(30, 20);
    b->setStyleSheet(titleButtonStyle(image, hover));
    return b;
}

TableStyleLabel* tabLabel(QWidget* parent, const char* name, const QString& text) {
    auto* t = new TableStyleLabel(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setMinimumSize(68, 40);
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    t->setText(text);
    return t;
}
}  // namespace

// Both pages get the same forwarder and pen, and are first added to horizontalLayout beside the
// tab column; initalizeLayout later inserts them into the stack. connectSlotsByName wires the
// on_<name>_clicked slots by the object names set here, so renaming a button disconnects its slot.
void Ui_MainWindow::setupUi(QMainWindow* window, HwrReplyForwarder* forwarder, PenStyle* pen) {
    using Dtk::Widget::DLabel;
    window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(620, 430);
    window->setMinimumSize(610, 430);
    window->setMouseTracking(true);
    window->setStyleSheet(QStringLiteral("QMainWindow{border :1px solid  #d6d6d6;}"));
    window->setWindowTitle(QStringLiteral("MainWindow"));

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    centralWidget->setMouseTracking(true);
    verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(0);
    // The title row keeps the style's default margin on the left and bottom, and none at the top
    // and right.
    const int defaultMargin = centralWidget->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    horizontalLayout_2->setContentsMargins(defaultMargin, 0, 0, defaultMargin);
    label_3 = new DLabel(centralWidget);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setMinimumHeight(40);
    label = new DLabel(centralWidget);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(95, 24);
    label->setStyleSheet(QStringLiteral("border-image: url(:/res/logo.png);"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HWSetting = titleButton(centralWidget, "HWSetting", "setting-inactive.png", "setting-active.png");
    SymbolMini = titleButton(centralWidget, "SymbolMini", "min.png", "min.png");
    SymbolCancel = titleButton(centralWidget, "SymbolCancel", "close.png", "close_red.png");
    label_4 = new DLabel(centralWidget);
    label_4->setObjectName(QStringLiteral("label_4"));
    horizontalLayout_2->addWidget(label_3);
    horizontalLayout_2->addWidget(label);
    horizontalLayout_2->addItem(new QSpacerItem(338, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_2->addWidget(HWSetting);
    horizontalLayout_2->addWidget(SymbolMini);
    horizontalLayout_2->addWidget(SymbolCancel);
    horizontalLayout_2->addWidget(label_4);
    verticalLayout->addLayout(horizontalLayout_2);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(0);
    widget_left = new QWidget(centralWidget);
    widget_left->setObjectName(QStringLiteral("widget_left"));
    widget_left->setMouseTracking(true);
    widget_left->setStyleSheet(
        QStringLiteral("QWidget{border:1px solid #d6d6d6; background-color:#EFF2F7;}"));
    gridLayout = new QGridLayout(widget_left);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    verticalLayout_2->setContentsMargins(-1, 0, -1, -1);
    OneWordHWLabel = tabLabel(widget_left, "OneWordHWLabel", QStringLiteral("\n单字\n手写\n"));
    MoreWordHWLabel = tabLabel(widget_left, "MoreWordHWLabel", QStringLiteral("\n多字\n行写\n"));
    verticalLayout_2->addWidget(OneWordHWLabel);
    verticalLayout_2->addWidget(MoreWordHWLabel);
    verticalLayout_2->addItem(new QSpacerItem(20, 218, QSizePolicy::Minimum, QSizePolicy::Expanding));
    gridLayout->addLayout(verticalLayout_2, 0, 0);
    horizontalLayout->addWidget(widget_left);
    widget_2 = new MWHWWidget(centralWidget, forwarder, pen);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setMouseTracking(true);
    horizontalLayout->addWidget(widget_2);
    widget = new HWWidget(centralWidget, forwarder, pen);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMouseTracking(true);
    horizontalLayout->addWidget(widget);
    verticalLayout->addLayout(horizontalLayout);

    window->setCentralWidget(centralWidget);
    QMetaObject::connectSlotsByName(window);
}

// Resources are registered before setupUi, whose style sheets point at :/res images. m_initialSize
// is taken after the layout is built; the single-character tab resizes back to it.
MainWindow::MainWindow(QWidget* parent, HwrReplyForwarder* forwarder, PenStyle* pen)
    : Dtk::Widget::DMainWindow(parent), ui(new Ui_MainWindow), m_initialSize(-1, -1), m_dialog(nullptr, pen) {
    initInkpadResources();
    // With the window manager bypassed, the window gets no frame, so dragging and resizing are
    // done by the mouse handlers below.
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    ui->setupUi(this, forwarder, pen);
    m_currentIndex = 0;
    initalizeEventFilter();
    initalizeLayout();
    ui->SymbolMini->hide();
    m_leftDown = false;
    m_zone = inkpad::kZoneNone;
    m_initialSize = size();
    connect(&m_dialog, &Dialog::planChanged, this, [this] {
        update();
        ui->widget_2->reload();
    });
}

MainWindow::~MainWindow() {
    clearLayout();
    delete ui;
}

// setCustomStyle(false) is the selected look, matching the starting m_currentIndex of 0;
// eventFilter keeps that pairing.
void MainWindow::initalizeEventFilter() {
    ui->OneWordHWLabel->installEventFilter(this);
    ui->MoreWordHWLabel->installEventFilter(this);
    ui->OneWordHWLabel->m_index = 0;
    ui->OneWordHWLabel->setCustomStyle(false);
    ui->MoreWordHWLabel->m_index = 1;
    ui->MoreWordHWLabel->setCustomStyle(true);
}

// Stack indexes must equal the tabs' m_index values, which eventFilter passes straight to
// setCurrentIndex.
void MainWindow::initalizeLayout() {
    m_stack = new QStackedLayout();
    m_stack->insertWidget(0, ui->widget);
    m_stack->insertWidget(1, ui->widget_2);
    ui->horizontalLayout->addLayout(m_stack);
}

void MainWindow::setMenuStyle(const int& index, const bool& style) {
    if (index == 0)
        ui->OneWordHWLabel->setCustomStyle(style);
    else if (index == 1)
        ui->MoreWordHWLabel->setCustomStyle(style);
}

// Switches only on a press on the other tab, and only while the pointer is outside any resize
// zone. The old tab gets the unselected look and the new page's clean() is called. Going back to
// the single-character page also restores the starting size, since that page cannot be resized.
// The event is passed on in every case.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* tab = qobject_cast<TableStyleLabel*>(watched);
    if (tab && (tab == ui->OneWordHWLabel || tab == ui->MoreWordHWLabel) && tab->m_index != m_currentIndex &&
        event->type() == QEvent::MouseButtonPress && m_zone == inkpad::kZoneNone) {
        setMenuStyle(m_currentIndex, true);
        setMenuStyle(tab->m_index, false);
        m_currentIndex = tab->m_index;
        m_stack->setCurrentIndex(m_currentIndex);
        if (m_currentIndex == 0) {
            ui->widget->clean();
            resize(m_initialSize);
        } else {
            ui->widget_2->clean();
        }
    }
    return Dtk::Widget::DMainWindow::eventFilter(watched, event);
}

void MainWindow::region(const QPoint& global) {
    m_zone = inkpad::resizeZone(global, geometry().topLeft(), geometry().bottomRight());
    setCursor(inkpad::zoneCursor(m_zone));
}

// The offset is stored for any button, but only the left button sets m_leftDown, which dragging
// and resizing need.
void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        m_leftDown = true;
    }
    m_dragOffset = event->globalPos() - pos();
}

// m_zone is not updated while the button is held, so a resize keeps its edge. Switching tabs needs
// m_zone to be None, and region is never called on the single-character page. So there m_zone
// stays None and a drag always moves the window.
void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint g = event->globalPos();
    if (!m_leftDown) {
        // The single-character tab can be dragged but not resized.
        if (m_currentIndex != 0) region(g);
        return;
    }
    if (m_zone == inkpad::kZoneNone) {
        move(g - m_dragOffset);
        return;
    }
    // resizedGeometry gets minimumSize, the 610 by 430 set in setupUi, as its lower limit.
    setGeometry(
        inkpad::resizedGeometry(m_zone, g, geometry().topLeft(), geometry().bottomRight(), minimumSize()));
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_leftDown = false;
    releaseMouse();
    setCursor(Qt::ArrowCursor);
}

void MainWindow::on_HWSetting_clicked() { m_dialog.show(); }

void MainWindow::on_SymbolMini_clicked() { showMinimized(); }

void MainWindow::on_SymbolCancel_clicked() { close(); }

// Called from the destructor before ui is deleted. Each widget in the row, such as the tab column,
// is detached and deleted with its item. A nested layout (the stack) has its widgets and items
// deleted before the layout itself; m_stack is nulled when it is that layout.
void MainWindow::clearLayout() {
    QLayout* row = ui->horizontalLayout;
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setParent(nullptr);
            delete w;
            delete item;
        } else if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* w = child->widget()) {
                    w->setParent(nullptr);
                    delete w;
                }
                delete child;
            }
            if (inner == m_stack) m_stack = nullptr;
            delete inner;
        } else {
            delete item;
        }
    }
}
