#pragma once

#include <QString>

#include <optional>

// The play logs report's "save" command and its caption.
namespace PlayLogsSave {

// "Play Logs Report", or "Play Logs Report - 'name'" for a named report.
QString caption(const QString& reportName);

// Asks for a name and stores the report's settings under it among the play logs sets (icon
// "logs"): a name that is taken asks whether to overwrite that set. The name stored under,
// new or overwritten; nothing when cancelled, refused or not written.
std::optional<QString> save(const QString& reportsFolder, const QString& reportName, const QString& settings);

}  // namespace PlayLogsSave
