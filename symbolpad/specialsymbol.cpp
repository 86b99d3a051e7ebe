/*
 * Builds one symbol page: a scroll area holding a grid with one button per table cell. A
 * QSignalMapper maps each button's click to its text, which comes out as triggerTableSymbolPress.
 * Placeholder cells become disabled buttons without a mapping, so pressing them emits nothing.
 * Buttons show "&&" for the ampersand, and the text is sent as shown.
 */
#include "specialsymbol.h"

#include <DPushButton>
#include <QGridLayout>
#include <QScrollArea>
#include <QSignalMapper>

#include "recentrow.h"

const QString SpecialSymbol::toolBtn_sytle = QStringLiteral(
    "QPushButton{background-color: rgb(255, 255, 255);background-repeat: "
    "no-repeat;background-position:center;"
    "border: 1px solid #D2DADF;%1;outline:none;}QPushButton:hover{background-color: rgb(255, 255, "
    "255);background-position:center;outline:none;border: 1px solid #1987F6}");

SpecialSymbol::SpecialSymbol(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_MouseTracking); }

void SpecialSymbol::addControls(const SymbolTable& table) {
    m_signalMapper = new QSignalMapper(this);

    QScrollArea* scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setGeometry(0, 0, 451, 350);
    // With widgetResizable set, the contents stretch to the width of the area, while their minimum
    // height drives the scroll bar.
    scrollArea->setWidgetResizable(true);

    QWidget* contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 451, 350);
    // The minimum height grows by 30 pixels for each table row after the first, so a long table
    // scrolls: 12 rows give 330.
    contents->setMinimumSize(421, 30 * (table.size() - 1));

    QWidget* grid = new QWidget(contents);
    grid->setObjectName(QStringLiteral("widget1"));
    grid->setGeometry(0, 0, 450, 350);
    QGridLayout* gridLayout = new QGridLayout(grid);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    for (int r = 0; r < table.size(); ++r) {
        for (int c = 0; c < table[r].size(); ++c) {
            Dtk::Widget::DPushButton* button = new Dtk::Widget::DPushButton(grid);
            connect(button, SIGNAL(clicked()), m_signalMapper, SLOT(map()));
            button->setMinimumSize(29, 29);
            button->setObjectName(QStringLiteral("toolButton"));
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            if (isSymbolPlaceholder(table[r][c])) {
                button->setEnabled(false);
            } else {
                button->setText(recentrow::displayText(table[r][c]));
                m_signalMapper->setMapping(button, button->text());
                button->setStyleSheet(toolBtn_sytle.arg(symbolCellBorders(table, r, c)));
            }
            gridLayout->addWidget(button, r, c, 1, 1);
        }
    }

    scrollArea->setWidget(contents);
    // Connected after the loop; mapped(QString) fires only for buttons that were given a mapping.
    connect(m_signalMapper, SIGNAL(mapped(QString)), this, SLOT(on_TalbeSymbol_Press(QString)));
}

void SpecialSymbol::on_TalbeSymbol_Press(QString symbol) { emit triggerTableSymbolPress(symbol); }
