#include "mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "accountflight.h"
#include "accountpage.h"
#include "accountstate.h"
#include "appbuttonlabel.h"
#include "appsearchline.h"
#include "basicpage.h"
#include "celldictaside.h"
#include "celldictdialog.h"
#include "celldownloads.h"
#include "cellrules.h"
#include "customtable.h"
#include "dictionarypage.h"
#include "lookforpwddialog.h"
#include "navigation.h"
#include "pinyinpage.h"
#include "prefcenterresources.h"
#include "savefailurenotice.h"
#include "searchcontentwidget.h"
#include "shortcutpage.h"
#include "speechpage.h"
#include "suredialog.h"
#include "unreadableini.h"
#include "userfileswap.h"
#include "userregdialog.h"
#include "wubipage.h"

MainWindow::MainWindow(QWidget* parent) : DMainWindow(parent) {
    initPrefcenterResources();
    setObjectName("MainWindow");
    resize(666, 462);
    setMinimumSize(666, 462);
    setMaximumSize(666, 462);
    QFont plain = font();
    plain.setKerning(false);
    setFont(plain);
    setStyleSheet("QMainWindow{border:none;}");
    setWindowTitle("塔文输入法设置");

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(central);
    left->setObjectName("widget_9");
    left->setFixedWidth(167);
    left->setStyleSheet("#widget_9{border:none;background-color: rgb(239, 242, 247);}");
    auto* right = new QWidget(central);
    right->setObjectName("widget_8");
    right->setStyleSheet(
        "#widget_8{border-width: 2px;border-style:solid;border-color: rgb(239, 242, "
        "247);background-color:#FFFFFF;}");
    row->addWidget(left);
    row->addWidget(right);
    setCentralWidget(central);

    buildLeftColumn(left);
    buildRightColumn(right);
    QMetaObject::connectSlotsByName(this);

    // Search: the result list stays hidden until the search shows results.
    connect(m_search, &QLineEdit::textChanged, m_search, &AppSearchLine::notify);
    m_results->hide();
    connect(m_results, qOverload<const QString&>(&SearchContentWidget::itemClicked), this,
            &MainWindow::searchItemClicked);
    connect(m_search, &QLineEdit::textEdited, m_results, &SearchContentWidget::startSearch);
    connect(m_search, &AppSearchLine::close, m_results, &SearchContentWidget::notifyClose);
    m_search->setAttribute(Qt::WA_TranslucentBackground, false);
    m_results->setAttribute(Qt::WA_TranslucentBackground, false);

    for (int i = 0; i < prefcenter::kPageCount; ++i) {
        m_labels[i]->installEventFilter(this);
        m_labels[i]->pageIndex = i;
        m_labels[i]->setCustomStyle(i != 0);
    }
    setMenuStyle(m_current, false);

    init();

    m_pinyin->createChooser(this);
    m_conflict.hide();
    m_shortcut->bindShortcutBoxes();
    // Connected only now: the first filling of the grouped controls writes nothing.
    for (int i = 0; i < prefcenter::kPageCount; ++i) {
        page(i)->connectGroups();
    }
    connect(m_basic, &BasicPage::managerRequested, this, &MainWindow::startManager);
    connect(m_basic, &BasicPage::conflictEditorRequested, this, &MainWindow::openConflictEditor);
    connect(m_account, &AccountPage::loginRequested, this, &MainWindow::openLogin);
    connect(m_account, &AccountPage::logoutRequested, this, &MainWindow::confirmLogout);
    connect(&m_login, &UserLoginDialog::loginSuccess, this, &MainWindow::on_login);
    connect(&m_login, &UserLoginDialog::logoutNotify, this, &MainWindow::on_logout);
    // A fresh dialog for each use, without a parent, as the login dialog runs it.
    m_login.setRegisterDialog([] {
        UserRegDialog dialog;
        return dialog.exec();
    });
    m_login.setLookforDialog([] {
        LookforPwdDialog dialog;
        return dialog.exec();
    });
    m_sync = new AccountSync(&m_config, m_account, this);
    connect(m_account, &AccountPage::backupRequested, m_sync, [this] { m_sync->backup(); });
    connect(m_account, &AccountPage::restoreRequested, m_sync, [this] { m_sync->restore(); });
    connect(m_sync, &AccountSync::cloudDictsResyncRequested, this, [this] {
        m_resync.run();
        qDebug().noquote() << "MainWindow | cloud dictionaries compared after a restore";
    });
    connect(m_sync, &AccountSync::settingsReloaded, this, [this] {
        init();
        qDebug().noquote() << "MainWindow | pages filled again after a restore";
    });
    bindCellDictResync();
    // An install that ends after the browser closed shows on the page at once,
    // and the browser opened again marks it installed.
    connect(CellDownloads::process(), &CellDownloads::stepReached, this, [this](UserDict*, int rc, int) {
        if (rc == prefcenter::kStepInstalled) m_dictionary->cellTable()->refresh();
    });
    for (int i = 0; i < prefcenter::kPageCount; ++i) {
        page(i)->hideUnoffered();
    }
    connect(&m_config, &AppConfiguration::saveFailed, this, &MainWindow::noteSaveFailure);
}

void MainWindow::noteSaveFailure(const QString& file, const QString& reason) {
    m_failedFile = file;
    m_failureReason = reason;
    if (m_failureNoted) {
        return;
    }
    m_failureNoted = true;
    QTimer::singleShot(0, this, [this] {
        // Controls set back from the cache write again; those writes fail the
        // same way and are covered by this message.
        init();
        appcommon::showSaveFailure(this, m_failedFile, m_failureReason);
        m_failureNoted = false;
    });
}

void MainWindow::bindCellDictResync() {
    // Before: the dictionary page's list; the refresh re-reads the group; the
    // module loads an added dictionary from its file, or fetches it by its id.
    m_resync.setSource(
        [this] {
            QList<InstalledCellDict> out;
            for (const UserDict& d : m_dictionary->cellTable()->getUserDict()) {
                out.append({d.first, m_dictionary->cellDictDialog()->folderPath() + d.first + ".bin"});
            }
            return out;
        },
        [this] { m_dictionary->cellTable()->refresh(); });
    // Judged as the file came in (a login, logout or restore reloads it
    // first), not only as it is once the defaults went in.
    m_resync.setRecordCheck([this] {
        return m_config.readWholeAtReload() && appcommon::iniFileReadsWhole(m_config.m_settings->fileName());
    });
    // While an account is logged in, a dictionary of the user's goes aside
    // with the user's files instead of being deleted.
    m_resync.setKeeper([](const CellDictMessage& m) {
        return CellDictAside::keepsFile(CellDictAside::takeOutOfUse(UserFileSwap::home(), m.path));
    });
    m_resync.setSender([this](const CellDictMessage& m) {
        m_dictionary->cellDictDialog()->notifyServer(m.id, m.command, m.withId, m.keepFile);
    });
}

MainWindow::~MainWindow() {
    // The program is ending: an account operation still running gives up its
    // online calls (a logout still swaps the files back, at once) instead of
    // holding the process for the service's time.
    m_login.worker().cancel();
    m_sync->dialog().giveUp();
    // Destroying a running process ends the input-method manager started from here.
    delete m_manager;
    // The pages go before the configuration store they write to.
    delete takeCentralWidget();
}

void MainWindow::buildLeftColumn(QWidget* column) {
    auto* logo = new QLabel(column);
    logo->setObjectName("label_2");
    logo->setGeometry(40, 15, 90, 20);
    logo->setStyleSheet("background-image: url(:/res/menu_logo.png);");

    m_search = new AppSearchLine(column);
    m_search->setObjectName("lineEdit");
    m_search->setGeometry(20, 50, 130, 32);
    m_results = new SearchContentWidget(column);
    m_results->setObjectName("treeWidget");
    // As wide as the column allows, so "基本设置-->默认设置" is not cut.
    m_results->setGeometry(20, 80, 147, 173);
    m_results->setStyleSheet("QTreeWidget{border-color: rgb(153, 153, 153);}");

    for (int i = 0; i < prefcenter::kPageCount; ++i) {
        const prefcenter::PageEntry& entry = prefcenter::pageEntry(i);
        m_labels[i] = new AppButtonLabel(column);
        m_labels[i]->setObjectName(entry.label);
        m_labels[i]->setText(QString::fromUtf8(entry.caption));
        m_labels[i]->setGeometry(0, 100 + 40 * i, 167, 44);
        m_labels[i]->setFixedSize(167, 44);
    }
    m_results->raise();

    auto* restore = new QPushButton("恢复本页默认", column);
    restore->setObjectName("pushButton_4");
    restore->setGeometry(20, 420, 130, 32);
    restore->setCursor(Qt::PointingHandCursor);
    restore->setStyleSheet(
        "QPushButton{font: 10pt;color:#333333;background-color: rgb(255, 255, 255);border:none;}\n"
        "QPushButton:hover{color:#1987F6};");
}

void MainWindow::buildRightColumn(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setObjectName("verticalLayout_2");
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 4, 6, 0);
    top->addStretch();
    const struct {
        const char* name;
        const char* look;
    } buttons[] = {
        {"pushButton_min",
         "QPushButton{border:none;background-image:url(:/res/min.png);}\n"
         "QPushButton:hover{background-color:#C7CACF;}"},
        {"pushButton_close",
         "QPushButton{border:none;background-image:url(:/res/close.png);}\n"
         "QPushButton:hover{background-color:#C7CACF;background-image:url(:/res/close_red.png);}"},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(column);
        button->setObjectName(b.name);
        button->setFixedSize(20, 20);
        button->setStyleSheet(b.look);
        button->setFocusPolicy(Qt::NoFocus);
        top->addWidget(button);
    }
    layout->addLayout(top);

    m_basic = new BasicPage(&m_config, column);
    m_dictionary = new DictionaryPage(&m_config, column);
    m_shortcut = new ShortcutPage(&m_config, column);
    m_speech = new SpeechPage(&m_config, column);
    m_pinyin = new PinyinPage(&m_config, column);
    m_wubi = new WubiPage(&m_config, column);
    m_account = new AccountPage(&m_config, column);
    m_stack = new QStackedLayout;
    for (int i = 0; i < prefcenter::kPageCount; ++i) {
        m_stack->addWidget(page(i));
    }
    layout->addLayout(m_stack);
    m_stack->setCurrentIndex(0);
}

SettingsPage* MainWindow::page(int index) const {
    SettingsPage* const pages[prefcenter::kPageCount] = {m_basic,  m_dictionary, m_shortcut, m_speech,
                                                         m_pinyin, m_wubi,       m_account};
    return index >= 0 && index < prefcenter::kPageCount ? pages[index] : nullptr;
}

void MainWindow::init() {
    // Page order: basic, shortcut, speech, pinyin, wubi, then the account choices.
    for (int index : {0, 2, 3, 4, 5, 1, 6}) {
        page(index)->readSettings();
    }
}

void MainWindow::setMenuStyle(const int& index, const bool& plain) {
    if (index < 0 || index >= prefcenter::kPageCount) {
        return;
    }
    m_labels[index]->setCustomStyle(plain);
}

void MainWindow::showPage(int index) {
    setMenuStyle(m_current, true);
    setMenuStyle(index, false);
    m_current = index;
    m_stack->setCurrentIndex(index);
    qDebug().noquote() << "MainWindow::showPage | page" << index << "shown";
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (AppButtonLabel* label : m_labels) {
            if (watched != label) {
                continue;
            }
            if (label->pageIndex == m_current) {
                break;
            }
            showPage(label->pageIndex);
            m_dictionary->enableClearButton();
            if (m_current == prefcenter::DictionaryPage) {
                m_dictionary->refreshTables();
            }
            return true;
        }
    }
    return DMainWindow::eventFilter(watched, event);
}

void MainWindow::searchItemClicked(const QString& text) {
    const int index = prefcenter::pageOfSearchText(text);
    if (index < 0) {
        return;
    }
    showPage(index);
}

void MainWindow::showLogin() {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    eventFilter(m_labels[prefcenter::AccountPage], &press);
    m_account->on_pushButton_11_clicked();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        m_dragging = true;
    }
    m_dragX = qRound(event->screenPos().x()) - pos().x();
    m_dragY = qRound(event->screenPos().y()) - pos().y();
    DMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        move(event->globalPos().x() - m_dragX, event->globalPos().y() - m_dragY);
    }
    DMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ArrowCursor);
        m_dragging = false;
    }
    DMainWindow::mouseReleaseEvent(event);
}

void MainWindow::on_pushButton_min_clicked() { showMinimized(); }

void MainWindow::on_pushButton_close_clicked() {
    // Gone from the screen at once; an account operation still running gives
    // up its online calls when the window goes (see the destructor).
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    qDebug().noquote() << "MainWindow::on_pushButton_close_clicked | windows hidden";
    m_closed = true;
    QCoreApplication::quit();
}

void MainWindow::on_pushButton_4_clicked() { page(m_stack->currentIndex())->restoreDefaults(); }

void MainWindow::startManager() {
    if (!m_manager) {
        m_manager = new QProcess;
    }
    // A manager that still runs is not started again (QProcess refuses).
    if (m_manager->state() != QProcess::NotRunning) {
        qDebug().noquote() << "MainWindow::startManager | fcitx-configtool still running";
        return;
    }
    m_manager->start("fcitx-configtool", QStringList(), QIODevice::ReadWrite);
}

void MainWindow::openConflictEditor() {
    // However the dialog ends, the list is written back.
    m_conflict.exec();
    m_conflict.flushContent();
}

void MainWindow::openLogin() {
    m_login.clear();
    m_login.exec();
}

void MainWindow::confirmLogout() {
    if (AccountFlight::instance().busy()) {
        return;
    }
    SureDialog sure(this);
    sure.setTitleString(tr("账户操作"));
    sure.setContentString(QStringList{tr("您正在执行登出操作，登出后您的本"),
                                      tr("地数据将被将删除，为避免数据丢"), tr("失，请确认是否继续？")}
                              .join("<br>"));
    sure.setLeftButtonString(tr("确认"));
    sure.setRightButtonString(tr("取消"));
    if (sure.exec() == 1) {
        m_login.logout();
    }
}

void MainWindow::on_login(QString nickname) {
    m_config.reload();
    init();
    m_resync.run();
    m_account->showLoggedIn(nickname);
    qDebug().noquote() << "MainWindow::on_login | account page shows" << nickname;
}

void MainWindow::on_logout(int rc) {
    if (rc != 0) {
        // Not finished on disk (the service's answer never fails it): the
        // page keeps what "nimbo.ini" holds, and the user is told.
        qWarning().noquote() << "MainWindow::on_logout | logout not finished, rc=" << rc;
        if (!userfiles::accountStoredOnDisk()) m_account->showLoggedOut();
        noteSaveFailure(m_login.worker().logoutFailure(), tr("退出登录未完成"));
        return;
    }
    m_config.reload();
    init();
    m_resync.run();
    m_account->showLoggedOut();
    qDebug().noquote() << "MainWindow::on_logout | account page logged out";
}
