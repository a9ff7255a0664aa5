/*
 * Keeps the process-wide GeneralLibrary (command line, start-up options, and a lock file in the
 * configuration folder that marks a running instance) and the brGeneral helpers that read, write
 * and pad command-line switches. takeInstanceLock is the one path to the lock:
 * isAnotherInstanceRunning and holdInstanceLockIfFree both go through it and differ only in
 * whether they read its answer. SetupDebugLevel reads the stored command line, so setCommandLine
 * must come before it for /DEBUG to count.
 */
#include "components/GeneralLibrary.h"

#include "core/ConfigRoot.h"
#include "core/Registry.h"

#include <QDir>
#include <QLockFile>

GeneralLibrary& GeneralLibrary::instance()
{
    // A function-local static, built on the first call; C++ makes that construction thread-safe.
    static GeneralLibrary library;
    return library;
}

GeneralLibrary::GeneralLibrary() = default;
GeneralLibrary::~GeneralLibrary() = default;

QString GeneralLibrary::setStartupOptions(const QString& upperCasedCommandLine)
{
    m_startupOptions = upperCasedCommandLine;
    return m_startupOptions;
}

GeneralLibrary::InstanceLock GeneralLibrary::takeInstanceLock()
{
    // Held is answered at once when this process already holds the lock, so a repeated check never
    // fails against its own lock.
    if (m_instanceLock)
        return InstanceLock::Held;
    const QString folder = ConfigRoot::path();
    // A failure here is not checked; tryLock below then fails with an error other than
    // LockFailedError, which gives Unavailable.
    QDir().mkpath(folder);
    auto lock = std::make_unique<QLockFile>(folder + "/havrel-manager.lock");
    lock->setStaleLockTime(0);  // a lock left by a crashed instance is detected by its pid
    // tryLock(0) does not wait. On failure m_instanceLock stays empty, so a later call tries
    // again.
    if (!lock->tryLock(0)) {
        // Only a live process keeps the lock; anything else (no folder rights) lets us run.
        return lock->error() == QLockFile::LockFailedError ? InstanceLock::HeldByAnother : InstanceLock::Unavailable;
    }
    m_instanceLock = std::move(lock);
    return InstanceLock::Held;
}

// Unavailable counts as no other instance, so a folder without rights never stops start-up.
bool GeneralLibrary::isAnotherInstanceRunning() { return takeInstanceLock() == InstanceLock::HeldByAnother; }

void GeneralLibrary::holdInstanceLockIfFree() { takeInstanceLock(); }

void GeneralLibrary::releaseInstanceLock() { m_instanceLock.reset(); }

void GeneralLibrary::reset()
{
    // The level, log folder and program name live in DiagnosticSettings, so they are reset there.
    DiagnosticSettings::instance().reset();
    m_commandLine.clear();
    m_startupOptions.clear();
    releaseInstanceLock();
}

namespace brGeneral {

namespace {

const QString kBrindleKey = QStringLiteral("SOFTWARE\\Brindle");

int levelFromSwitch(const QString& commandLine)
{
    // Example: "/debug=normal" is upper-cased to "/DEBUG=NORMAL", giving the value "NORMAL" and
    // level 5. A bare "/DEBUG" or an unknown value gives 10.
    const QString value = GetSwitchValue(commandLine.toUpper().trimmed(), QStringLiteral("/DEBUG")).toUpper();
    if (value == "MAX")
        return 10;
    if (value == "NORMAL" || value == "MEDIUM")
        return 5;
    if (value == "NONE" || value == "OFF")
        return 0;
    return 10;
}

}  // namespace

void SetupDebugLevel()
{
    GeneralLibrary& library = GeneralLibrary::instance();
    // A level already set, including -1, is kept. Only a call that finds level 0 decides, so a
    // switch or registry value of 0 leaves later calls free to decide again.
    if (library.debugLevel() != 0)
        return;
    const QString commandLine = library.commandLine();
    if (commandLine.contains(QStringLiteral("/DEBUG"), Qt::CaseInsensitive))
        library.setDebugLevel(levelFromSwitch(commandLine));
    else
        library.setDebugLevel(int(Registry::readNumber(Hive::LocalMachine, kBrindleKey, QStringLiteral("DebugMode"), 0)));
}

QString GetSwitchValue(const QString& options, const QString& switchName, const QString& separator,
                       const QString& delimiter)
{
    if (switchName.isEmpty())
        return {};
    // Only the first match, found without regard to case, is read. An empty separator always
    // passes the test below.
    const qsizetype at = options.indexOf(switchName, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    qsizetype pos = at + switchName.size();
    if (!options.mid(pos).startsWith(separator))
        return {};
    pos += separator.size();
    // Example: in '/T="A B" /X' the value is 'A B'. A quote that is never closed runs to the end
    // of the text.
    if (pos < options.size() && options.at(pos) == '"') {
        const qsizetype close = options.indexOf('"', pos + 1);
        return close < 0 ? options.mid(pos + 1) : options.mid(pos + 1, close - pos - 1);
    }
    // Example: "/DEBUG=MAX /X" with the defaults gives "MAX", the text after "=" up to the space.
    // An empty delimiter takes the rest of the text.
    const qsizetype end = delimiter.isEmpty() ? -1 : options.indexOf(delimiter, pos);
    return end < 0 ? options.mid(pos) : options.mid(pos, end - pos);
}

QString PadText(const QString& text, int width, bool alignRight)
{
    // Example: "ab" with width 5 gives "   ab" when alignRight and "ab   " otherwise. A width at
    // or below the length returns the text unchanged.
    if (text.size() >= width)
        return text;
    return alignRight ? text.rightJustified(width, ' ') : text.leftJustified(width, ' ');
}

QString CommandLineFromArguments(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& arg : arguments) {
        // An argument without a space, or one already holding a quote, passes unchanged.
        if (!arg.contains(' ') || arg.contains('"')) {
            parts << arg;
            continue;
        }
        const qsizetype eq = arg.indexOf('=');
        // Example: '/TITLE=My Show' becomes '/TITLE="My Show"', which GetSwitchValue reads back as
        // 'My Show'; 'My File' becomes '"My File"'.
        if (arg.startsWith('/') && eq > 0)
            parts << arg.left(eq + 1) + '"' + arg.mid(eq + 1) + '"';
        else
            parts << '"' + arg + '"';
    }
    return parts.join(' ');
}

std::optional<QList<int>> CommaSeparatedIntegers(const QString& text, int count)
{
    const QStringList parts = text.split(u',');
    // Example: "1, 2,3" with count 3 gives {1, 2, 3}. "1,,3" fails on its empty part, and an empty
    // text splits into one empty part, which fails as well.
    if (parts.size() != count)
        return std::nullopt;
    QList<int> values;
    values.reserve(count);
    for (const QString& part : parts) {
        bool ok = false;
        values << part.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return values;
}

}  // namespace brGeneral
