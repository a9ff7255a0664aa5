/*
 * A function-local static holds the single instance. The level is atomic; the folder and the
 * program name are read and written under one mutex.
 */
#include "core/DiagnosticSettings.h"

DiagnosticSettings& DiagnosticSettings::instance()
{
    static DiagnosticSettings settings;
    return settings;
}

QString DiagnosticSettings::folder() const
{
    const std::lock_guard lock(m_namesLock);
    return m_folder;
}

void DiagnosticSettings::setFolder(const QString& folder)
{
    QString path = folder;
    // A trailing slash is added, so "/var/log" becomes "/var/log/". Empty stays empty, so a reset
    // folder still reads as not set.
    if (!path.isEmpty() && !path.endsWith('/'))
        path += '/';
    const std::lock_guard lock(m_namesLock);
    m_folder = path;
}

QString DiagnosticSettings::programName() const
{
    const std::lock_guard lock(m_namesLock);
    return m_programName;
}

void DiagnosticSettings::setProgramName(const QString& name)
{
    const std::lock_guard lock(m_namesLock);
    m_programName = name;
}

void DiagnosticSettings::reset()
{
    // Each setter takes its own lock, so the three fields are reset one after another, not as one
    // step.
    setLevel(0);
    setFolder({});
    setProgramName({});
}
