/*
 * Empties a station's scheduled log only after two confirmations, then logs the step and reports
 * either the error or the success to the user.
 */
#include "app/ScheduledLogCommands.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "components/PlayoutLogging.h"

namespace ScheduledLogCommands {

bool RemoveAllItems(PlayoutLogging& logging, const QString& stationDatabaseName)
{
    // Both questions default to No, so pressing Enter or dismissing the dialog keeps the items.
    const auto ask = [](const QString& text) {
        return prompter().message(text, PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No) ==
               PromptAnswer::Yes;
    };
    if (!ask(QStringLiteral("Are you sure you want to remove ALL items from the Scheduled Log in the '") +
             stationDatabaseName + QStringLiteral("' Station Database?")))
        return false;
    if (!ask(QStringLiteral("Are you REALLY sure you want to remove ALL items from the Scheduled Log in the '") +
             stationDatabaseName + QStringLiteral("' Station Database?\n\n") +
             QStringLiteral("This will leave out WITHOUT any scheduled items such as Music, Adverts and Links!")))
        return false;

    brGeneral::WriteDebugLine(QStringLiteral("Removing all items from the Scheduled Log"));
    const int result = logging.removeAllScheduledItems();
    // A nonzero result is passed on as an error code, and the caller gets false even though both
    // questions were answered Yes.
    if (result != 0) {
        brGeneral::ErrorTextFromErr(QStringLiteral("removing the items from the Scheduled Log"), result);
        return false;
    }
    prompter().message(QStringLiteral("All items have been removed from the Scheduled Log"), PromptButtons::Ok,
                       PromptIcon::Information);
    return true;
}

}  // namespace ScheduledLogCommands
