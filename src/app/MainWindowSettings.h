#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A web page the View menu lists.
struct WebPageLink {
    QString caption;
    QString address;

    bool operator==(const WebPageLink&) const = default;
};

// What the main window takes from the workstation's profile: the web pages of the View
// menu, the process priority class and the live-read scripts folder.
struct MainWindowSettings {
    // Priority classes as the suite's settings store them.
    static constexpr unsigned IdlePriority = 0x40;
    static constexpr unsigned BelowNormalPriority = 0x4000;
    static constexpr unsigned NormalPriority = 0x20;
    static constexpr unsigned AboveNormalPriority = 0x8000;
    static constexpr unsigned HighPriority = 0x80;
    static constexpr unsigned RealtimePriority = 0x100;

    unsigned processPriority = NormalPriority;
    QList<WebPageLink> webPages;
    // Empty: the "Scripts" folder of the data location.
    QString scriptsFolder;

    // Absent values give the defaults; an unknown priority class reads as normal.
    static MainWindowSettings load(const QString& profileName);
    bool save(const QString& profileName) const;

    QString effectiveScriptsFolder(const QString& dataLocation) const;
};

namespace ProcessPriority {

bool isKnownClass(unsigned priorityClass);
// The scheduling niceness a priority class stands for on this system.
int niceOf(unsigned priorityClass);
// Sets this process's priority; false (the reason logged) when the system refuses, as it
// does when raising the priority without the right to.
bool apply(unsigned priorityClass);

}  // namespace ProcessPriority

// The live-read script files of a folder (every file, by name), full paths.
QStringList LiveReadScripts(const QString& folder);
