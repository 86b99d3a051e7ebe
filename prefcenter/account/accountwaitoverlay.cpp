/*
 * Builds a white cover at 70% opacity holding a scaled picture label whose movie comes from the
 * resources. It starts hidden; start() raises, shows and runs the movie, stop() reverses that, and
 * turning() reports whether the movie runs.
 */
#include "accountwaitoverlay.h"

#include <QLabel>
#include <QMovie>

AccountWaitOverlay::AccountWaitOverlay(const QRect& gifGeometry, QWidget* parent) : QWidget(parent) {
    setObjectName("widget_wait");
    // Without this attribute a plain QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget{background: rgba(255, 255, 255, 70%);}");
    m_gif = new QLabel(this);
    m_gif->setObjectName("label_gif");
    m_gif->setGeometry(gifGeometry);
    m_gif->setStyleSheet("QLabel{background: transparent;}");
    m_gif->setScaledContents(true);
    m_movie = new QMovie(":/res/logining.gif", QByteArray(), this);
    m_gif->setMovie(m_movie);
    hide();
}

void AccountWaitOverlay::start() {
    raise();
    show();
    m_movie->start();
}

void AccountWaitOverlay::stop() {
    m_movie->stop();
    hide();
}

bool AccountWaitOverlay::turning() const { return m_movie->state() == QMovie::Running; }
