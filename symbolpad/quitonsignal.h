// Turns SIGTERM, SIGHUP and SIGINT into a normal quit of the event loop, so
// that what the program keeps at quit (the recently used row) is written
// when the session ends or the program is told to stop.
#pragma once

#include <QObject>

class QSocketNotifier;

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};
