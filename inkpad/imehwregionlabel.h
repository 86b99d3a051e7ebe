// The writing area: records strokes, draws them over a guide grid, asks the
// module for recognition and association as "SpecificHwr", and hands the
// candidate lists of its own mode to its page.
#pragma once

#include <DLabel>
#include <QTimer>
#include <QVariantList>
#include <atomic>

#include "imegrpcclientmgri.h"
#include "imemousepoint.h"

class HwrReplyForwarder;
class PenStyle;

class ImeHWRegionLabel : public Dtk::Widget::DLabel, public GrpcClient::GrpcClientNotify {
    Q_OBJECT
public:
    // `forwarder` and `pen` default to the process's own.
    explicit ImeHWRegionLabel(QWidget* parent = nullptr, HwrReplyForwarder* forwarder = nullptr,
                              PenStyle* pen = nullptr);
    ~ImeHWRegionLabel() override;

    // 0 single character, 1 line (creates the band shades). Called once.
    void setBackgroundStyle(int style);

    void notifyOnScreen(QString text);
    void association(QString word);
    void invokeEngine();
    void invokeOnlineEngine();
    void invokeOfflineEngine();
    void setHighLight(bool on);

    // Result thread of the client library.
    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

    int mode() const { return m_mode; }
    const ImeMousePoints& points() const { return m_points; }
    const ImeMousePoints& pending() const { return m_pending; }
    bool onlineRestart() const { return m_onlineRestart; }
    bool associationRequested() const { return m_associationRequested; }
    int bandTop() const { return m_bandTop; }
    int bandBottom() const { return m_bandBottom; }
    int tapCount() const { return m_tapCount; }
    QWidget* topShade() const { return m_topShade; }
    QWidget* bottomShade() const { return m_bottomShade; }
    const QTimer& tapTimer() const { return m_tapTimer; }
    const QTimer& recognitionTimer() const { return m_recognitionTimer; }
    const QTimer& penLiftTimer() const { return m_penLiftTimer; }

signals:
    void triggerHWRegionBtnStatus(bool status);
    void triggerMouseDbKeydown();
    void single_word_callback(QVariantList words);
    void multi_word_callback(QVariantList words);
    void grpc_response(int errCode);
    void triggerAssociation(bool requested);

public slots:
    void HWOperator(QString op, QString text);
    // The timers' handlers.
    void tapTimeout();
    void recognitionTimeout();
    void penLiftTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint position(QMouseEvent* event) const;
    void readPenLift();
    void send(const char* command, const ImeGrpcParam& params, const std::string& data);
    // Sends a request the module answers, numbered so that only the answer to
    // the latest one reaches the page.
    void request(const char* command, ImeGrpcParam params, const std::string& data);
    const char* manner() const;

    ImeMousePoints m_points;
    bool m_pressed = false;
    bool m_moved = false;
    QTimer m_tapTimer;
    int m_tapCount = 0;
    int m_mode = 0;
    HwrReplyForwarder* m_forwarder;
    PenStyle* m_pen;
    bool m_penLift = false;
    int m_penLiftDelay = 2;
    QTimer m_penLiftTimer;
    bool m_associationRequested = false;
    QTimer m_recognitionTimer;
    bool m_onlineRestart = true;
    // Written on the GUI thread, read on the client library's result thread.
    std::atomic<unsigned long long> m_lastRequest{0};
    ImeMousePoints m_pending;
    Dtk::Widget::DLabel* m_topShade = nullptr;
    Dtk::Widget::DLabel* m_bottomShade = nullptr;
    int m_bandTop = 0;
    int m_bandBottom = 0;
};
