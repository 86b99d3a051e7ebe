// The strip of small buttons above a page's bottom bar: the editing keys as
// icons, or a table of symbols. A click hands the page a symbol's text or an
// editing key's name ("fake_left" ... "fake_enter").
#pragma once

#include <QWidget>

#include "symboltables.h"

class QButtonGroup;
class QGridLayout;
class QSignalMapper;

class SpecialSymbol : public QWidget {
    Q_OBJECT
public:
    explicit SpecialSymbol(QWidget* parent = nullptr);
    ~SpecialSymbol() override;

    // One button per cell; `symbols` false for the editing keys.
    void addControls(int cellWidth, int cellHeight, const SymbolTable& table, bool symbols);
    void clearLayout();

    QGridLayout* grid() const { return m_layout; }
    QButtonGroup* keyGroup() const { return m_group; }

signals:
    void triggerTableSymbolPress(QString symbols);

public slots:
    void on_TalbeSymbol_Press(QString symbol);
    void on_functionSymbol_Press(int id);

private:
    QSignalMapper* m_mapper;
    QGridLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
    int m_nextId = 0;
};
