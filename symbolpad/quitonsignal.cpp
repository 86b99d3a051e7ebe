/*
 * Turns termination signals into QCoreApplication::quit through a socket pair. The handler writes
 * a byte to one end, and a notifier on the other end wakes the event loop, where onSignal drains
 * the bytes and quits.
 */
#include "quitonsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace {

// The handler only writes a byte; the event loop does the rest.
int g_fds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onPosixSignal(int) {
    // Restored before returning, since the interrupted code may be reading errno.
    const int saved = errno;
    const char byte = 1;
    if (write(g_fds[0], &byte, 1) < 0) {
        // The loop is already woken; nothing else is safe here.
    }
    errno = saved;
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    // Both ends are nonblocking: a full buffer makes the handler's write fail instead of hanging,
    // and the drain loop stops once the socket is empty. If this call fails, no handler is
    // installed.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return;
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onSignal);
    struct sigaction action = {};
    action.sa_handler = onPosixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    if (!m_notifier) return;
    for (int sig : kSignals) signal(sig, SIG_DFL);
    delete m_notifier;
    close(g_fds[0]);
    close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void QuitOnSignal::onSignal() {
    char buffer[16];
    while (read(g_fds[1], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
}
