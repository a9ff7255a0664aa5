#pragma once

#include <QString>

// Renaming and deleting one saved report set from the main window's tree, with the
// questions and refusals the user sees. Each reads the kind's list afresh; the set is
// picked by its position (from 1). True when the list was changed and written.
namespace SavedReportEdits {

bool Rename(const QString& reportsFolder, int kind, int position);
bool Delete(const QString& reportsFolder, int kind, int position);

}  // namespace SavedReportEdits
