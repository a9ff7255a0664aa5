#pragma once

#include "core/SettingsString.h"

#include <QList>
#include <QString>

#include <functional>

// Named report settings: one ".ls3" file per report kind in the "Settings" folder below the
// reports folder, created with the kind's built-in sets the first time it is needed, and the
// settings string every report window reads and writes (key="value" pairs, single spaces).
namespace Report_FN {

enum ReportKind {
    rkCartReports = 0,
    rkPlayLogReports = 1,
    rkCopyrightReports = 2,
    rkClientReports = 3,
    rkAdvertReports = 4,
};

struct SavedReport {
    QString Name;      // never holds "|", never starts with "("
    QString Icon;      // image key of the tree entry
    QString Settings;  // the settings string; may hold "|" (a Computers list)

    bool operator==(const SavedReport&) const = default;
};

// The reports folder of a data location (<data location>/Reports).
QString ReportsFolder(const QString& dataLocation);

// Full path of the kind's settings file below the reports folder; empty for an unknown kind
// or an empty reports folder.
QString ReportSettingsPath(const QString& reportsFolder, int kind);

// The tree image key of a kind's entries; empty for an unknown kind.
QString ReportIconKey(int kind);

// The sets a kind starts with.
QList<SavedReport> BuiltInReportSettings(int kind);

// The kind's sets in file order. A missing file is created with the built-in sets, which are
// returned; an empty file gives an empty list; lines without two "|" are skipped.
QList<SavedReport> LoadReportSettings(const QString& reportsFolder, int kind);

// Rewrites the kind's file whole (atomically). An empty list is not written (false); false
// too when the Settings folder cannot be created or the file cannot be written.
bool SaveReportSettingsList(const QString& reportsFolder, int kind, const QList<SavedReport>& list);

// Removes the set at 'position' (from 1) and rewrites the file; removing the last set leaves
// an empty file, which loads as no sets without bringing the built-ins back. False when
// there is no such set or the file cannot be written.
bool DeleteReportSettings(const QString& reportsFolder, int kind, int position);

// The first character of 'text' that the settings files' code page cannot hold (a letter
// that would come back as another on the next load); empty when it holds them all.
QString UnstorableCharacter(const QString& text);

// The refusal of a name the settings file cannot hold as typed, as the user is told it; empty
// when it can.
QString UnstorableNameRefusal(const QString& name);

// The "Save Report Settings" dialog. Answers the name under which a new set was added; empty
// when cancelled, refused, or when an existing set was overwritten. A name that is taken
// already asks whether to overwrite that set: No asks for another name. After a save the
// report branches changed observer is called.
QString SaveReportSettingsAs(const QString& reportsFolder, int kind, const QString& suggestedName,
                             const QString& iconKey, const QString& settings);

// The words of a report window's own save dialog: its input box, and the refusal of a name
// holding "|".
struct SaveDialogTexts {
    QString prompt;
    QString title;
    QString pipeRefusal;
};
// What such a save did: the name the settings are stored under, new or overwritten (empty
// when nothing was stored), and whether a set was added.
struct SaveOutcome {
    QString name;
    bool added = false;
};
// The same dialog in a report window's words.
SaveOutcome SaveReportSettings(const QString& reportsFolder, int kind, const QString& suggestedName,
                               const QString& iconKey, const QString& settings, const SaveDialogTexts& texts);

// Called after SaveReportSettingsAs stored a set (new or overwritten), so that the main window
// rebuilds its report branches. Empty: nobody is told.
void setReportBranchesChanged(std::function<void()> observer);

// The settings-string helpers, where reports have always reached them.
using SettingsString::ReadSettingInt;
using SettingsString::ReadSettingNumber;
using SettingsString::ReadSettingValue;
using SettingsString::WriteSettingValue;

}  // namespace Report_FN
