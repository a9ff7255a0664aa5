/*
 * Turns the Audio Settings dialog's texts into an ImportLevelsChoice and back, and writes only the
 * changed levels to the station. fromTexts parses each text through number and then passes the
 * whole choice to problem. A text that is not a number and a number out of range therefore give
 * the same message for that level. read supplies the values the dialog shows, and write later
 * compares the chosen values against them.
 */
#include "components/ImportLevels.h"

#include "components/PlayoutGeneral.h"

#include <QLocale>

namespace ImportLevels {

namespace {

bool within(double value, double low, double high) { return value >= low && value <= high; }

const QString kNormaliseProblem = QStringLiteral("The normalise level must be a number from 0 to 100 percent");
const QString kLoudnessProblem = QStringLiteral("The loudness target must be a number from -70 to 0 LUFS");
const QString kCeilingProblem = QStringLiteral("The true-peak ceiling must be a number from -20 to 0 dBTP");

// A number typed with a point or a comma, and a typographic minus; nothing when not one.
std::optional<double> number(QString typed)
{
    // Example: " -23,5 " becomes "-23.5" and reads as -23.5, while "1,000.5" becomes "1.000.5" and
    // is refused.
    typed = typed.trimmed().replace(u',', u'.').replace(QChar(0x2212), u'-');
    bool ok = false;
    const double value = QLocale::c().toDouble(typed, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<double> loudnessTarget(const QString& typed)
{
    const std::optional<double> lufs = number(typed);
    if (!lufs || !within(*lufs, PlayoutGeneral::MinLoudnessTarget, PlayoutGeneral::MaxLoudnessTarget))
        return std::nullopt;
    return lufs;
}

QString loudnessProblem() { return kLoudnessProblem; }

QString problem(const ImportLevelsChoice& levels)
{
    // The bounds are inclusive. The order of the checks decides which single message is given when
    // several levels are wrong.
    if (!within(levels.normaliseLevel, 0, 100))
        return kNormaliseProblem;
    if (levels.loudnessTarget &&
        !within(*levels.loudnessTarget, PlayoutGeneral::MinLoudnessTarget, PlayoutGeneral::MaxLoudnessTarget))
        return kLoudnessProblem;
    if (!within(levels.truePeakCeiling, PlayoutGeneral::MinTruePeakCeiling, PlayoutGeneral::MaxTruePeakCeiling))
        return kCeilingProblem;
    return {};
}

QString fromTexts(const QString& normalise, bool loudness, const QString& target, const QString& ceiling,
                  ImportLevelsChoice& levels)
{
    const std::optional<double> level = number(normalise);
    if (!level)
        return kNormaliseProblem;
    // With loudness off, the target text is ignored and lufs stays empty, so the choice holds no
    // loudness target.
    const std::optional<double> lufs = loudness ? number(target) : std::nullopt;
    if (loudness && !lufs)
        return kLoudnessProblem;
    const std::optional<double> dbtp = number(ceiling);
    if (!dbtp)
        return kCeilingProblem;
    const ImportLevelsChoice typed{*level, lufs, *dbtp};
    const QString wrong = problem(typed);
    // 'levels' is left as it was unless every value is in range.
    if (wrong.isEmpty())
        levels = typed;
    return wrong;
}

// Six significant digits with a point, so 0.1234567 shows as "0.123457".
QString text(double value) { return QLocale::c().toString(value, 'g', 6); }

ImportLevelsChoice read(const PlayoutGeneral& station)
{
    return {station.normaliseLevel(), station.loudnessTarget(), station.truePeakCeiling()};
}

int write(PlayoutGeneral& station, const ImportLevelsChoice& before, const ImportLevelsChoice& chosen)
{
    PlayoutGeneral::ImportLevelChanges changes;
    if (chosen.normaliseLevel != before.normaliseLevel)
        changes.normaliseLevel = chosen.normaliseLevel;
    // The outer optional marks a change. Emplacing an empty target still counts as one, so turning
    // loudness off is written. Example: before {80, -23, -1} and chosen {80, -16, -1} pass only
    // the target.
    if (chosen.loudnessTarget != before.loudnessTarget)
        changes.loudnessTarget.emplace(chosen.loudnessTarget);
    if (chosen.truePeakCeiling != before.truePeakCeiling)
        changes.truePeakCeiling = chosen.truePeakCeiling;
    return station.setImportLevels(changes);
}

}  // namespace ImportLevels
