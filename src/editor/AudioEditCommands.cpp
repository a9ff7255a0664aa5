#include "editor/AudioEditCommands.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "editor/EditorSettings.h"
#include "editor/TransformParameters.h"

#include <QHash>

#include <cmath>
#include <functional>

using namespace AudioProcessing;

namespace {

constexpr double kSilenceMinimum = 0.001;
constexpr double kSilenceMaximum = 2000;
constexpr double kMinimumStretch = 0.1;

}  // namespace

AudioEditCommands::AudioEditCommands(AudioDocument& document, AudioEditView& view, AudioTransformDialog& dialog,
                                     QObject* parent)
    : QObject(parent), m_document(document), m_view(view), m_dialog(dialog)
{
    connect(&m_document, &AudioDocument::processFinished, this, &AudioEditCommands::finished);
}

bool AudioEditCommands::run(const QString& key)
{
    static const QHash<QString, void (AudioEditCommands::*)()> commands{
        {"undo", &AudioEditCommands::undo},
        {"redo", &AudioEditCommands::redo},
        {"cut", &AudioEditCommands::cut},
        {"copy", &AudioEditCommands::copy},
        {"paste", &AudioEditCommands::paste},
        {"pastemix", &AudioEditCommands::mixPaste},
        {"delete", &AudioEditCommands::deleteSelection},
        {"erase", &AudioEditCommands::erase},
        {"silence", &AudioEditCommands::insertSilence},
        {"deletesilence", &AudioEditCommands::deleteSilence},
        {"reverse", &AudioEditCommands::reverse},
        {"timestretch", &AudioEditCommands::timeStretch},
        {"amplify", &AudioEditCommands::amplify},
        {"normalise", &AudioEditCommands::normalise},
        {"fadein", &AudioEditCommands::fadeIn},
        {"fadeout", &AudioEditCommands::fadeOut},
    };
    const auto it = commands.find(key);
    if (it == commands.end()) {
        if (key == "stereo" || key == "leftchannel" || key == "rightchannel") {
            setChannelMode(key == "stereo" ? ChannelMode::Stereo : key == "leftchannel" ? ChannelMode::Left : ChannelMode::Right);
            m_view.updateButtons();
            return true;
        }
        return false;
    }
    (this->*it.value())();
    return true;
}

QString AudioEditCommands::progressText(const QString& text) { return text.isEmpty() ? QStringLiteral("Updating") : text; }

unsigned AudioEditCommands::channelMask() const
{
    // A mono file has only its one channel, whichever mode is chosen.
    if (m_document.channels() < 2)
        return AllChannels;
    switch (m_mode) {
    case ChannelMode::Left:
        return 1u;
    case ChannelMode::Right:
        return 2u;
    case ChannelMode::Stereo:
        break;
    }
    return AllChannels;
}

Range AudioEditCommands::selection() const
{
    const qint64 a = m_view.selectionStart(), b = m_view.selectionEnd();
    return {std::min(a, b), std::max(a, b)};
}

bool AudioEditCommands::ready() const { return m_document.isReady() && !m_document.isBusy(); }

bool AudioEditCommands::start(const QString& text, AudioDocument::Process process)
{
    if (!ready())
        return false;
    m_lengthBefore = m_document.durationSeconds();
    m_view.showProgress(progressText(text));
    if (!m_document.runProcess(std::move(process))) {
        m_view.hideProgress();
        brGeneral::ErrorText(m_document.errorWhere(), m_document.errorDescription());
        return false;
    }
    return true;
}

void AudioEditCommands::finished(bool applied)
{
    m_view.hideProgress();
    if (applied)
        m_view.setAudioEdited();
    else if (!m_document.errorWhere().isEmpty())
        brGeneral::ErrorText(m_document.errorWhere(), m_document.errorDescription());
    afterLengthChange();
}

void AudioEditCommands::afterLengthChange()
{
    m_view.audioLengthChanged(m_lengthBefore, m_document.durationSeconds());
    m_lengthBefore = m_document.durationSeconds();
    m_view.updateButtons();
}

void AudioEditCommands::undo()
{
    m_lengthBefore = m_document.durationSeconds();
    if (m_document.undo())
        m_view.setAudioEdited();
    afterLengthChange();
}

void AudioEditCommands::redo()
{
    m_lengthBefore = m_document.durationSeconds();
    if (m_document.redo())
        m_view.setAudioEdited();
    afterLengthChange();
}

void AudioEditCommands::copy()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    m_view.showProgress(progressText("Copying..."));
    m_clip = AudioProcessing::copy(m_document.current(), r);
    m_view.hideProgress();
    m_view.updateButtons();
}

void AudioEditCommands::cut()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    m_clip = AudioProcessing::copy(m_document.current(), r);
    const unsigned mask = channelMask();
    start("Cutting...", [r, mask](const AudioVersion& a, ProcessControl&, QString&) { return remove(a, r, mask); });
}

void AudioEditCommands::deleteSelection()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    const unsigned mask = channelMask();
    start("Deleting...", [r, mask](const AudioVersion& a, ProcessControl&, QString&) { return remove(a, r, mask); });
}

void AudioEditCommands::paste()
{
    if (!hasClip()) {
        prompter().message(QStringLiteral("There is nothing on the Clipboard to Paste!"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    const Range r = selection();
    const unsigned mask = channelMask();
    const AudioVersion clip = m_clip;
    start("Pasting...", [r, mask, clip](const AudioVersion& a, ProcessControl& c, QString& e) {
        const AudioVersion fitting = convertedTo(clip, a.sampleRate(), a.channels(), c, e);
        return fitting.isNull() ? fitting : AudioProcessing::paste(a, r, fitting, mask);
    });
}

void AudioEditCommands::mixPaste()
{
    if (!hasClip()) {
        prompter().message(QStringLiteral("There is nothing on the Clipboard to Paste!"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    using namespace TransformParameters;
    int original = int(EditorSettings::readNumber("EditorMixPasteOriginalPercentage", 50, kMixPasteMinimum, kMixPasteMaximum));
    int added = int(EditorSettings::readNumber("EditorMixPasteNewAudioPercentage", 50, kMixPasteMinimum, kMixPasteMaximum));
    if (!m_dialog.MixPaste(original, added))
        return;
    EditorSettings::writeNumber("EditorMixPasteOriginalPercentage", original);
    EditorSettings::writeNumber("EditorMixPasteNewAudioPercentage", added);
    const qint64 at = m_view.cursor();
    const unsigned mask = channelMask();
    const AudioVersion clip = m_clip;
    start("Mix Pasting..", [=](const AudioVersion& a, ProcessControl& c, QString& e) {
        const AudioVersion fitting = convertedTo(clip, a.sampleRate(), a.channels(), c, e);
        return fitting.isNull() ? fitting : mix(a, std::min(at, a.frames()), fitting, mask, original, added, c);
    });
}

void AudioEditCommands::erase()
{
    const Range r = selection();
    const unsigned mask = channelMask();
    start("Erasing...", [r, mask](const AudioVersion& a, ProcessControl&, QString&) { return AudioProcessing::erase(a, r, mask); });
}

void AudioEditCommands::insertSilence()
{
    if (!ready())
        return;
    const double stored = EditorSettings::readDecimal("EditorInsertSilence", 1.5, kSilenceMinimum, kSilenceMaximum);
    const std::optional<QString> typed = prompter().input(
        {QStringLiteral("What duration of silence (in seconds) do you want to insert?"), QStringLiteral("Insert Silence"),
         QString::number(stored)});
    if (!typed)
        return;
    bool ok = false;
    const double seconds = typed->trimmed().toDouble(&ok);
    if (!ok || seconds < kSilenceMinimum || seconds > kSilenceMaximum) {
        prompter().message(QStringLiteral("You must enter a duration from 0.001 to 2000"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    EditorSettings::writeDecimal("EditorInsertSilence", seconds);
    const Range r = selection();
    start("Inserting Silence...", [r, seconds](const AudioVersion& a, ProcessControl&, QString&) {
        // Milliseconds, as the control is asked for them.
        const qint64 frames = std::llround(std::round(seconds * 1000) / 1000 * a.sampleRate());
        return AudioProcessing::insertSilence(a, r, frames);
    });
}

void AudioEditCommands::deleteSilence()
{
    if (!ready())
        return;
    using namespace TransformParameters;
    int threshold = int(EditorSettings::readNumber("EditorDeleteSilenceThreshold", 60, kSilenceThresholdMinimum, kSilenceThresholdMaximum));
    int attack = int(EditorSettings::readNumber("EditorDeleteSilenceAttackms", 100, 0, 1 << 20));
    int release = int(EditorSettings::readNumber("EditorDeleteSilenceReleasems", 25, 0, 1 << 20));
    if (!m_dialog.DeleteSilence(threshold, attack, release))
        return;
    EditorSettings::writeNumber("EditorDeleteSilenceThreshold", threshold);
    EditorSettings::writeNumber("EditorDeleteSilenceAttackms", attack);
    EditorSettings::writeNumber("EditorDeleteSilenceReleasems", release);
    const Range r = selection();
    start("Deleting Silence...", [=](const AudioVersion& a, ProcessControl& c, QString&) {
        return AudioProcessing::deleteSilence(a, r, threshold, attack, release, c);
    });
}

void AudioEditCommands::reverse()
{
    const Range r = selection();
    const unsigned mask = channelMask();
    start("Reversing...", [r, mask](const AudioVersion& a, ProcessControl& c, QString&) { return AudioProcessing::reverse(a, r, mask, c); });
}

void AudioEditCommands::timeStretch()
{
    if (!ready())
        return;
    Range r = selection();
    if (!effectiveRange(m_document.current(), r) || r.from == r.to)
        return;
    const double current = double(r.to - r.from) / m_document.sampleRate();
    // An unset or unusable stored length is offered as the current one, so OK alone changes nothing.
    double newLength = EditorSettings::readDecimal("EditorTimeStretchNewLength", -1, -1, 1e9);
    if (newLength < kMinimumStretch || newLength > TransformParameters::kMaximumStretch * current)
        newLength = current;
    bool preservePitch = EditorSettings::readNumber("EditorTimeStretchPreservePitch", 0, 0, 1) != 0;
    if (!m_dialog.Stretch(newLength, preservePitch, current))
        return;
    EditorSettings::writeDecimal("EditorTimeStretchNewLength", newLength);
    EditorSettings::writeNumber("EditorTimeStretchPreservePitch", preservePitch ? 1 : 0);
    const qint64 frames = std::llround(newLength * m_document.sampleRate());
    start("Time Stretching...", [=](const AudioVersion& a, ProcessControl& c, QString& e) {
        return AudioProcessing::timeStretch(a, r, frames, preservePitch, c, e);
    });
}

void AudioEditCommands::amplify()
{
    if (!ready())
        return;
    using namespace TransformParameters;
    int percent = int(EditorSettings::readNumber("EditorAmplifyPercentage", 100, kAmplifyMinimum, kAmplifyMaximum));
    if (!m_dialog.Amplify(percent))
        return;
    EditorSettings::writeNumber("EditorAmplifyPercentage", percent);
    const Range r = selection();
    const unsigned mask = channelMask();
    start("Amplifying by " + QString::number(percent) + "%...", [=](const AudioVersion& a, ProcessControl&, QString&) {
        return AudioProcessing::amplify(a, r, mask, percent);
    });
}

void AudioEditCommands::normalise()
{
    if (!ready())
        return;
    using namespace TransformParameters;
    double percent = EditorSettings::readDecimal("EditorNormalisePercentage", 100, kNormaliseMinimum, kNormaliseMaximum);
    bool removeBias = m_removeBias;
    if (!m_dialog.Normalise(percent, removeBias))
        return;
    m_removeBias = removeBias;
    EditorSettings::writeDecimal("EditorNormalisePercentage", percent);
    const Range r = selection();
    const unsigned mask = channelMask();
    start("Normalising to " + QString::number(percent) + "%...", [=](const AudioVersion& a, ProcessControl& c, QString&) {
        return AudioProcessing::normalise(a, r, mask, percent, removeBias, c);
    });
}

void AudioEditCommands::fadeIn()
{
    const Range r = selection();
    const unsigned mask = channelMask();
    start("Fade in...", [r, mask](const AudioVersion& a, ProcessControl& c, QString&) { return AudioProcessing::fadeIn(a, r, mask, c); });
}

void AudioEditCommands::fadeOut()
{
    const Range r = selection();
    const unsigned mask = channelMask();
    start("Fade out...", [r, mask](const AudioVersion& a, ProcessControl& c, QString&) { return AudioProcessing::fadeOut(a, r, mask, c); });
}
