// What the single-character and the line page share: the three action
// buttons, the writing area's button state, the category buttons and the strip
// of special symbols with its expand and collapse buttons.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class ImeHWRegionLabel;
class QAbstractButton;
class QButtonGroup;
class QPushButton;
class SpecialSymbol;
class StripBar;

namespace inkpad {
struct ActionButtons;
}

class HandwritingPage : public QWidget {
    Q_OBJECT
public:
    ~HandwritingPage() override;

    virtual void clear() = 0;
    void clean();
    void setHWRegionBtnStatus(bool status);
    void paintSpicificSymbols();
    void setSpecificalPos(int columns, int rows);

    ImeHWRegionLabel* region() const { return m_region; }
    SpecialSymbol* symbol() const { return m_symbol; }
    QPushButton* drawBackBtn() const { return m_drawBackBtn; }
    QPushButton* overWriteBtn() const { return m_overWriteBtn; }
    QPushButton* firstScreenBtn() const { return m_firstScreenBtn; }
    int category() const;
    bool isMini() const;

signals:
    void triggerHWOperator(QString op, QString text);

public slots:
    void hwRegionBtn_status(bool status);
    void DrawBackBtn_clicked();
    void OverWriteBtn_clicked();
    void FristScreenBtn_clicked();
    void hw_symbols_clicked(QString symbol);
    void FuncStyleChanged(int id);
    void pushButton_clicked();

protected:
    explicit HandwritingPage(QWidget* parent);

    // The buttons and bar of a page whose form is set up: the action buttons
    // drawBack, overWrite, firstScreen; the category buttons in their order.
    struct Controls {
        ImeHWRegionLabel* region;
        QPushButton* drawBack;
        QPushButton* overWrite;
        QPushButton* firstScreen;
        QAbstractButton* categories[4];
        QAbstractButton* zhanKai;
        QAbstractButton* shouQi;
    };
    void setUpControls(const Controls& controls);

    // What "首选上屏" commits.
    virtual QString firstChoice() const = 0;
    // Where the page puts its action buttons now.
    virtual inkpad::ActionButtons actionButtonPlaces() const = 0;
    void placeActionButtons();
    StripBar& strip() const { return *m_strip; }

    void resizeEvent(QResizeEvent* event) override;

private:
    ImeHWRegionLabel* m_region = nullptr;
    QPushButton* m_drawBackBtn = nullptr;
    QPushButton* m_overWriteBtn = nullptr;
    QPushButton* m_firstScreenBtn = nullptr;
    bool m_btnStatus = false;
    SpecialSymbol* m_symbol = nullptr;
    QButtonGroup* m_group = nullptr;
    std::unique_ptr<StripBar> m_strip;
};
