#pragma once

#include <QList>
#include <QString>

// What the transform parameters dialog decides, apart from the dialog itself: the
// time-stretch presets, the corrections made when the user leaves a box, the checks made
// at OK and the caution shown when a stretch preserving the pitch goes far.
namespace TransformParameters {

// The slider ranges; the mix-paste check quotes whatever range its sliders have.
constexpr int kAmplifyMinimum = 1;
constexpr int kAmplifyMaximum = 2000;
constexpr int kMixPasteMinimum = 1;
constexpr int kMixPasteMaximum = 300;
constexpr int kNormaliseMinimum = 1;
constexpr int kNormaliseMaximum = 100;
constexpr int kSilenceThresholdMinimum = 0;
constexpr int kSilenceThresholdMaximum = 92;
// A stretch may make the audio at most this many times its length.
constexpr double kMaximumStretch = 4.0;
// Loudness normalisation (EBU R128): the target in LUFS and the true-peak ceiling in dBTP.
constexpr double kLoudnessDefault = -23.0;
constexpr double kLoudnessMinimum = -70.0;
constexpr double kLoudnessMaximum = -5.0;
constexpr double kCeilingDefault = -1.0;
constexpr double kCeilingMinimum = -9.0;
constexpr double kCeilingMaximum = 0.0;

// Corrections made on leaving a box. Each takes whatever the box holds (text that is not a
// number counts as 0) and answers the text the box should hold.
QString correctAmplifyLevel(const QString& text);     // whole number, 1 .. 2000
QString correctNormaliseLevel(const QString& text);   // 1 .. 100
QString correctSilenceThreshold(const QString& text); // 0 .. 92
QString correctSilenceDuration(const QString& text);  // attack and release: negative becomes "0"

// The number a box's text stands for; 0 when it is not a number.
double numberOf(const QString& text);

// Checks made at OK. Each answers the message to show (exclamation), or an empty text when
// the values pass.
QString checkNormalise(double level);
// The loudness target and true-peak ceiling of a loudness normalisation.
QString checkLoudness(double targetLufs, double ceilingDbtp);
QString checkMixPaste(double original, double newAudio, int minimum = kMixPasteMinimum,
                      int maximum = kMixPasteMaximum);
QString checkStretch(double newLength, double currentLength);

// Shows a check's message, if any, through the prompter. True when there was none.
bool passes(const QString& refusal);

// True when the caution about stretching with the pitch preserved should stand out: pitch
// preserved and the new length below 95% or above 105% of the current length.
bool cautionHighlighted(bool preservePitch, double newLength, double currentLength);

}  // namespace TransformParameters

// What the normalise page chooses: the highest peak at a percentage of full scale, or the
// integrated loudness at a target (EBU R128) with a ceiling for the true peak.
struct NormaliseChoice {
    bool byLoudness = false;
    double peakPercent = 100;
    bool removeDcBias = false;
    double targetLufs = TransformParameters::kLoudnessDefault;
    double ceilingDbtp = TransformParameters::kCeilingDefault;

    bool operator==(const NormaliseChoice&) const = default;
};

struct TimeStretchPreset {
    QString title;
    QString length;  // seconds, as typed ("30", "12.5")
    bool preservePitch = false;

    bool operator==(const TimeStretchPreset&) const = default;
};

// The user's list of time-stretch presets, kept as one text in the editor's settings:
// presets joined by "|", each its title, length and pitch flag (0 or 1) joined by ",".
class TimeStretchPresets {
public:
    static constexpr char kSetting[] = "EditorTimeStretchPresets";
    static constexpr char kDefault[] =
        "10 Seconds,10,0|20 Seconds,20,0|30 Seconds,30,0|40 Seconds,40,0|60 Seconds,60,0";

    // The presets of a text; an empty text gives the defaults. Pieces without a title or
    // whose length is not a number are left out.
    static QList<TimeStretchPreset> parse(const QString& text);
    static QString format(const QList<TimeStretchPreset>& presets);

    // The presets as stored now.
    static TimeStretchPresets load();

    const QList<TimeStretchPreset>& items() const { return m_items; }
    QString text() const { return format(m_items); }

    // Saves the length and pitch flag under a title the user is asked for. False, with
    // nothing changed, when there is no length, the user cancels, the title is refused or
    // the presets cannot be written.
    bool add(const QString& lengthText, bool preservePitch);
    // Removes the preset at a position and writes the rest back. False, with nothing
    // changed, for a position outside the list or when the presets cannot be written.
    bool remove(int index);

private:
    bool store(const QList<TimeStretchPreset>& presets);

    QList<TimeStretchPreset> m_items;
};
