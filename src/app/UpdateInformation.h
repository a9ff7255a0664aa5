#pragma once

#include <QString>

#include <functional>

// The update information document ("UPDATES.RTF" in the program's folder): shown at
// start-up once for every new copy of the file, and whenever the user asks for it.
namespace UpdateInformation {

QString DocumentPath(const QString& programFolder);

// True when the document exists, is not empty and is newer than the one last shown (or
// none was shown, or what was stored is not a date).
bool IsDue(const QString& programFolder, const QString& programKey);

// Shows the document through 'show' (given its path); when shown, remembers the
// document's date so that start-up does not show the same copy again. False when there is
// no document or it could not be shown.
bool Show(const QString& programFolder, const QString& programKey, const std::function<bool(const QString&)>& show);

}  // namespace UpdateInformation
