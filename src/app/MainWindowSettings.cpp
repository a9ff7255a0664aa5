/*
 * Reads and writes the main window's settings in the Manager group of a profile, maps the stored
 * priority classes to process niceness, and lists live-read scripts. load gives defaults for
 * anything absent or unreadable, and save rewrites the web page entries so no stale numbered ones
 * remain.
 */
#include "app/MainWindowSettings.h"

#include "core/DiagnosticLog.h"
#include "components/SettingsProfile.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace {

const QString kGroup = QStringLiteral("Manager");

QString pageKey(int number, const char* field)
{
    return QStringLiteral("WebPage") + QString::number(number) + QLatin1String(field);
}

}  // namespace

MainWindowSettings MainWindowSettings::load(const QString& profileName)
{
    MainWindowSettings settings;
    SettingsProfile profile;
    if (profileName.isEmpty() || !profile.load(profileName))
        return settings;

    bool numeric = false;
    // Base 0 accepts both the "0x" hex that save writes and plain decimal; an unknown or
    // unreadable class keeps NormalPriority.
    const unsigned priority = profile.text(kGroup, QStringLiteral("ProcessPriority")).toUInt(&numeric, 0);
    if (numeric && ProcessPriority::isKnownClass(priority))
        settings.processPriority = priority;

    const int pages = int(profile.number(kGroup, QStringLiteral("WebPageCount")));
    for (int i = 1; i <= pages; ++i) {
        // Pages are numbered from 1. One with a blank caption or address is skipped, so a save
        // after load renumbers the rest without gaps.
        WebPageLink page{profile.text(kGroup, pageKey(i, "Caption")).trimmed(),
                         profile.text(kGroup, pageKey(i, "Address")).trimmed()};
        if (!page.caption.isEmpty() && !page.address.isEmpty())
            settings.webPages.append(page);
    }
    settings.scriptsFolder = profile.text(kGroup, QStringLiteral("ScriptsFolder"));
    return settings;
}

bool MainWindowSettings::save(const QString& profileName) const
{
    SettingsProfile profile;
    // Unlike load, nothing is written when the profile cannot be loaded.
    if (!profile.load(profileName))
        return false;
    profile.setValue(kGroup, QStringLiteral("ProcessPriority"),
                     QString(QStringLiteral("0x") + QString::number(processPriority, 16).toUpper()));
    const int stored = int(profile.number(kGroup, QStringLiteral("WebPageCount")));
    // Entries past the new count are removed: with 5 stored and 3 pages now, pages 4 and 5 go.
    for (int i = int(webPages.size()) + 1; i <= stored; ++i) {
        profile.remove(kGroup, pageKey(i, "Caption"));
        profile.remove(kGroup, pageKey(i, "Address"));
    }
    profile.setValue(kGroup, QStringLiteral("WebPageCount"), int(webPages.size()));
    for (int i = 0; i < webPages.size(); ++i) {
        profile.setValue(kGroup, pageKey(i + 1, "Caption"), webPages[i].caption);
        profile.setValue(kGroup, pageKey(i + 1, "Address"), webPages[i].address);
    }
    profile.setValue(kGroup, QStringLiteral("ScriptsFolder"), scriptsFolder);
    return profile.save();
}

QString MainWindowSettings::effectiveScriptsFolder(const QString& dataLocation) const
{
    if (!scriptsFolder.isEmpty())
        return scriptsFolder;
    // No folder set and no data location gives an empty path.
    return dataLocation.isEmpty() ? QString() : QDir(dataLocation).filePath(QStringLiteral("Scripts"));
}

namespace ProcessPriority {

bool isKnownClass(unsigned priorityClass)
{
    switch (priorityClass) {
    case MainWindowSettings::IdlePriority:
    case MainWindowSettings::BelowNormalPriority:
    case MainWindowSettings::NormalPriority:
    case MainWindowSettings::AboveNormalPriority:
    case MainWindowSettings::HighPriority:
    case MainWindowSettings::RealtimePriority:
        return true;
    default:
        return false;
    }
}

// Normal, and any class not listed, map to niceness 0; Idle is the least favoured at 19 and
// Realtime the most at -20.
int niceOf(unsigned priorityClass)
{
    switch (priorityClass) {
    case MainWindowSettings::IdlePriority:
        return 19;
    case MainWindowSettings::BelowNormalPriority:
        return 10;
    case MainWindowSettings::AboveNormalPriority:
        return -5;
    case MainWindowSettings::HighPriority:
        return -10;
    case MainWindowSettings::RealtimePriority:
        return -20;
    default:
        return 0;
    }
}

bool apply(unsigned priorityClass)
{
    brGeneral::WriteDebugLine(QStringLiteral("Setting Process Priority to &H") +
                              QString::number(priorityClass, 16).toUpper());
    const int nice = niceOf(priorityClass);
    // getpriority can return -1 as a real value, so errno, cleared first, tells an error apart.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    // When the process is already at the wanted niceness, no change is asked for.
    if (errno == 0 && current == nice)
        return true;
    if (setpriority(PRIO_PROCESS, 0, nice) != 0) {
        brGeneral::WriteDebugLine(QStringLiteral("Process Priority not changed: ") +
                                  QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace ProcessPriority

QStringList LiveReadScripts(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList paths;
    // Files only, not subfolders, sorted by name regardless of case; a folder that does not exist
    // gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        paths.append(dir.filePath(name));
    return paths;
}
