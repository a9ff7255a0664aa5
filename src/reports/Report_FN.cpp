/*
 * Keeps the saved report settings sets, with one file per report kind in the reports folder's
 * Settings folder. Each set is one line of name, icon key and settings joined by '|', and the file
 * is encoded with CodePage. Loading a kind whose file is missing writes that kind's built-in sets
 * first. Every change loads the whole list, edits it and rewrites the file through
 * writeSettingsFile. SaveReportSettings runs the naming dialog through prompter(), and after each
 * save attempt it calls the single observer set by setReportBranchesChanged.
 */
#include "reports/Report_FN.h"

#include "core/CodePage.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Report_FN {

namespace {

// A function-local static, so the observer exists on first use; it stays empty until
// setReportBranchesChanged() sets it.
std::function<void()>& branchesChangedObserver()
{
    static std::function<void()> observer;
    return observer;
}

void notifyBranchesChanged()
{
    // Calling an empty std::function throws, so nothing is called while no observer is set.
    if (branchesChangedObserver())
        branchesChangedObserver()();
}

struct KindInfo {
    const char* file;
    const char* icon;
};

// Indexed by the report kind number: entry n gives kind n's file name in the Settings folder and
// its icon key. knownKind() bounds every index by this table's size.
const KindInfo kKinds[] = {
    {"AudioReports.ls3", "hditems"},
    {"PlayLogReports.ls3", "logs"},
    {"CopyrightReports.ls3", "clockpanel"},
    {"ClientReports.ls3", "heads"},
    {"AdvertReports.ls3", "ear"},
};

bool knownKind(int kind)
{
    return kind >= 0 && kind < int(std::size(kKinds));
}

// Name and icon must not hold '|', because reading splits on the first two. The settings may hold
// '|', since reading takes everything after the second one as the settings.
QString lineOf(const SavedReport& r)
{
    return r.Name + u'|' + r.Icon + u'|' + r.Settings;
}

}  // namespace

QString ReportsFolder(const QString& dataLocation)
{
    // An empty location gives an empty folder. ReportSettingsPath then gives an empty path, so
    // every load, save and delete does nothing.
    if (dataLocation.isEmpty())
        return {};
    return QDir(dataLocation).filePath(QStringLiteral("Reports"));
}

QString ReportSettingsPath(const QString& reportsFolder, int kind)
{
    // Example: kind 1 gives "<reportsFolder>/Settings/PlayLogReports.ls3". An unknown kind or an
    // empty folder gives an empty path.
    if (!knownKind(kind) || reportsFolder.isEmpty())
        return {};
    return QDir(reportsFolder).filePath(QStringLiteral("Settings/") + QLatin1String(kKinds[kind].file));
}

QString ReportIconKey(int kind)
{
    return knownKind(kind) ? QString::fromLatin1(kKinds[kind].icon) : QString();
}

QList<SavedReport> BuiltInReportSettings(int kind)
{
    // Every built-in set carries its kind's icon key. An unknown kind falls to the default case
    // and gets no sets.
    const QString icon = ReportIconKey(kind);
    auto set = [&icon](const char* name, const char* settings) {
        return SavedReport{QString::fromUtf8(name), icon, QString::fromUtf8(settings)};
    };
    switch (kind) {
    case rkCartReports:
        return {set("Show carts with the wrong length", R"(AudFmtMode="0" LenErr="1")"),
                set("Show carts that are not compressed", R"(AudFmtMode="1")"),
                set("Show carts with long Extros", R"(AudFmtMode="0" OvSizeExtro=20)")};
    case rkPlayLogReports:
        return {set("Show carts played in the last 7 days", R"(PlayedRec="168")"),
                set("Show carts played in the last 30 days", R"(PlayedRec="720")"),
                set("Show the most played carts this week", R"(PlayedRec="168" Chart="1")")};
    case rkCopyrightReports:
        return {set("General Copyright Report", ""),
                set("UK PRS Commercial Return",
                    R"(Collate="1" CW0="800" CW1="0" CW2="0" CW3="0" CW4="1700" CW5="600" CW6="1500" CW7="0" CW8="0" CW9="1500" CW10="1000" CW11="0" CW12="1000" CW13="800" CW14="800")"),
                set("UK PRS Music Return",
                    R"(CW0="800" CW1="0" CW2="0" CW3="0" CW4="0" CW5="0" CW6="1695" CW7="345" CW8="1500" CW9="1500" CW10="1500" CW11="1000" CW12="1200" CW13="0" CW14="800")"),
                set("IMRO Commercial+Ident Return",
                    R"(CW0="800" CW1="1000" CW2="800" CW3="0" CW4="1695" CW5="0" CW6="1695" CW7="345" CW8="1500" CW9="1500" CW10="1500" CW11="1000" CW12="1200" CW13="800" CW14="800")"),
                set("IMRO Music Return",
                    R"(CW0="800" CW1="1000" CW2="800" CW3="0" CW4="0" CW5="0" CW6="1695" CW7="345" CW8="1500" CW9="1500" CW10="1500" CW11="1000" CW12="1200" CW13="800" CW14="800")")};
    case rkClientReports:
        return {set("Show All Clients", "")};
    case rkAdvertReports:
        return {set("Show 'On-Air' Adverts", R"(AvailableFixed="1")"),
                set("Show Adverts due 'On-Air' soon", R"(AvailableFixed="2")"),
                set("Show old Adverts", R"(AvailableFixed="3")"),
                set("Show All Adverts", R"(AvailableFixed="-1")")};
    default:
        return {};
    }
}

QList<SavedReport> LoadReportSettings(const QString& reportsFolder, int kind)
{
    const QString path = ReportSettingsPath(reportsFolder, kind);
    if (path.isEmpty())
        return {};

    const QFileInfo info(path);
    // Only a missing file is seeded with the built-in sets. A file that exists but is empty gives
    // no sets, so once the last set is deleted the built-ins do not come back.
    if (!info.exists()) {
        brGeneral::WriteDebugLine(QStringLiteral("Report settings file missing, writing the built-in sets: ") + path);
        const QList<SavedReport> builtIns = BuiltInReportSettings(kind);
        SaveReportSettingsList(reportsFolder, kind, builtIns);
        return builtIns;
    }
    if (info.size() == 0)
        return {};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be read gives no sets; the report windows carry on without them.
        brGeneral::WriteDebugLine(QStringLiteral("Could not read the report settings file ") + path);
        return {};
    }
    // Lines without two '|' are skipped, including the empty piece after the final "\r\n" that the
    // writer adds. Example: "A|logs|X|Y" gives name "A", icon "logs" and settings "X|Y".
    const QString text = CodePage::decode(file.readAll());
    QList<SavedReport> list;
    for (QString line : text.split(u'\n')) {
        // Files are written with "\r\n" line ends; splitting on '\n' leaves the '\r', so it is
        // removed here.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype first = line.indexOf(u'|');
        if (first < 0)
            continue;
        const qsizetype second = line.indexOf(u'|', first + 1);
        if (second < 0)
            continue;
        list << SavedReport{line.left(first), line.mid(first + 1, second - first - 1), line.mid(second + 1)};
    }
    return list;
}

namespace {

// Rewrites the kind's file whole with the list (an empty list leaves an empty file).
bool writeSettingsFile(const QString& path, const QList<SavedReport>& list)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath succeeds when the folder already exists, so this fails only when the folder cannot be
    // made.
    if (!QDir().mkpath(folder)) {
        brGeneral::WriteDebugLine(QStringLiteral("Could not create the report settings folder ") + folder);
        return false;
    }

    QString text;
    for (const SavedReport& r : list)
        text += lineOf(r) + QStringLiteral("\r\n");

    // The old file stays in place until commit() succeeds, so a failed save leaves the previous
    // sets readable.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        brGeneral::ErrorText(QStringLiteral("saving the report settings to ") + path, file.errorString(), true);
        return false;
    }
    file.write(CodePage::encode(text));
    if (!file.commit()) {
        brGeneral::ErrorText(QStringLiteral("saving the report settings to ") + path, file.errorString(), true);
        return false;
    }
    return true;
}

}  // namespace

bool SaveReportSettingsList(const QString& reportsFolder, int kind, const QList<SavedReport>& list)
{
    const QString path = ReportSettingsPath(reportsFolder, kind);
    // An empty list is refused, so this never leaves an empty file; only DeleteReportSettings
    // writes one.
    if (path.isEmpty() || list.isEmpty())
        return false;
    return writeSettingsFile(path, list);
}

bool DeleteReportSettings(const QString& reportsFolder, int kind, int position)
{
    const QString path = ReportSettingsPath(reportsFolder, kind);
    // The list is loaded before the path is checked. A missing file is therefore seeded with the
    // built-in sets even when the position is then refused.
    QList<SavedReport> list = LoadReportSettings(reportsFolder, kind);
    // Positions count from 1. Example: position 2 of 3 removes the second set and rewrites the
    // file with the other two.
    if (path.isEmpty() || position < 1 || position > list.size())
        return false;
    list.removeAt(position - 1);
    return writeSettingsFile(path, list);
}

QString UnstorableCharacter(const QString& text)
{
    // A text that survives a round trip through the code page whole needs no further check. Only a
    // text that fails is walked one character at a time to find the first character lost.
    if (CodePage::decode(CodePage::encode(text)) == text)
        return {};
    // One character at a time (a pair of surrogates is one), to name the one that fails.
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate followed by another unit is taken as a pair of width 2. A lone one at
        // the end is taken as width 1.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        if (CodePage::decode(CodePage::encode(character)) != character)
            return character;
        i += width;
    }
    return {};
}

QString UnstorableNameRefusal(const QString& name)
{
    const QString character = UnstorableCharacter(name);
    if (character.isEmpty())
        return {};
    return QStringLiteral("You cannot include the '") + character
           + QStringLiteral("' character in Report names, as the Report settings file cannot store it");
}

namespace {

void refuseName(const QString& text)
{
    // Every refusal is shown with a single Ok button and an exclamation icon.
    prompter().message(text, PromptButtons::Ok, PromptIcon::Exclamation);
}

// Steps 2 to 4 of the dialog, and the code page: the refusal of a typed name, or empty.
QString nameRefusal(const QString& name, const SaveDialogTexts& texts)
{
    // The caller trims the name first, so a name of spaces only is also refused here.
    if (name.isEmpty())
        return QStringLiteral("You must enter a name for this report");
    if (name.contains(u'|'))
        return texts.pipeRefusal;
    if (name.startsWith(u'('))
        return QStringLiteral("You cannot start a Report name with the '(' character");
    return UnstorableNameRefusal(name);
}

// The position (from 0) of the set saved under 'name' (compared trimmed and without regard
// to case), or -1.
qsizetype findByName(const QList<SavedReport>& list, const QString& name)
{
    // Only the stored names are trimmed here; the typed name arrives already trimmed.
    const QString wanted = name.toLower();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).Name.trimmed().toLower() == wanted)
            return i;
    }
    return -1;
}

}  // namespace

QString SaveReportSettingsAs(const QString& reportsFolder, int kind, const QString& suggestedName,
                             const QString& iconKey, const QString& settings)
{
    const SaveDialogTexts texts{QStringLiteral("What name do you want to give these Report Settings?"),
                                QStringLiteral("Save Report Settings"),
                                QStringLiteral("You cannot include the '|' character in Report names")};
    const SaveOutcome outcome = SaveReportSettings(reportsFolder, kind, suggestedName, iconKey, settings, texts);
    // Returns the name only when a new set was added. An overwrite, a refusal or a cancel all give
    // an empty string.
    return outcome.added ? outcome.name : QString();
}

SaveOutcome SaveReportSettings(const QString& reportsFolder, int kind, const QString& suggestedName,
                               const QString& iconKey, const QString& settings, const SaveDialogTexts& texts)
{
    // The settings are refused before any name is asked for: no name would save them.
    const QString unstorable = UnstorableCharacter(settings);
    if (!unstorable.isEmpty()) {
        refuseName(QStringLiteral("These Report Settings cannot be saved: they hold the '") + unstorable
                   + QStringLiteral("' character, which the Report settings file cannot store"));
        return {};
    }

    QString suggestion = suggestedName;
    // The dialog repeats only when the user declines to overwrite an existing set. Each round
    // reloads the list, so the check sees the file as it is now.
    for (;;) {
        const std::optional<QString> typed = prompter().input(InputPrompt{texts.prompt, texts.title, suggestion});
        // A cancelled input saves nothing and notifies no one.
        if (!typed)
            return {};

        const QString name = typed->trimmed();
        brGeneral::WriteDebugLine(QStringLiteral("Save Report Settings as '") + name + QStringLiteral("', kind ")
                                  + QString::number(kind));
        const QString refusal = nameRefusal(name, texts);
        if (!refusal.isEmpty()) {
            refuseName(refusal);
            return {};
        }

        QList<SavedReport> list = LoadReportSettings(reportsFolder, kind);
        const qsizetype existing = findByName(list, name);
        if (existing >= 0) {
            const PromptAnswer answer = prompter().message(
                QStringLiteral("There is already a set of Report Settings saved as '") + name + QStringLiteral("'\n\n")
                    + QStringLiteral("Do you want to overwrite them?"),
                PromptButtons::YesNoCancel, PromptIcon::Question);
            if (answer == PromptAnswer::Yes) {
                // Overwriting keeps the old set's name, icon and position, and replaces only its
                // settings. 'added' stays false.
                list[existing].Settings = settings;
                const bool saved = SaveReportSettingsList(reportsFolder, kind, list);
                // The observer is called whether or not the save succeeded.
                notifyBranchesChanged();
                return {saved ? name : QString(), false};
            }
            if (answer != PromptAnswer::No)
                return {};
            // No: two sets of one name could not be told apart in the tree; another name is asked for.
            suggestion = name;
            continue;
        }

        // A new set goes at the end of the list, with the icon key the caller passed.
        list << SavedReport{name, iconKey, settings};
        const bool saved = SaveReportSettingsList(reportsFolder, kind, list);
        brGeneral::WriteDebugLine(saved ? QStringLiteral("Report Settings added")
                                        : QStringLiteral("Report Settings not saved"));
        notifyBranchesChanged();
        return {saved ? name : QString(), saved};
    }
}

void setReportBranchesChanged(std::function<void()> observer)
{
    // Only one observer is kept: a new one replaces the old, and an empty function stops all
    // notifications.
    branchesChangedObserver() = std::move(observer);
}

}  // namespace Report_FN
