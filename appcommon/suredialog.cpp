#include "suredialog.h"

#include <DTitlebar>

#include "appcommonresources.h"
#include "ui_suredialog.h"
#include "windowtitle.h"

SureDialog::SureDialog(QWidget* parent) : Dtk::Widget::DDialog(parent), ui(new Ui_SureDialog) {
    initAppCommonResources();
    ui->setupUi(this);
    clearWindowTitle(this);
    // The box's own title bar lies over its title: a background given by the
    // style sheet of the window it opens over (the symbol panel's white) would
    // hide the title.
    for (auto* bar : findChildren<Dtk::Widget::DTitlebar*>()) bar->setStyleSheet("background: transparent;");
    setContentsMargins(0, 2, 0, height() - 20);
}

SureDialog::~SureDialog() { delete ui; }

void SureDialog::setTitleString(const QString& text) { ui->label->setText(text); }

void SureDialog::setContentString(const QString& text) { ui->label_3->setText(text); }

void SureDialog::setLeftButtonString(const QString& text) { ui->pushButton_2->setText(text); }

void SureDialog::setRightButtonString(const QString& text) { ui->pushButton_3->setText(text); }

void SureDialog::showLeftButtonOnly() {
    ui->pushButton_3->hide();
    ui->pushButton_2->move((width() - ui->pushButton_2->width()) / 2, ui->pushButton_2->y());
}

void SureDialog::done(int result) {
    Dtk::Widget::DDialog::done(result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
}

void SureDialog::on_pushButton_2_released() { accept(); }

void SureDialog::on_pushButton_3_released() { reject(); }
