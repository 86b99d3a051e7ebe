// The single-character page: one writing area in single-character mode, the
// preview of the highlighted candidate and its pinyin, the 3 x 3 grid of
// characters, four phrase cells, three action buttons and the strip.
#pragma once

#include <QReadWriteLock>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QWidget>

class HwrReplyForwarder;
class ImeHWRegionLabel;
class PenStyle;
class QButtonGroup;
class QPushButton;
class SpecialSymbol;
class StripBar;
class Ui_HWWidget;
class WordLabel;

class HWWidget : public QWidget {
    Q_OBJECT
public:
    // `forwarder` and `pen` default to the process's own.
    explicit HWWidget(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                      PenStyle* pen = nullptr);
    ~HWWidget() override;

    void clear();
    void clean();
    void setHWRegionBtnStatus(bool status);
    void paintSpicificSymbols();
    void setSpecificalPos(int columns, int rows);
    void showIndentText(const int& indent);
    void showText(QObject* label, const QString& text, const int& pointSize);

    ImeHWRegionLabel* region() const;
    Ui_HWWidget* form() const { return ui; }
    SpecialSymbol* symbol() const { return m_symbol; }
    QPushButton* drawBackBtn() const { return m_drawBackBtn; }
    QPushButton* overWriteBtn() const { return m_overWriteBtn; }
    QPushButton* firstScreenBtn() const { return m_firstScreenBtn; }
    const QStringList& pinyins() const { return m_pinyins; }
    const QString& firstWord() const { return m_firstWord; }
    int associationCount() const { return m_associationCount; }
    int currentIndent() const { return m_currentIndent; }
    int category() const;
    bool isMini() const;
    const QTimer& restoreTimer() const { return m_restoreTimer; }

signals:
    void triggerHWOperator(QString op, QString text);

public slots:
    void displayWords(QVariantList words);
    void on_WordAssociation(bool flag);
    void on_LabelMouseMove(int indent);
    void hwRegionBtn_status(bool status);
    void DrawBackBtn_clicked();
    void OverWriteBtn_clicked();
    void FristScreenBtn_clicked();
    void hw_symbols_clicked(QString symbol);
    void grpcErrorHanle(int errCode);
    void FuncStyleChanged(int id);
    void pushButton_clicked();
    // The preview goes back to the first candidate.
    void restore();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeActionButtons();

    Ui_HWWidget* ui;
    QList<WordLabel*> m_labels;
    QList<WordLabel*> m_phraseLabels;
    QStringList m_pinyins;
    QString m_firstWord;
    int m_associationCount = 0;
    int m_currentIndent = 1;
    QReadWriteLock m_lock;
    QTimer m_restoreTimer;
    QPushButton* m_drawBackBtn;
    QPushButton* m_overWriteBtn;
    QPushButton* m_firstScreenBtn;
    bool m_btnStatus = false;
    SpecialSymbol* m_symbol;
    QButtonGroup* m_group;
    StripBar* m_strip;
};
