/*
 * Builds the floating symbol panel and sends clicked symbols to the module. The constructor fills
 * the designer form, fills one page per entry of kSymbolTabs and stacks them, creates the row of
 * recently used buttons, loads that row from the store and opens the IPC client. A press on a tab
 * goes through eventFilter, which restyles the labels and switches the page. A symbol pressed on a
 * page or in the row moves to the front of the row and goes out through commit. The row is written
 * back to the store on the close button, at quit and on a session's data request.
 */
#include "mainwindow.h"

#include <DPushButton>
#include <DTitlebar>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QStackedLayout>

#include "dongle_log.h"
#include "imegrpcclientmgri.h"
#include "imeipccommands.h"
#include "programlog.h"
#include "recentrow.h"
#include "savefailurenotice.h"
#include "specialsymbol.h"
#include "symboltables.h"
#include "tablestylelabel.h"
#include "ui_mainwindow.h"
#include "usesymbolconf.h"

namespace {

const char kCloseStyle[] =
    "QPushButton{background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;background-image:"
    "url(%1);}QPushButton:hover{background-color: %2 ;background-image:url(%3);background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;color:%4;}QPushButton:pressed{background-"
    "color: "
    "%2;background-image:url(%3);background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;color:%4;}";
const char kClearStyle[] =
    "QPushButton{background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;background-image:"
    "url(%1);}QPushButton:hover{background-color: red;background-repeat: "
    "no-repeat;background-position:center;border:none;outline:none;background-image:url(%2);}";

}  // namespace

// A null store or ipc falls back to the process-wide instance, so callers can pass their own.
MainWindow::MainWindow(QWidget* parent, UseSymbolConf* store, GrpcClient::ImeGrpcClientMgrI* ipc)
    : Dtk::Widget::DMainWindow(parent),
      ui(new Ui_MainWindow),
      m_store(store ? store : UseSymbolConf::instance()),
      m_ipc(ipc ? ipc : GrpcClient::GetImeGrpcClientMgrI()) {
    // Above the others and outside the window manager's focus handling, so the
    // application under the panel keeps the keyboard focus.
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    // Creates the form's children, among them the tab labels and page widgets that the later
    // findChild lookups need by object name.
    ui->setupUi(this);
    // The title bar is hidden when shown; its shadow strip would stay below
    // where the bar was and paint a white band across the borders and the
    // recently used row. DTK deletes the strip later, from the event loop.
    setTitlebarShadowEnabled(false);
    // The caption reaches below the top of the row's layout widget, which
    // would paint over its lower part.
    ui->label_4->raise();

    // %1 is the normal picture, %2 the hover and pressed background, %3 the hover picture and %4
    // the text colour.
    ui->SymbolCancel->setStyleSheet(QString::fromLatin1(kCloseStyle)
                                        .arg(skinImage("close.png"), QStringLiteral("#C7CACF"),
                                             skinImage("close_red.png"), QStringLiteral("#EFF3F5")));
    ui->label->setPixmap(QPixmap(skinImage("usercb-logo.png")));
    ui->SymbolClear->setStyleSheet(
        QString::fromLatin1(kClearStyle)
            .arg(skinImage("symbolclear.png"), skinImage("symbolclear-white.png")));
    ui->SymbolMini->hide();

    // Order matters: the labels get their indexes and styles, the pages are built from their
    // tables, and the row buttons exist before preInitalizeSymbolUse counts them.
    initalizeEventFilter();
    ControlsInit();
    initalizeRectSymbolsCtrl();

    m_pageLayout = new QStackedLayout;
    // Pages go in tab order, so a label's m_index is also the index of its page in the stack.
    for (const SymbolTab& t : kSymbolTabs) m_pageLayout->addWidget(findChild<SpecialSymbol*>(t.pageName));
    ui->verticalLayout->addLayout(m_pageLayout);
    m_pageLayout->setCurrentIndex(0);

    preInitalizeSymbolUse();
    // A logout or a termination signal ends the program without the close
    // button; the row is kept then as well.
    if (QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Both connections use this window as context, so they are dropped when it is destroyed.
        connect(app, &QCoreApplication::aboutToQuit, this, &MainWindow::saveRecentRow);
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { saveRecentRow(); });
    }
    // Registers this process as the kClientSymbolPad client; commit sends under the same name.
    initalizeGrpc();
}

void MainWindow::showAsPanel() {
    show();
    titlebar()->hide();
}

MainWindow::~MainWindow() {
    // Runs while ui still exists, since it walks ui->verticalLayout.
    ClearLayout();
    delete ui;
}

TableStyleLabel* MainWindow::tab(int index) const {
    if (index < 0 || index >= kSymbolTabCount) return nullptr;
    return findChild<TableStyleLabel*>(kSymbolTabs[index].labelName);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        TableStyleLabel* pressed = qobject_cast<TableStyleLabel*>(watched);
        // A press on the current tab, or on an object that is not a tab label, changes nothing.
        if (pressed && pressed->m_index != m_currentTab) {
            setMenuStyle(m_currentTab, true);
            setMenuStyle(pressed->m_index, false);
            m_currentTab = pressed->m_index;
            // Example: from tab 0, a press on the label with m_index 3 unselects label 0, selects
            // label 3 and shows page 3.
            m_pageLayout->setCurrentIndex(m_currentTab);
        }
    }
    // The event is never swallowed, so the label still receives its press.
    return QObject::eventFilter(watched, event);
}

void MainWindow::setMenuStyle(const int& index, const bool& unselected) {
    if (TableStyleLabel* label = tab(index)) label->setCustomStyle(unselected);
}

void MainWindow::initalizeEventFilter() {
    for (int i = 0; i < kSymbolTabCount; ++i) {
        TableStyleLabel* label = tab(i);
        label->installEventFilter(this);
        label->m_index = i;
        // Only tab 0 starts selected, which matches the start value of m_currentTab and the first
        // page of the stack.
        setMenuStyle(i, i != 0);
    }
}

int MainWindow::ControlsInit() {
    OptionsInit();
    TabLayoutInit();
    return 0;
}

int MainWindow::OptionsInit() { return 0; }

int MainWindow::TabLayoutInit() {
    // Each index from 0 to 12 appears once, so every page is filled exactly once; the list sets
    // only the order in which they are built.
    static const int kOrder[kSymbolTabCount] = {12, 0, 1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    for (int index : kOrder) {
        SpecialSymbol* page = findChild<SpecialSymbol*>(kSymbolTabs[index].pageName);
        page->addControls(*kSymbolTabs[index].table);
        connect(page, SIGNAL(triggerTableSymbolPress(QString)), this, SLOT(on_symbolsPress(QString)));
    }
    return 0;
}

void MainWindow::initalizeRectSymbolsCtrl() {
    for (int i = 0; i < recentrow::kSize; ++i) {
        Dtk::Widget::DPushButton* button = new Dtk::Widget::DPushButton(ui->layoutWidget);
        connect(button, SIGNAL(clicked()), this, SLOT(on_RectSymbolUsed_clicked()));
        button->setObjectName(QStringLiteral("RectSymBtn1_%1").arg(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumSize(28, 30);
        // The last button keeps its right border.
        button->setStyleSheet(SpecialSymbol::toolBtn_sytle.arg(
            i < recentrow::kSize - 1 ? QStringLiteral("border-right: none;") : QString()));
        // Every button goes in grid row 0 at column i, so layout item i is place i of the row.
        ui->gridLayout->addWidget(button, 0, i);
    }
}

QStringList MainWindow::recentTexts() const {
    QStringList texts;
    for (int i = 0; i < ui->gridLayout->count(); ++i) {
        QAbstractButton* button = qobject_cast<QAbstractButton*>(ui->gridLayout->itemAt(i)->widget());
        // An item that is not a button gives an empty text, which keeps the list as long as the
        // layout.
        texts << (button ? button->text() : QString());
    }
    return texts;
}

void MainWindow::setRecentTexts(const QStringList& texts) {
    // Stops at the shorter of the two; places past the end of a short list keep their text.
    for (int i = 0; i < ui->gridLayout->count() && i < texts.size(); ++i) {
        if (QAbstractButton* button = qobject_cast<QAbstractButton*>(ui->gridLayout->itemAt(i)->widget()))
            button->setText(texts[i]);
    }
}

void MainWindow::recentlySymbolUse(QString symbol) {
    QStringList texts = recentTexts();
    // Example: with the row [a, b, c], a press on c gives [c, a, b]; a press on x, which is not in
    // the row, gives [x, a, b] and c drops out.
    recentrow::moveToFront(texts, symbol);
    setRecentTexts(texts);
}

void MainWindow::preInitalizeSymbolUse() {
    // The stored list is sized to the buttons present, so a longer stored list is cut to that
    // count.
    setRecentTexts(recentrow::fromStored(m_store->loadUseSymbolsConf(), ui->gridLayout->count()));
}

QString MainWindow::storeRecentRow() {
    // Empty places are dropped, and "&&" is stored as "&".
    m_store->saveUseSymbolsConf(recentrow::toStored(recentTexts()));
    return m_store->takeSaveFailure();
}

void MainWindow::saveRecentRow() {
    const QString failure = storeRecentRow();
    // The program is ending (the session, a signal, its last window): nobody
    // would read a message now; the store has logged the failure.
    if (!failure.isEmpty())
        DONGLELOG_WARN("MainWindow::saveRecentRow | the program ends without keeping the row: %s",
                       failure.toUtf8().constData());
}

bool MainWindow::saveRecentRowOrTell() {
    const QString failure = storeRecentRow();
    if (failure.isEmpty()) return true;
    // The row the user leaves is not kept: behind the message the window shows
    // the one that is, which the next start shows too.
    preInitalizeSymbolUse();
    appcommon::showSaveFailure(this, QString::fromStdString(m_store->confPath()), failure);
    return false;
}

void MainWindow::initalizeGrpc() {
    m_ipc->GlobalInitalizeGrpc();
    m_ipc->NewGrpcClient(imeipc::kClientSymbolPad);
}

void MainWindow::commit(const QString& shown) {
    // The ampersand's button text "&&" goes out as "&"; any other text goes out as shown.
    const QString symbol = recentrow::symbolText(shown);
    ImeGrpcParam params{{imeipc::kParamStr, symbol.toStdString()}};
    DONGLELOG_INFO("MainWindow::on_symbolsPress | params:%s", loggableText(symbol).toUtf8().constData());
    // The body carries the client name, the commit command and the symbol; the remaining arguments
    // are empty strings, false and 0.
    ImeParamsBody body(imeipc::kClientSymbolPad, imeipc::kCmdCommit, params, "", false, 0, "", false);
    m_ipc->AsyncSendData(body);
}

void MainWindow::on_symbolsPress(QString symbol) {
    recentlySymbolUse(symbol);
    commit(symbol);
}

void MainWindow::on_RectSymbolUsed_clicked() {
    QAbstractButton* button = qobject_cast<QAbstractButton*>(sender());
    if (!button || button->text().isEmpty()) return;
    const QString shown = button->text();
    recentlySymbolUse(shown);
    commit(shown);
}

void MainWindow::on_SymbolClear_clicked() {
    QStringList empty;
    // Only the buttons are cleared; the store keeps the old row until the next save at close or
    // quit.
    for (int i = 0; i < ui->gridLayout->count(); ++i) empty << QString();
    setRecentTexts(empty);
}

void MainWindow::on_SymbolCancel_clicked() {
    saveRecentRowOrTell();
    close();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        m_dragging = true;
    }
    // Offset from the window's corner to the cursor, so a drag keeps the grab point under the
    // cursor: a press at (300, 200) with the window at (100, 50) gives an offset of (200, 150).
    m_dragOffsetX = event->globalPos().x() - pos().x();
    m_dragOffsetY = event->globalPos().y() - pos().y();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) move(event->globalPos().x() - m_dragOffsetX, event->globalPos().y() - m_dragOffsetY);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ArrowCursor);
        m_dragging = false;
    }
}

void MainWindow::ClearLayout() {
    QLayoutItem* item;
    // Takes items off the layout until it is empty; each widget is unparented before it is
    // deleted.
    while ((item = ui->verticalLayout->takeAt(0)) != nullptr) {
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);
            delete widget;
        } else if (QLayout* layout = item->layout()) {
            QLayoutItem* inner;
            while ((inner = layout->takeAt(0)) != nullptr) {
                if (QWidget* widget = inner->widget()) {
                    widget->setParent(nullptr);
                    delete widget;
                }
                delete inner;
            }
            delete layout;
            // A layout is its own layout item, so deleting item as well would free it twice.
            continue;
        }
        delete item;
    }
}
