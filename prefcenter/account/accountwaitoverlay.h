// The half-transparent cover of the account forms while the service works,
// with the turning wait picture in its middle.
#pragma once

#include <QWidget>

class QLabel;
class QMovie;

class AccountWaitOverlay : public QWidget {
    Q_OBJECT

public:
    // `gifGeometry`: the picture's place within the overlay.
    AccountWaitOverlay(const QRect& gifGeometry, QWidget* parent);

    // Shows the overlay above its siblings and turns the picture.
    void start();
    // Hides the overlay and stops the picture.
    void stop();
    bool turning() const;

private:
    QLabel* m_gif = nullptr;
    QMovie* m_movie = nullptr;
};
