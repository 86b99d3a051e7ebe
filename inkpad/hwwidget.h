// The single-character page: one writing area in single-character mode, the
// preview of the highlighted candidate and its pinyin, the 3 x 3 grid of
// characters, four phrase cells, three action buttons and the strip.
#pragma once

#include <QReadWriteLock>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include "handwritingpage.h"

class HwrReplyForwarder;
class PenStyle;
class Ui_HWWidget;
class WordLabel;

class HWWidget : public HandwritingPage {
    Q_OBJECT
public:
    // `forwarder` and `pen` default to the process's own.
    explicit HWWidget(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                      PenStyle* pen = nullptr);
    ~HWWidget() override;

    void clear() override;
    void showIndentText(const int& indent);
    void showText(QObject* label, const QString& text, const int& pointSize);

    Ui_HWWidget* form() const { return ui; }
    const QStringList& pinyins() const { return m_pinyins; }
    const QString& firstWord() const { return m_firstWord; }
    int associationCount() const { return m_associationCount; }
    int currentIndent() const { return m_currentIndent; }
    const QTimer& restoreTimer() const { return m_restoreTimer; }

public slots:
    void displayWords(QVariantList words);
    void on_WordAssociation(bool flag);
    void on_LabelMouseMove(int indent);
    void grpcErrorHanle(int errCode);
    // The preview goes back to the first candidate.
    void restore();

protected:
    QString firstChoice() const override;
    inkpad::ActionButtons actionButtonPlaces() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui_HWWidget* ui;
    QList<WordLabel*> m_labels;
    QList<WordLabel*> m_phraseLabels;
    QStringList m_pinyins;
    QString m_firstWord;
    int m_associationCount = 0;
    int m_currentIndent = 1;
    QReadWriteLock m_lock;
    QTimer m_restoreTimer;
};
