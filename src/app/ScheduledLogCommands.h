#pragma once

#include <QString>

class PlayoutLogging;

namespace ScheduledLogCommands {

// Empties the scheduled log of the named Station Database after asking twice; a No to
// either question leaves it untouched. True when the items were removed.
bool RemoveAllItems(PlayoutLogging& logging, const QString& stationDatabaseName);

}  // namespace ScheduledLogCommands
