/*
 * Installs one handler for SIGTERM, SIGHUP and SIGINT that writes the signal number as one byte
 * into a socket pair. A QSocketNotifier on the read end wakes the event loop, which reads every
 * pending byte and emits requested once for each. The pair is process-wide and made only once, so
 * later instances reuse it. The destructor restores default handling. Off Unix, the class never
 * emits.
 */
#include "platform/terminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_UNIX

namespace {

int g_pipe[2] = { -1, -1 };
const int kSignals[] = { SIGTERM, SIGHUP, SIGINT };

// Only async-signal-safe calls here: the signal number goes through the
// pipe and the event loop picks it up.
void OnSignal(int signalNumber)
{
    // The handler may interrupt code that is about to read errno, so errno is saved here and
    // restored after the write.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signalNumber);
    // The write end is non-blocking, so when the pair's buffer is full the byte is dropped rather
    // than stalling the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // If the pair cannot be made, no notifier or handler is installed and the signals keep their
    // default action.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(g_pipe[0]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction sa { };
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART, system calls that the signal interrupts resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction sa { };
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

void TerminationSignals::readSignal()
{
    unsigned char b = 0;
    // The read end is non-blocking, so this loop ends once every pending byte has been read.
    while (::read(g_pipe[0], &b, 1) == 1)
        emit requested(int(b));
}

#else

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignal() { }

#endif

} // namespace platform
