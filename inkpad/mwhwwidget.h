// The line page: several characters written in a row on a large canvas in
// line mode; up to forty word candidates in one row above it.
#pragma once

#include <QVariantList>

#include "handwritingpage.h"

class HwrReplyForwarder;
class PenStyle;
class Ui_MWHWWidget;
class WordLabel;

class MWHWWidget : public HandwritingPage {
    Q_OBJECT
public:
    // `forwarder` and `pen` default to the process's own.
    explicit MWHWWidget(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                        PenStyle* pen = nullptr);
    ~MWHWWidget() override;

    void clear() override;
    // Repaints the writing area (after the pen settings changed).
    void reload();

    Ui_MWHWWidget* form() const { return ui; }
    const QList<WordLabel*>& labels() const { return m_labels; }

public slots:
    void display_words(QVariantList words);
    void grpcErrorHanle(int errCode);

protected:
    QString firstChoice() const override;
    inkpad::ActionButtons actionButtonPlaces() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui_MWHWWidget* ui;
    QList<WordLabel*> m_labels;
};
