/*
 * Carries SIGTERM and SIGINT from a signal handler to the Qt event loop through a non-blocking
 * pipe. The handler writes one byte per signal, and a socket notifier on the read end calls
 * readPending, which emits received for each byte. The pipe ends are globals because the handler
 * can reach nothing else, so only one instance owns them at a time. The destructor restores the
 * earlier handlers before closing the pipe.
 */
#include "app/TerminationSignals.h"

#include "core/DiagnosticLog.h"

#include <QList>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe the handler writes to; -1 while no instance is installed.
int g_readEnd = -1;
// Is -1 while no instance is installed.
int g_writeEnd = -1;

extern "C" void onTerminationSignal(int number)
{
    // Only async-signal-safe calls here: one byte into a pipe that never blocks.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Because the end is non-blocking, a full pipe drops the byte instead of hanging the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

QString nameOf(int number)
{
    switch (number) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal ") + QString::number(number);
    }
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // A second instance installs nothing, and its isInstalled stays false.
    if (g_readEnd >= 0) {
        brGeneral::WriteDebugLine(QStringLiteral("Termination signals are already handled"));
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        brGeneral::WriteDebugLine(QStringLiteral("Termination signals: no pipe (") +
                                  QString::fromLocal8Bit(std::strerror(errno)) + u')');
        return;
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &m_previousTerm) != 0) {
        uninstall();
        return;
    }
    // If SIGINT fails, the SIGTERM handler is put back first, so no handler is left writing to a
    // pipe that uninstall is about to close.
    if (::sigaction(SIGINT, &action, &m_previousInt) != 0) {
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        uninstall();
        return;
    }
    m_installed = true;
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    ::sigaction(SIGINT, &m_previousInt, nullptr);
    uninstall();
}

void TerminationSignals::uninstall()
{
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_readEnd);
    ::close(g_writeEnd);
    g_readEnd = g_writeEnd = -1;
    m_installed = false;
}

void TerminationSignals::readPending()
{
    QList<int> pending;
    unsigned char byte = 0;
    // Reads until read fails, which the non-blocking end does once the pipe is empty. All bytes
    // are read before any signal is emitted, so a receiver that destroys this object never leaves
    // a read pending on the closed end.
    while (::read(g_readEnd, &byte, 1) == 1)
        pending << byte;
    const QPointer<TerminationSignals> self(this);
    for (const int number : pending) {
        const QString name = nameOf(number);
        brGeneral::WriteDebugLine(QStringLiteral("Received ") + name);
        Q_EMIT received(name);
        if (!self)
            return;  // a receiver ended this object's life
    }
}
