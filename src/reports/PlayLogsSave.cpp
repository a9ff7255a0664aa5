/*
 * Builds the play logs report's caption and saves its settings through Report_FN's shared save
 * routine, filed under the play logs report kind with that kind's icon; an empty stored name comes
 * back as no result.
 */
#include "reports/PlayLogsSave.h"

#include "reports/Report_FN.h"

namespace PlayLogsSave {

QString caption(const QString& reportName)
{
    const QString title = QStringLiteral("Play Logs Report");
    // With no name the bare title is returned; a name Morning gives Play Logs Report - 'Morning'.
    return reportName.isEmpty() ? title : title + QStringLiteral(" - '") + reportName + QLatin1Char('\'');
}

std::optional<QString> save(const QString& reportsFolder, const QString& reportName, const QString& settings)
{
    const Report_FN::SaveDialogTexts texts{
        QStringLiteral("What do you want to call the settings that generated this Report?"),
        QStringLiteral("Save Report's Settings"), QStringLiteral("You cannot include the | character in Report names")};
    const Report_FN::SaveOutcome outcome =
        Report_FN::SaveReportSettings(reportsFolder, Report_FN::rkPlayLogReports, reportName,
                                      Report_FN::ReportIconKey(Report_FN::rkPlayLogReports), settings, texts);
    // An empty name from the save becomes nullopt, so callers never receive an empty name.
    if (outcome.name.isEmpty())
        return std::nullopt;
    return outcome.name;
}

}  // namespace PlayLogsSave
