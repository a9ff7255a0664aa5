/*
 * Maps main-window menu names to the rights they need. Also holds the fixed tables of the
 * applications and actions that history events carry. Each table is a function-local static, built
 * on the first call. Lookups walk these tables and fall back to a default value for unknown codes
 * and names. forApplication chooses which action lists an application's filter shows, and text()
 * looks an action up across all of them.
 */
#include "components/DirectoryRecords.h"

#include <QHash>

// Names not in the table give 0, the same value as a command open to any logged-on user. For
// example, "mnuLog" gives RightScheduledLog (128).
unsigned rightForMenu(const QString& menuName)
{
    static const QHash<QString, unsigned> rights{
        {QStringLiteral("mnuView"), RightViewMenu},
        {QStringLiteral("mnuTools"), RightTools},
        {QStringLiteral("mnuUsersChangePassword"), RightChangePassword},
        {QStringLiteral("mnuDirectorySettings"), RightDirectorySettings},
        {QStringLiteral("mnuSettings"), RightSettings},
        {QStringLiteral("mnuLog"), RightScheduledLog},
        {QStringLiteral("mnuDirectoryLog"), RightViewHistory},
        {QStringLiteral("mnuAudioSetup"), RightAudioSetup},
        {QStringLiteral("mnuAudiowallFileLocations"), RightAudioLocations},
        {QStringLiteral("mnuDatabaseTools"), RightDatabaseTools},
    };
    return rights.value(menuName, 0u);
}

namespace DirectoryApplication {

// Each row is code, the name shown in the list, the program's key, and the filter entry; name()
// and codeOf() search these rows in order.
const QList<Info>& all()
{
    static const QList<Info> table{
        {Directory, QStringLiteral("Directory"), QStringLiteral("directoryv3"), QStringLiteral("Directory Contacts/Users")},
        {Reredurid, QStringLiteral("Reredurid"), QStringLiteral("davavuderu3"), QStringLiteral("Brindle Reredurid")},
        {Havrel, QStringLiteral("Havrel v3"), QStringLiteral("havrelv3"), QStringLiteral("Havrel v3")},
        {Pondera, QStringLiteral("Pondera v4"), QStringLiteral("ponderav4"), QStringLiteral("Pondera v4")},
        {Skellan, QStringLiteral("Skellan v3"), QStringLiteral("skellanv3"), QStringLiteral("Skellan v3")},
        {Trelvik, QStringLiteral("Trelvik"), QStringLiteral("trelvikv3"), QStringLiteral("Brindle Trelvik")},
    };
    return table;
}

QString name(int code)
{
    for (const Info& app : all())
        if (app.code == code)
            return app.name;
    return QStringLiteral("<Other>");
}

// Input is trimmed and compared without case against both key and name, so " HAVRELV3 " gives 4.
// An unknown input gives 0, the same value as DirectoryApplication::All.
int codeOf(const QString& keyOrName)
{
    const QString wanted = keyOrName.trimmed();
    for (const Info& app : all())
        if (wanted.compare(app.key, Qt::CaseInsensitive) == 0 || wanted.compare(app.name, Qt::CaseInsensitive) == 0)
            return app.code;
    return 0;
}

}  // namespace DirectoryApplication

namespace DirectoryAction {

namespace {
// Start, close, log-in and log-out: the actions every program records.
const QList<Info>& programActions()
{
    static const QList<Info> actions{
        {LogIn, QStringLiteral("Log In")},
        {LogOut, QStringLiteral("Log Out")},
        {ProgramStarted, QStringLiteral("Program Started")},
        {ProgramClosed, QStringLiteral("Program Closed")},
    };
    return actions;
}

const QList<Info>& directoryActions()
{
    static const QList<Info> actions{
        {ContactSaved, QStringLiteral("Contact Saved")},
        {ContactDeleted, QStringLiteral("Contact Deleted")},
        {UserSaved, QStringLiteral("User Saved")},
        {PasswordChanged, QStringLiteral("Password Changed")},
        {PasswordReset, QStringLiteral("Password Reset")},
        {WebsiteSaved, QStringLiteral("Website Saved")},
        {WebsiteDeleted, QStringLiteral("Website Deleted")},
    };
    return actions;
}

const QList<Info>& havrelActions()
{
    static const QList<Info> actions{
        {RecordingStarted, QStringLiteral("Recorded Cart (Start)")},
        {RecordingEnded, QStringLiteral("Recorded Cart (End)")},
        {NewCartRecorded, QStringLiteral("New Cart Recorded")},
        {RecordingAbandoned, QStringLiteral("Recorded Cart (Abandoned)")},
    };
    return actions;
}
}  // namespace

// The Directory gets only its record changes, with no log-ins. Havrel gets the program actions
// plus its recorder events. Any other code, unknown ones included, gets the four program actions:
// Pondera (8) gets Log In, Log Out, Program Started and Program Closed.
QList<Info> forApplication(int applicationCode)
{
    // Changes to the Directory's records are the Directory's own events; every program
    // records its start, close, log-ins and log-outs.
    if (applicationCode == DirectoryApplication::All)
        return programActions() + directoryActions() + havrelActions();
    if (applicationCode == DirectoryApplication::Directory)
        return directoryActions();
    if (applicationCode == DirectoryApplication::Havrel)
        return programActions() + havrelActions();
    return programActions();
}

// Searches the combined list of every action, so any known code is found; a code in none of the
// lists, such as 5, gives an empty string.
QString text(int code)
{
    for (const Info& action : forApplication(DirectoryApplication::All))
        if (action.code == code)
            return action.text;
    return {};
}

}  // namespace DirectoryAction
