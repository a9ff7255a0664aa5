#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// SIGTERM and SIGINT, turned into a Qt signal on the main thread: the program closes
// through its ordinary closing steps instead of ending where it stands. The signal handler
// only writes the signal's number into a pipe; a socket notifier reads it in the event
// loop. One instance at a time; the handlers it replaced come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up (the default handling stays).
    bool isInstalled() const { return m_installed; }

Q_SIGNALS:
    // "SIGTERM" or "SIGINT".
    void received(const QString& signalName);

private:
    void readPending();
    void uninstall();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
    bool m_installed = false;
};
