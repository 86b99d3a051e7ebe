/*
 * A scheme chooser dialog whose combo index is always the scheme number minus one. Each index
 * change loads ":/images/spN.png" scaled into the label. m_plan holds the confirmed scheme:
 * confirm stores the combo's choice, emits planChanged and accepts, and cancel rejects. The third
 * button restores scheme 1 and emits without closing.
 */
#include "dialog.h"

#include <QImage>
#include <QPixmap>

#include "appcommonresources.h"
#include "ui_dialog.h"
#include "windowtitle.h"

namespace {

constexpr int kFirstPlan = 1;
constexpr int kLastPlan = 7;

// Outside values would select no entry; the stored number stays within the list.
int boundedPlan(int plan) {
    // For example, 0 or 8 logs a warning and yields 1, while 7 passes unchanged.
    if (plan < kFirstPlan || plan > kLastPlan) {
        qWarning("Dialog | scheme number %d out of range, using %d", plan, kFirstPlan);
        return kFirstPlan;
    }
    return plan;
}

}  // namespace

Dialog::Dialog(int plan, QWidget* parent)
    : Dtk::Widget::DDialog(parent), ui(new Ui_Dialog), m_image(nullptr), m_plan(boundedPlan(plan)) {
    // Registered before the picture is loaded, so the ":/images" paths resolve.
    initAppCommonResources();
    ui->setupUi(this);
    m_image = new QImage;
    ui->comboBox->setCurrentIndex(m_plan - 1);
    // Explicit because setting an index the combo already shows, such as 0, emits no change signal
    // and would leave the picture empty.
    showImage(m_plan);
    clearWindowTitle(this);
    setContentsMargins(0, 2, 0, height() - 20);
}

Dialog::~Dialog() {
    delete m_image;
    delete ui;
}

void Dialog::showImage(int n) {
    if (!m_image->load(QString(":/images/sp%1.png").arg(n))) {
        return;
    }
    *m_image = m_image->scaled(ui->label_2->size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    ui->label_2->setPixmap(QPixmap::fromImage(*m_image));
}

void Dialog::reset() {
    ui->comboBox->setCurrentIndex(m_plan - 1);
    showImage(m_plan);
}

void Dialog::on_comboBox_currentIndexChanged(int index) { showImage(index + 1); }

void Dialog::on_pushButton_2_released() {
    m_plan = ui->comboBox->currentIndex() + 1;
    emit planChanged(m_plan);
    accept();
}

void Dialog::on_pushButton_3_released() { reject(); }

// Returns to scheme 1 and reports it at once, yet leaves the dialog open.
void Dialog::on_pushButton_released() {
    m_plan = kFirstPlan;
    ui->comboBox->setCurrentIndex(0);
    showImage(kFirstPlan);
    emit planChanged(m_plan);
}
