// A symbol page: one table as a grid of buttons in a scroll area. A press on a
// symbol comes out as triggerTableSymbolPress with the button's text.
#pragma once

#include <QString>
#include <QWidget>

#include "symboltables.h"

class QSignalMapper;

class SpecialSymbol : public QWidget {
    Q_OBJECT
public:
    explicit SpecialSymbol(QWidget* parent = nullptr);

    // Builds the page once from its table.
    void addControls(const SymbolTable& table);

    // Shared by the page buttons and the recently used row; "%1" takes the
    // extra border rules.
    static const QString toolBtn_sytle;

signals:
    void triggerTableSymbolPress(QString symbol);

public slots:
    void on_TalbeSymbol_Press(QString symbol);

private:
    QSignalMapper* m_signalMapper = nullptr;
};
