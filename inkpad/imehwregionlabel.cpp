/*
 * Turns presses, moves and releases into recorded points, draws them over a guide grid and, after
 * a short pause, sends them for recognition through the forwarder's IPC client. Replies come back
 * through onNotify and onResponse on the client library's result thread and reach the page as
 * signals. m_points holds everything written since the last clear. m_pending holds the points that
 * online recognition has not yet been sent. Requests that expect an answer carry a rising number,
 * so answers to older ones can be dropped. Taps do not draw: one tap steps back a stroke after a
 * delay, while a double tap or the pen-lift timeout asks the page to commit.
 */
#include "imehwregionlabel.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include "handwritinglogic.h"
#include "hwrreplyforwarder.h"
#include "imeipccommands.h"
#include "penstyle.h"
#include "programlog.h"

namespace {
// Window for a second tap to count as a double tap. If it runs out with no movement, tapTimeout
// treats the press as one step back.
constexpr int kTapMs = 450;
// Pause between the end of a stroke and recognition. Each new press stops this timer, so several
// quick strokes lead to a single request.
constexpr int kRecognitionMs = 200;
// Above this many points the line page recognises online.
constexpr int kOnlinePoints = 300;

// Uses the string's size rather than a terminator, so the whole buffer is converted as UTF-8.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
}  // namespace

ImeHWRegionLabel::ImeHWRegionLabel(QWidget* parent, HwrReplyForwarder* forwarder, PenStyle* pen)
    : Dtk::Widget::DLabel(parent),
      m_forwarder(forwarder ? forwarder : HwrReplyForwarder::process()),
      m_pen(pen ? pen : PenStyle::instance()) {
    // Fills m_penLift and m_penLiftDelay before the pen-lift timer's interval is taken from the
    // delay below.
    readPenLift();
    m_tapTimer.setInterval(kTapMs);
    m_tapTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, &ImeHWRegionLabel::tapTimeout);
    connect(&m_penLiftTimer, &QTimer::timeout, this, &ImeHWRegionLabel::penLiftTimeout);
    connect(&m_recognitionTimer, &QTimer::timeout, this, &ImeHWRegionLabel::recognitionTimeout);
    m_penLiftTimer.setSingleShot(true);
    m_penLiftTimer.setInterval(m_penLiftDelay * 1000);
    m_recognitionTimer.setSingleShot(true);
    m_recognitionTimer.setInterval(kRecognitionMs);
    // From here on, onNotify and onResponse may be called on the client library's result thread.
    m_forwarder->attach(this);
    setMouseTracking(true);
    m_onlineRestart = true;
}

ImeHWRegionLabel::~ImeHWRegionLabel() {
    // First thing: no reply may reach this object once its destruction began.
    m_forwarder->detach(this);
}

const char* ImeHWRegionLabel::manner() const { return inkpad::mannerOf(m_mode); }

void ImeHWRegionLabel::readPenLift() { m_pen->getOnScreenEnable(m_penLiftDelay, m_penLift); }

// Only style 1 creates the two shades, and only on the first such call. Both start hidden. In
// other modes m_topShade stays null, which setHighLight checks before touching the shades.
void ImeHWRegionLabel::setBackgroundStyle(int style) {
    m_mode = style;
    if (style != 1 || m_topShade) return;
    const QString shade = QStringLiteral("QLabel{background:rgba(100,100,100,10%)}");
    m_topShade = new Dtk::Widget::DLabel(this);
    m_bottomShade = new Dtk::Widget::DLabel(this);
    for (auto* label : {m_topShade, m_bottomShade}) {
        label->setStyleSheet(shade);
        label->hide();
    }
}

// Page commands. drawback drops a stroke and recognises again from scratch. overwrite clears
// everything. fristscreen commits the text, clears and asks for its associations. symbolscreen
// only commits. association returns without repainting.
void ImeHWRegionLabel::HWOperator(QString op, QString text) {
    if (op == QLatin1String("drawback")) {
        inkpad::removeLastStroke(m_points);
        m_onlineRestart = true;
        invokeEngine();
    } else if (op == QLatin1String("overwrite")) {
        m_points.clear();
        m_onlineRestart = true;
        setHighLight(false);
    } else if (op == QLatin1String("fristscreen")) {
        notifyOnScreen(text);
        m_points.clear();
        setHighLight(false);
        m_onlineRestart = true;
        association(text);
    } else if (op == QLatin1String("symbolscreen")) {
        notifyOnScreen(text);
    } else if (op == QLatin1String("association")) {
        // m_associationRequested is cleared by invokeEngine, so a new stroke allows one more
        // association request.
        if (!m_associationRequested) association(text);
        return;
    }
    update();
}

// Carries no request number, so no reply is matched to it through m_lastRequest.
void ImeHWRegionLabel::send(const char* command, const ImeGrpcParam& params, const std::string& data) {
    ImeParamsBody body(imeipc::kClientHwr, command, params, data, false, 0, "", false);
    m_forwarder->ipc()->AsyncSendData(body);
}

void ImeHWRegionLabel::request(const char* command, ImeGrpcParam params, const std::string& data) {
    // Pre-increment, so the first request is numbered 1 and m_lastRequest holds the newest number
    // that replies are compared with.
    params[imeipc::kParamRequest] = std::to_string(++m_lastRequest);
    send(command, params, data);
}

void ImeHWRegionLabel::notifyOnScreen(QString text) {
    if (text.isEmpty()) {
        qDebug() << "on screen text is null, ignore";
        return;
    }
    qDebug().noquote() << "on screen:" << loggableText(text);
    send(imeipc::kCmdCommit, {{imeipc::kParamStr, text.toUtf8().toStdString()}}, "");
}

void ImeHWRegionLabel::association(QString word) {
    if (word.isEmpty()) {
        qDebug() << "on screen text is null, association ignore";
        return;
    }
    // Set before sending, so a further association command from the page is ignored until the next
    // recognition clears the flag.
    m_associationRequested = true;
    emit triggerAssociation(true);
    request(imeipc::kCmdWordAssociation, {{imeipc::kParamRecogManner, manner()}},
            word.toUtf8().toStdString());
}

void ImeHWRegionLabel::invokeEngine() {
    m_associationRequested = false;
    emit triggerAssociation(false);
    // Only line mode with more than 300 points goes online, with the band highlighted. For
    // example, 301 points goes online, while 300 goes offline and hides the band.
    if (m_mode == 1 && m_points.size() > kOnlinePoints) {
        setHighLight(true);
        invokeOnlineEngine();
        return;
    }
    if (m_mode == 1) setHighLight(false);
    invokeOfflineEngine();
}

void ImeHWRegionLabel::invokeOfflineEngine() {
    qDebug() << "invokeOfflineEngine, point sizes=" << m_points.size();
    request(imeipc::kCmdProcess, {{imeipc::kParamRecogManner, manner()}}, inkpad::pointsJson(m_points));
}

// The first online request after a restart sends every point plus the band's box: left 0, right
// the widget's width, top and bottom set by setHighLight. Later requests send only m_pending.
// m_pending is emptied in both cases.
void ImeHWRegionLabel::invokeOnlineEngine() {
    ImeGrpcParam params{{imeipc::kParamRecogManner, manner()}};
    std::string data;
    if (m_onlineRestart) {
        qDebug() << "invokeOnlineEngine, point sizes=" << m_points.size();
        m_onlineRestart = false;
        params[imeipc::kParamLeft] = "0";
        params[imeipc::kParamTop] = std::to_string(m_bandTop);
        params[imeipc::kParamRight] = std::to_string(width());
        params[imeipc::kParamBottom] = std::to_string(m_bandBottom);
        data = inkpad::pointsJson(m_points);
    } else {
        qDebug() << "invokeOnlineEngine, point sizes=" << m_pending.size();
        data = inkpad::pointsJson(m_pending);
    }
    params[imeipc::kParamOnline] = imeipc::kOnlineYes;
    m_pending.clear();
    request(imeipc::kCmdProcess, params, data);
}

// The band is computed from m_points only when the shades go from hidden to shown. Hiding them and
// showing them again recomputes it.
void ImeHWRegionLabel::setHighLight(bool on) {
    if (m_mode != 1 || !m_topShade) return;
    if (on) {
        if (!m_topShade->isHidden()) return;  // the band stays where it was first placed
        m_topShade->show();
        m_bottomShade->show();
        const inkpad::WritingBand band = inkpad::writingBand(m_points);
        m_bandTop = band.top;
        m_bandBottom = band.bottom;
        m_topShade->setGeometry(0, 0, width(), m_bandTop);
        m_bottomShade->setGeometry(0, m_bandBottom, width(), height());
    } else if (!m_topShade->isHidden()) {
        m_topShade->hide();
        m_bottomShade->hide();
    }
}

// filterReply sorts each reply. Replies for the other manner and answers to older requests are
// dropped silently. Parse failures are logged. Only Candidates reach the page: through
// multi_word_callback in line mode, and single_word_callback otherwise.
void ImeHWRegionLabel::onNotify(ImeParamsBody& body) {
    QVariantList words;
    const inkpad::ReplyOutcome outcome = inkpad::filterReply(body, manner(), m_lastRequest.load(), &words);
    switch (outcome) {
        case inkpad::ReplyOutcome::NoManner:
            qDebug() << "not found recogManner";
            return;
        case inkpad::ReplyOutcome::OtherManner:
        case inkpad::ReplyOutcome::Stale:
            return;
        default:
            break;
    }
    qDebug().nospace() << "ImeHWRegionLabel::onNotify | peername:" << fromUtf8(body.clientname)
                       << " ,cmd: " << fromUtf8(body.command);
    if (outcome == inkpad::ReplyOutcome::ParseError || outcome == inkpad::ReplyOutcome::NoResults) {
        // The reply holds the candidates of what the user wrote.
        qDebug().noquote() << "json parse fail <<" << loggableText(fromUtf8(body.data));
        return;
    }
    if (outcome != inkpad::ReplyOutcome::Candidates) return;
    if (m_mode == 1)
        emit multi_word_callback(words);
    else
        emit single_word_callback(words);
}

void ImeHWRegionLabel::onResponse(ImeParamsBody& body) {
    // The answers to the dictionary commands of the panel's start reach every
    // listener of the client library too; they answer nothing written here.
    if (body.clientname == imeipc::kClientThesaurus) return;
    // Errors that staleError ties to an older request are ignored just like successes. Any other
    // error reaches the page as grpc_response.
    if (body.errcode == 0 || inkpad::staleError(body, manner(), m_lastRequest.load())) return;
    qDebug().nospace() << "grpc response errorinfo,errcode=" << body.errcode
                       << ",errstr:" << fromUtf8(body.errstr);
    emit grpc_response(body.errcode);
}

QPoint ImeHWRegionLabel::position(QMouseEvent* event) const { return mapFromGlobal(event->globalPos()); }

// Each press adds a non-end point to both lists. The first press of a tap sequence starts the tap
// timer. The recognition and pen-lift timers stop, so a stroke in progress is neither recognised
// nor committed.
void ImeHWRegionLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    const QPoint p = position(event);
    m_points.append(QSharedPointer<ImeMousePoint>::create(p.x(), p.y(), false));
    m_pending.append(QSharedPointer<ImeMousePoint>::create(p.x(), p.y(), false));
    if (m_tapCount == 0) m_tapTimer.start();
    ++m_tapCount;
    if (m_penLift && m_penLiftTimer.isActive()) m_penLiftTimer.stop();
    if (m_recognitionTimer.isActive()) m_recognitionTimer.stop();
}

// Any movement while pressed ends tap counting, so this press becomes a stroke.
void ImeHWRegionLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) return;
    m_tapTimer.stop();
    m_tapCount = 0;
    m_moved = true;
    const QPoint p = position(event);
    m_points.append(QSharedPointer<ImeMousePoint>::create(p.x(), p.y(), false));
    m_pending.append(QSharedPointer<ImeMousePoint>::create(p.x(), p.y(), false));
    update();
}

// After movement, the end point goes into both lists and the recognition timer restarts. Without
// movement the press was a tap: removeLastStroke is applied to m_points and m_pending is emptied.
// A second tap inside the window emits triggerMouseDbKeydown at once instead of waiting for
// tapTimeout.
void ImeHWRegionLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = position(event);
    m_points.append(QSharedPointer<ImeMousePoint>::create(p.x(), p.y(), true));
    if (m_moved) {
        m_pending.append(QSharedPointer<ImeMousePoint>::create(p.x(), p.y(), true));
        m_recognitionTimer.stop();
        m_recognitionTimer.start();
        if (m_penLift) m_penLiftTimer.start();
    } else {
        inkpad::removeLastStroke(m_points);
        m_pending.clear();
        if (m_tapCount == 2) {
            m_tapCount = 0;
            m_tapTimer.stop();
            emit triggerMouseDbKeydown();
            qDebug() << "double click, on screen";
        }
    }
    m_pressed = false;
    m_moved = false;
    update();
}

// Reached only when the window passes with no second tap and no movement. The last stroke is
// removed and recognition restarts from all remaining points.
void ImeHWRegionLabel::tapTimeout() {
    m_tapCount = 0;
    inkpad::removeLastStroke(m_points);
    update();
    m_onlineRestart = true;
    invokeEngine();
    qDebug() << "left click, drawback";
}

void ImeHWRegionLabel::recognitionTimeout() { invokeEngine(); }

// Started only when m_penLift is on. It fires m_penLiftDelay seconds after a stroke ends unless a
// new press stops it.
void ImeHWRegionLabel::penLiftTimeout() {
    qDebug() << "pen_lifting timeout, ready onscreen";
    emit triggerMouseDbKeydown();
}

// Line mode draws a 20-pixel grid. Vertical lines start at x=20 and stay below the last whole
// multiple of 20, so a width of 105 gives lines at 20, 40, 60 and 80. Horizontal lines start at
// y=0. Single-character mode draws both diagonals and both centre lines.
void ImeHWRegionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    painter.setPen(QPen(QColor(230, 230, 230), 1, Qt::SolidLine));
    if (m_mode == 1) {
        if (w / 20 > 1)
            for (int x = 20; x < 20 * (w / 20); x += 20) painter.drawLine(x, 0, x, h);
        for (int y = 0; y < 20 * (h / 20); y += 20) painter.drawLine(0, y, w, y);
    } else {
        painter.drawLine(0, 0, w, h);
        painter.drawLine(0, h, w, 0);
        painter.drawLine(w / 2, 0, w / 2, h);
        painter.drawLine(0, h / 2, w, h / 2);
    }
    painter.setPen(QColor(180, 180, 180));
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.drawText(QRect(5, 5, 200, 200), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("双击输入框：上屏首选\n单击输入框：后退一笔"));

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(m_pen->getPenRealColor(), m_pen->getPenRealWidth()));
    // Pen-lift settings are reread on every repaint, so a change to the pen settings takes effect
    // at the next paint.
    readPenLift();
    m_penLiftTimer.setInterval(m_penLiftDelay * 1000);
    // Joins consecutive points, but an end point makes the loop skip two, so strokes are not
    // joined. For example, with point 2 as an end point: i=1 draws 0 to 1, i=2 jumps to i=4, which
    // draws 3 to 4.
    for (int i = 1; i < m_points.size();) {
        if (m_points[i]->end) {
            i += 2;
            continue;
        }
        painter.drawLine(m_points[i - 1]->x, m_points[i - 1]->y, m_points[i]->x, m_points[i]->y);
        ++i;
    }
    // Sent on every repaint; true while any point is recorded.
    emit triggerHWRegionBtnStatus(!m_points.isEmpty());
}
