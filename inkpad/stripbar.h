// The strip management both pages share: the category buttons behave like
// radio buttons, the expand and collapse buttons switch between the one-row
// and the full table, and the strip stands just left of the expand button.
#pragma once

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QWidget;
class SpecialSymbol;

class StripBar {
public:
    // `beneath`: the page's widgets the full table may stand over; those it
    // covers are hidden while it does, so no part of them shows around it.
    StripBar(SpecialSymbol* symbol, QAbstractButton* zhanKai, QAbstractButton* shouQi, QButtonGroup* group,
             std::vector<QWidget*> beneath = {});

    // Fills the strip with the editing keys the first time.
    void start();
    void funcStyleChanged(int id);
    void pushButtonClicked(QAbstractButton* sender);
    void paint();
    void setPos(int columns, int rows);
    // Places the strip again after the layout moved the expand button.
    void place();

    int category() const { return m_category; }
    bool isMini() const { return m_isMini; }

private:
    SpecialSymbol* m_symbol;
    QAbstractButton* m_zhanKai;
    QAbstractButton* m_shouQi;
    QButtonGroup* m_group;
    std::vector<QWidget*> m_beneath;
    int m_category = 0;
    bool m_isMini = true;
    int m_columns = 0;
    int m_rows = 0;
};
