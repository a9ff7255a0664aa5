#pragma once

#include "core/DiagnosticSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLockFile;

// The suite's general library: one per process, from its first use. It holds the
// command line and start-up options (and forwards the log's level and folder),
// and the per-user lock that tells whether another instance is running.
class GeneralLibrary {
public:
    static GeneralLibrary& instance();

    ~GeneralLibrary();
    GeneralLibrary(const GeneralLibrary&) = delete;
    GeneralLibrary& operator=(const GeneralLibrary&) = delete;

    // The diagnostic level, log folder and program name live with the log
    // (DiagnosticSettings); these forward to it, from any thread.
    // 0 off, 5 normal, 10 maximum, -1 every line.
    int debugLevel() const { return DiagnosticSettings::instance().level(); }
    void setDebugLevel(int level) { DiagnosticSettings::instance().setLevel(level); }

    // Folder of the diagnostic logs; once set it always ends with "/".
    QString debugPath() const { return DiagnosticSettings::instance().folder(); }
    void setDebugPath(const QString& folder) { DiagnosticSettings::instance().setFolder(folder); }

    // The program's command line as typed (switches joined by spaces), and its file name.
    QString commandLine() const { return m_commandLine; }
    void setCommandLine(const QString& commandLine) { m_commandLine = commandLine; }
    QString programName() const { return DiagnosticSettings::instance().programName(); }
    void setProgramName(const QString& name) { DiagnosticSettings::instance().setProgramName(name); }

    // Takes the upper-cased command line followed by one space and answers the
    // start-up options string that every later switch look-up reads.
    QString setStartupOptions(const QString& upperCasedCommandLine);
    QString startupOptions() const { return m_startupOptions; }

    // Takes this user's instance lock; true when another running instance holds it.
    // The lock is kept until the process ends (or releaseInstanceLock).
    bool isAnotherInstanceRunning();
    // Takes the lock when no other instance holds it, and starts anyway when one does (a
    // start that skips the check): a later start that checks still sees this one running.
    void holdInstanceLockIfFree();
    void releaseInstanceLock();

    // Back to the state of a fresh process (the lock is released).
    void reset();

private:
    GeneralLibrary();

    enum class InstanceLock { Held, HeldByAnother, Unavailable };
    InstanceLock takeInstanceLock();

    QString m_commandLine;
    QString m_startupOptions;
    std::unique_ptr<QLockFile> m_instanceLock;
};

namespace brGeneral {

// The value given to a switch: the text after the switch name (found without regard to
// case) and the separator. A value starting with a double quote runs to the next double
// quote; any other runs to the next delimiter. An absent switch gives an empty text.
QString GetSwitchValue(const QString& options, const QString& switchName,
                       const QString& separator = QStringLiteral("="),
                       const QString& delimiter = QStringLiteral(" "));

// Sets the diagnostic level once per process from "/DEBUG" on the command line, else from
// the registry's "DebugMode".
void SetupDebugLevel();

// Pads text with spaces to a width (on the left when alignRight), never cutting it.
QString PadText(const QString& text, int width, bool alignRight = false);

// Exactly 'count' whole numbers separated by commas (blanks around each allowed), as
// settings keep small records ("1,44100,2,16,0"); absent for anything else.
std::optional<QList<int>> CommaSeparatedIntegers(const QString& text, int count);

// Joins program arguments into one command line; an argument holding a space is
// written as /NAME="value" (or wholly quoted) so that GetSwitchValue reads it back whole.
QString CommandLineFromArguments(const QStringList& arguments);

}  // namespace brGeneral
