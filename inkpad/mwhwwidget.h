// The line page: several characters written in a row on a large canvas in
// line mode; up to forty word candidates in one row above it.
#pragma once

#include <QVariantList>
#include <QWidget>

class HwrReplyForwarder;
class ImeHWRegionLabel;
class PenStyle;
class QButtonGroup;
class QPushButton;
class SpecialSymbol;
class StripBar;
class Ui_MWHWWidget;
class WordLabel;

class MWHWWidget : public QWidget {
    Q_OBJECT
public:
    // `forwarder` and `pen` default to the process's own.
    explicit MWHWWidget(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                        PenStyle* pen = nullptr);
    ~MWHWWidget() override;

    void clear();
    void clean();
    // Repaints the writing area (after the pen settings changed).
    void reload();
    void setHWRegionBtnStatus(bool status);
    void paintSpicificSymbols();
    void setSpecificalPos(int columns, int rows);

    ImeHWRegionLabel* region() const;
    Ui_MWHWWidget* form() const { return ui; }
    const QList<WordLabel*>& labels() const { return m_labels; }
    SpecialSymbol* symbol() const { return m_symbol; }
    QPushButton* drawBackBtn() const { return m_drawBackBtn; }
    QPushButton* overWriteBtn() const { return m_overWriteBtn; }
    QPushButton* firstScreenBtn() const { return m_firstScreenBtn; }
    int category() const;
    bool isMini() const;

signals:
    void triggerHWOperator(QString op, QString text);

public slots:
    void display_words(QVariantList words);
    void hwRegionBtn_status(bool status);
    void DrawBackBtn_clicked();
    void OverWriteBtn_clicked();
    void FristScreenBtn_clicked();
    void hw_symbols_clicked(QString symbol);
    void grpcErrorHanle(int errCode);
    void FuncStyleChanged(int id);
    void pushButton_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeActionButtons();

    Ui_MWHWWidget* ui;
    QList<WordLabel*> m_labels;
    QPushButton* m_drawBackBtn;
    QPushButton* m_overWriteBtn;
    QPushButton* m_firstScreenBtn;
    bool m_btnStatus = false;
    SpecialSymbol* m_symbol;
    QButtonGroup* m_group;
    StripBar* m_strip;
};
