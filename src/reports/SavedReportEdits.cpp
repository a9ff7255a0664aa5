#include "reports/SavedReportEdits.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "reports/Report_FN.h"

namespace SavedReportEdits {
namespace {

bool refuse(const QString& text)
{
    prompter().message(text, PromptButtons::Ok, PromptIcon::Exclamation);
    return false;
}

}  // namespace

bool Rename(const QString& reportsFolder, int kind, int position)
{
    QList<Report_FN::SavedReport> list = Report_FN::LoadReportSettings(reportsFolder, kind);
    if (position < 1 || position > list.size())
        return false;
    Report_FN::SavedReport& entry = list[position - 1];

    const std::optional<QString> typed = prompter().input(
        InputPrompt{QStringLiteral("What to do you want to call this Report?"), QStringLiteral("Rename Report"), entry.Name});
    if (!typed)
        return false;
    const QString name = typed->trimmed();
    if (name.contains(u'|'))
        return refuse(QStringLiteral("You cannot include the | character in Report names"));
    if (name.isEmpty())
        return refuse(QStringLiteral("You must enter a name for this report"));
    // The tree takes an entry whose name starts with "(" for one of its fixed entries, so
    // such a name would turn the saved set into a custom report that never runs it.
    if (name.startsWith(u'('))
        return refuse(QStringLiteral("You cannot start a Report name with the '(' character"));
    // The settings file would bring such a name back as another on the next load.
    if (const QString refusal = Report_FN::UnstorableNameRefusal(name); !refusal.isEmpty())
        return refuse(refusal);

    brGeneral::WriteDebugLine(QStringLiteral("Renaming Report '") + entry.Name + QStringLiteral("' to '") + name +
                              u'\'');
    entry.Name = name;
    return Report_FN::SaveReportSettingsList(reportsFolder, kind, list);
}

bool Delete(const QString& reportsFolder, int kind, int position)
{
    const QList<Report_FN::SavedReport> list = Report_FN::LoadReportSettings(reportsFolder, kind);
    if (position < 1 || position > list.size())
        return false;
    const QString name = list[position - 1].Name;
    const PromptAnswer answer =
        prompter().message(QStringLiteral("Are you sure you want to delete this Report ('") + name + QStringLiteral("')?"),
                           PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No);
    if (answer != PromptAnswer::Yes)
        return false;
    brGeneral::WriteDebugLine(QStringLiteral("Deleting Report '") + name + u'\'');
    return Report_FN::DeleteReportSettings(reportsFolder, kind, position);
}

}  // namespace SavedReportEdits
