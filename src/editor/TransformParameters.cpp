/*
 * Turns what the user types into the transform parameters dialog's boxes into corrected text or
 * refusal messages, and keeps the time-stretch presets in the editor's settings. The correct
 * functions read a box through numberOf, clamp to the header's ranges and answer text through
 * plain. The check functions answer a message or an empty text, which passes shows and turns into
 * a yes or no. TimeStretchPresets holds a list parsed from one settings text; add and remove build
 * a changed copy and hand it to store, which writes it and only then replaces the held list.
 */
#include "editor/TransformParameters.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "editor/EditorSettings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace TransformParameters {

// Surrounding spaces are ignored, and text that is no number, or converts to infinity or NaN,
// gives 0, so callers can clamp with no separate failure case: " 12.5 " gives 12.5, "abc" gives 0.
double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

namespace {

// Fifteen significant digits in the shorter of fixed or exponent form, so whole numbers show with
// no decimals: 100 gives "100", 12.5 gives "12.5".
QString plain(double value)
{
    return QString::number(value, 'g', 15);
}

}  // namespace

QString correctAmplifyLevel(const QString& text)
{
    // Rounded before clamping, halves away from zero: "7.5" gives 8, "2500.4" gives 2500 and then
    // "2000", and "abc" gives 0 and then "1".
    const double level = std::round(numberOf(text));
    return plain(std::clamp(level, double(kAmplifyMinimum), double(kAmplifyMaximum)));
}

QString correctNormaliseLevel(const QString& text)
{
    // No rounding here: "0.5" becomes "1", "150" becomes "100" and "37.25" stays "37.25".
    return plain(std::clamp(numberOf(text), double(kNormaliseMinimum), double(kNormaliseMaximum)));
}

QString correctSilenceThreshold(const QString& text)
{
    return plain(std::clamp(numberOf(text), double(kSilenceThresholdMinimum), double(kSilenceThresholdMaximum)));
}

// The answer is the trimmed original text, not a reformatted number: " 1e1 " stays "1e1", while
// "-3" and "abc" become "0".
QString correctSilenceDuration(const QString& text)
{
    // What the user typed stays as typed; a negative duration, or text that is no number
    // at all, becomes none.
    return numberOf(text) > 0 ? text.trimmed() : QStringLiteral("0");
}

QString checkNormalise(double level)
{
    // Written as a negated comparison so a NaN level, for which every comparison is false, is
    // refused too.
    if (!(level > 0) || level > kNormaliseMaximum)
        return QStringLiteral("You must enter a number from 1 to 100");
    return {};
}

QString checkLoudness(double targetLufs, double ceilingDbtp)
{
    // The target is checked first, so when both are out of range only the target's message shows.
    if (!(targetLufs >= kLoudnessMinimum && targetLufs <= kLoudnessMaximum))
        return QStringLiteral("You must enter a loudness target from -70 to -5 LUFS");
    if (!(ceilingDbtp >= kCeilingMinimum && ceilingDbtp <= kCeilingMaximum))
        return QStringLiteral("You must enter a true-peak ceiling from -9 to 0 dBTP");
    return {};
}

QString checkMixPaste(double original, double newAudio, int minimum, int maximum)
{
    // The range quoted comes from the arguments, "1 to 300" with the defaults; the original audio
    // is checked before the new audio.
    const QString range = QString::number(minimum) + QStringLiteral(" to ") + QString::number(maximum);
    if (!(original >= minimum && original <= maximum))
        return QStringLiteral("You must enter a number for the original audio from ") + range;
    if (!(newAudio >= minimum && newAudio <= maximum))
        return QStringLiteral("You must enter a number for the new audio from ") + range;
    return {};
}

QString checkStretch(double newLength, double currentLength)
{
    if (!(newLength > 0))
        return QStringLiteral("You must enter a new length for the audio");
    // The limit is inclusive: with a current length of 30, a new length of 120 passes and 120.5 is
    // refused.
    if (!(newLength <= kMaximumStretch * currentLength))
        return QStringLiteral("You cannot stretch the audio to more than 4 times its original length");
    return {};
}

bool passes(const QString& refusal)
{
    // An empty refusal passes with nothing shown; otherwise the message is logged and shown before
    // false is returned, so passes(checkStretch(...)) both reports and decides.
    if (refusal.isEmpty())
        return true;
    brGeneral::WriteDebugLine(QStringLiteral("Transform parameters refused: ") + refusal);
    prompter().message(refusal, PromptButtons::Ok, PromptIcon::Exclamation);
    return false;
}

bool cautionHighlighted(bool preservePitch, double newLength, double currentLength)
{
    // Example with a current length of 30: 28.5 gives 2850, not below 2850, so false; 28.4 gives
    // 2840, so true.
    if (!preservePitch)
        return false;
    // Compared in whole percent steps so 95% and 105% themselves count as near enough.
    return newLength * 100 < currentLength * 95 || newLength * 100 > currentLength * 105;
}

}  // namespace TransformParameters

QList<TimeStretchPreset> TimeStretchPresets::parse(const QString& text)
{
    // Only a blank text falls back to the defaults; a text whose pieces are all left out gives an
    // empty list.
    const QString source = text.trimmed().isEmpty() ? QString::fromLatin1(kDefault) : text;
    QList<TimeStretchPreset> presets;
    for (const QString& piece : source.split(QLatin1Char('|'))) {
        const QStringList fields = piece.split(QLatin1Char(','));
        // Fields after the third are ignored. Example: "Short,5,1|,7|Bad,x" gives only the preset
        // Short.
        if (fields.size() < 2 || fields.at(0).trimmed().isEmpty())
            continue;
        bool ok = false;
        const double length = fields.at(1).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(length))
            continue;
        TimeStretchPreset preset;
        // The title is kept untrimmed while the length is trimmed; only a third field reading
        // exactly 1 after trimming sets the pitch flag.
        preset.title = fields.at(0);
        preset.length = fields.at(1).trimmed();
        preset.preservePitch = fields.size() > 2 && fields.at(2).trimmed() == QLatin1String("1");
        presets.append(preset);
    }
    return presets;
}

QString TimeStretchPresets::format(const QList<TimeStretchPreset>& presets)
{
    QStringList pieces;
    // Fields are joined without escaping, so a title holding ',' or '|' would split into other
    // pieces when parsed back; add refuses such titles.
    for (const TimeStretchPreset& preset : presets)
        pieces.append(preset.title + QLatin1Char(',') + preset.length + QLatin1Char(',') +
                      (preset.preservePitch ? QLatin1Char('1') : QLatin1Char('0')));
    return pieces.join(QLatin1Char('|'));
}

TimeStretchPresets TimeStretchPresets::load()
{
    TimeStretchPresets presets;
    presets.m_items = parse(EditorSettings::readText(QString::fromLatin1(kSetting)));
    return presets;
}

bool TimeStretchPresets::add(const QString& lengthText, bool preservePitch)
{
    bool isNumber = false;
    const double length = lengthText.trimmed().toDouble(&isNumber);
    // Any finite number passes, zero and negatives included; the title is asked for only after
    // this.
    if (!isNumber || !std::isfinite(length)) {
        prompter().message(QStringLiteral("You must enter a length to add a Preset"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return false;
    }
    const std::optional<QString> title = prompter().input(
        InputPrompt{QStringLiteral("What do you want to call this Preset?"), QStringLiteral("Add Time Stretch Preset"), {}});
    // A cancelled prompt or a blank title answers false with no message.
    if (!title || title->trimmed().isEmpty())
        return false;
    if (title->contains(QLatin1Char(',')) || title->contains(QLatin1Char('|'))) {
        prompter().message(QStringLiteral("You cannot use commas or pipe ('|') characters in Preset's Titles"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    // The change is made on a copy, so m_items is untouched when store fails.
    QList<TimeStretchPreset> presets = m_items;
    presets.append(TimeStretchPreset{*title, lengthText.trimmed(), preservePitch});
    if (!store(presets))
        return false;
    brGeneral::WriteDebugLine(QStringLiteral("Time stretch preset added: ") + *title);
    return true;
}

bool TimeStretchPresets::remove(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    QList<TimeStretchPreset> presets = m_items;
    const QString title = presets.takeAt(index).title;
    if (!store(presets))
        return false;
    brGeneral::WriteDebugLine(QStringLiteral("Time stretch preset deleted: ") + title);
    return true;
}

bool TimeStretchPresets::store(const QList<TimeStretchPreset>& presets)
{
    // The write comes first, so after a failed write the held list still matches what was stored
    // before.
    if (!EditorSettings::writeText(QString::fromLatin1(kSetting), format(presets))) {
        brGeneral::ErrorText(QStringLiteral("saving the Time Stretch Presets"),
                             QStringLiteral("The editor's settings could not be written."));
        return false;
    }
    // An emptied list reads back as the defaults, so the list shown is what is stored.
    m_items = presets.isEmpty() ? parse({}) : presets;
    return true;
}
