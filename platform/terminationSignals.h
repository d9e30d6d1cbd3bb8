#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns the requests to end the program that the system sends as signals
// (SIGTERM at shut-down, SIGHUP when the session goes, SIGINT from a
// terminal) into a Qt signal delivered on the user-interface thread, so
// that the program can close as it would from its own command.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void requested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
