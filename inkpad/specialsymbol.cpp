#include "specialsymbol.h"

#include <DPushButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSignalMapper>

#include "pagelogic.h"

namespace {

constexpr QSize kMinimumCell(30, 28);

// The paired vertical brackets are two full-width characters, wider than a
// cell in the panel's font: such a text gets a font small enough to fit.
void fitTextToCell(QPushButton* button) {
    constexpr int kRoom = kMinimumCell.width() - 2;  // inside the two border lines
    QFont font = button->font();
    const int wide = QFontMetrics(font).horizontalAdvance(button->text());
    if (wide <= kRoom) return;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * kRoom / wide);
    else
        font.setPixelSize(font.pixelSize() * kRoom / wide);
    button->setFont(font);
}

}  // namespace

SpecialSymbol::SpecialSymbol(QWidget* parent) : QWidget(parent), m_mapper(new QSignalMapper(this)) {
    setMouseTracking(true);
    connect(m_mapper, &QSignalMapper::mappedString, this, &SpecialSymbol::on_TalbeSymbol_Press);
}

SpecialSymbol::~SpecialSymbol() {
    clearLayout();
    delete m_mapper;
}

void SpecialSymbol::addControls(int cellWidth, int cellHeight, const SymbolTable& table, bool symbols) {
    // A table left behind by a caller that skipped clearLayout() must not leak.
    if (m_layout || m_group) clearLayout();
    if (!symbols) {
        m_group = new QButtonGroup();
        connect(m_group, &QButtonGroup::idClicked, this, &SpecialSymbol::on_functionSymbol_Press);
        m_nextId = 0;
    }
    const int rows = table.size();
    const int columns = rows > 0 ? table.first().size() : 0;
    setGeometry(0, 0, cellWidth * columns, cellHeight * rows);
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setObjectName(QStringLiteral("gridLayout"));
    for (int r = 0; r < rows; ++r) {
        const QVector<QString>& row = table.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QString& t = row.at(c);
            auto* button = new Dtk::Widget::DPushButton(this);
            QString normal;
            QString hover;
            if (symbols) {
                // Blank cells are disabled below and never send.
                if (!t.isEmpty()) {
                    connect(button, &QPushButton::clicked, m_mapper, QOverload<>::of(&QSignalMapper::map));
                    m_mapper->setMapping(button, t);
                }
                button->setText(t);
            } else if (!t.isEmpty()) {
                m_group->addButton(button, m_nextId++);
                normal = t;
                hover = inkpad::activeIcon(t);
            }
            button->setMinimumSize(kMinimumCell.width(), kMinimumCell.height());
            button->setObjectName(QStringLiteral("toolButton"));
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            button->setStyleSheet(
                specificBtn_sytle.arg(inkpad::cellBorderRules(r, c, row.size(), rows), normal, hover));
            if (t.isEmpty()) button->setEnabled(false);
            // A blank editing key would look like a key whose icon is missing;
            // the keys beside it share its room.
            if (t.isEmpty() && !symbols) button->hide();
            if (symbols) fitTextToCell(button);
            m_layout->addWidget(button, r, c);
        }
    }
}

void SpecialSymbol::clearLayout() {
    if (m_layout) {
        while (QLayoutItem* item = m_layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->setParent(nullptr);
                delete w;
            }
            delete item;
        }
        delete m_layout;
        m_layout = nullptr;
    }
    if (m_group) {
        delete m_group;
        m_group = nullptr;
    }
}

void SpecialSymbol::on_TalbeSymbol_Press(QString symbol) { emit triggerTableSymbolPress(symbol); }

void SpecialSymbol::on_functionSymbol_Press(int id) {
    const QString name = inkpad::functionKeyName(id);
    if (!name.isEmpty()) emit triggerTableSymbolPress(name);
}
