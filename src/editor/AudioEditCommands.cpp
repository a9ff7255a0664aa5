/*
 * Maps toolbar keys to editing commands on an AudioDocument, and most commands gather their values
 * from the editor settings and the transform dialog before handing the document a process lambda
 * through start. Each lambda captures the selection, the channel mask and those values by copy, so
 * the worker never reads the window. start records the length and shows progress, and the
 * document's processFinished signal reaches finished. finished hides progress, fills the clip area
 * after a cut, marks the audio edited or reports the error, and lets afterLengthChange move the
 * markers. Copies, undo and redo run on this thread instead, and a recorded take goes in as one
 * worker edit when recording stops.
 */
#include "editor/AudioEditCommands.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "editor/AudioFileReader.h"
#include "components/audio/AudioInput.h"
#include "editor/CartClipExchange.h"
#include "editor/ClipboardAudio.h"
#include "editor/EditorSettings.h"
#include "editor/TransformParameters.h"

#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QMimeData>

#include <cmath>
#include <functional>

using namespace AudioProcessing;

namespace {

// Bounds in seconds for inserted silence; the stored value is clamped to them and a typed value
// outside them is refused.
constexpr double kSilenceMinimum = 0.001;
constexpr double kSilenceMaximum = 2000;
// Smallest stored time-stretch length, in seconds, that is offered instead of the selection's own
// length.
constexpr double kMinimumStretch = 0.1;

}  // namespace

AudioEditCommands::AudioEditCommands(AudioDocument& document, AudioEditView& view, AudioTransformDialog& dialog,
                                     QObject* parent)
    : QObject(parent), m_document(document), m_view(view), m_dialog(dialog)
{
    // finished is the only place the progress panel is hidden after a worker change, so each
    // command started through start depends on this connection.
    connect(&m_document, &AudioDocument::processFinished, this, &AudioEditCommands::finished);
}

bool AudioEditCommands::run(const QString& key)
{
    // Built once on first call; two keys share copyToCart. The channel keys are absent because
    // their handler needs an argument.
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
        {"pastecart", &AudioEditCommands::pasteCart},
        {"mixpastecart", &AudioEditCommands::mixPasteCart},
        {"insertfile", &AudioEditCommands::insertFile},
        {"mixinsertfile", &AudioEditCommands::mixInsertFile},
        {"copytocart", &AudioEditCommands::copyToCart},
        {"exportsectiontohditem", &AudioEditCommands::copyToCart},
        {"copytoclipboard", &AudioEditCommands::copyToClipboard},
        {"pastefromclipboard", &AudioEditCommands::pasteFromClipboard},
    };
    const auto it = commands.find(key);
    if (it == commands.end()) {
        // Channel keys set the mode and refresh the buttons without touching the audio.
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

// An empty text gives "Updating"; stopRecording passes an empty one.
QString AudioEditCommands::progressText(const QString& text) { return text.isEmpty() ? QStringLiteral("Updating") : text; }

unsigned AudioEditCommands::channelMask() const
{
    // A mono file has only its one channel, whichever mode is chosen.
    if (m_document.channels() < 2)
        return AllChannels;
    // Bit values: 1 left only, 2 right only; Stereo falls through to every channel.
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
    // The view's start may lie after its end, so the two are ordered. For example 500 and 200 give
    // the range 200..500.
    const qint64 a = m_view.selectionStart(), b = m_view.selectionEnd();
    return {std::min(a, b), std::max(a, b)};
}

// No edit while a take is being recorded: it goes in where recording started.
bool AudioEditCommands::ready() const { return m_document.isReady() && !m_document.isBusy() && !isRecording(); }

// Refuses while not ready, so the per-command checks before it only stop dialogs from opening in
// vain.
bool AudioEditCommands::start(const QString& text, AudioDocument::Process process, AudioDocument::SpansOf spansOf)
{
    if (!ready())
        return false;
    // Length before the change, compared in afterLengthChange once finished runs.
    m_lengthBefore = m_document.durationSeconds();
    m_view.showProgress(progressText(text));
    // When the document will not start the process, finished is not relied on here: the panel is
    // hidden and the error shown directly.
    if (!m_document.runProcess(std::move(process), std::move(spansOf))) {
        m_view.hideProgress();
        brGeneral::ErrorText(m_document.errorWhere(), m_document.errorDescription());
        return false;
    }
    return true;
}

// Runs on processFinished with whether the change took effect (false on Cancel or failure).
void AudioEditCommands::finished(bool applied)
{
    m_view.hideProgress();
    // A cut fills the clip area only once its audio has gone: a cancelled one leaves both.
    if (applied && !m_pendingClip.isNull())
        m_clip = m_pendingClip;
    // Cleared on every outcome, so a later edit that is not a cut can never promote an old clip.
    m_pendingClip = {};
    if (applied)
        m_view.setAudioEdited();
    else if (!m_document.errorWhere().isEmpty())
        brGeneral::ErrorText(m_document.errorWhere(), m_document.errorDescription());
    // On Cancel or failure no spans are passed, so markers stay put but are still re-checked
    // against the length.
    afterLengthChange(applied ? m_document.lastChange() : ChangedSpans{});
}

void AudioEditCommands::afterLengthChange(const ChangedSpans& moved)
{
    // Tells the view both lengths, then makes the current length the base for the next change.
    m_view.audioLengthChanged(m_lengthBefore, m_document.durationSeconds(), moved);
    m_lengthBefore = m_document.durationSeconds();
    m_view.updateButtons();
}

// Evaluated by the document once the process has produced 'after'.
AudioDocument::SpansOf AudioEditCommands::replacing(Range range, unsigned mask)
{
    return [range, mask](const AudioVersion& before, const AudioVersion& after) {
        // Only an edit taking in every channel and changing the frame count moves markers; a
        // single-channel edit yields none.
        if (!coversAll(before, mask) || after.frames() == before.frames())
            return ChangedSpans{};
        // The old range's end moves by the length change. For example, deleting 100..300 of 1000
        // frames leaves 800, giving {100, 300, 100}; pasting 500 frames at 100..100 gives {100,
        // 100, 600}.
        return ChangedSpans{{range.from, range.to, range.to + after.frames() - before.frames(), false}};
    };
}

// Catches only std::bad_alloc; any other exception from the step passes on to the caller.
bool AudioEditCommands::withMemory(const QString& where, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        brGeneral::ErrorText(where, QStringLiteral("there is not enough memory"));
        return false;
    }
}

void AudioEditCommands::afterHistoryStep(bool stepped)
{
    // Edited state follows the history, so undoing back to the saved audio clears the mark.
    if (stepped) {
        if (m_document.isEdited())
            m_view.setAudioEdited();
        else
            m_view.setAudioUnedited();
    }
    afterLengthChange(stepped ? m_document.lastChange() : ChangedSpans{});
}

void AudioEditCommands::undo()
{
    // Undo does not go through start, so the length before is taken here.
    m_lengthBefore = m_document.durationSeconds();
    afterHistoryStep(m_document.undo());
}

void AudioEditCommands::redo()
{
    m_lengthBefore = m_document.durationSeconds();
    afterHistoryStep(m_document.redo());
}

// Runs on this thread and adds nothing to the history; an empty selection does nothing.
void AudioEditCommands::copy()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    m_view.showProgress(progressText("Copying..."));
    // If the copy throws, m_clip is not assigned and keeps its former clip.
    withMemory(QStringLiteral("copying the audio"), [&] { m_clip = AudioProcessing::copy(m_document.current(), r); });
    m_view.hideProgress();
    m_view.updateButtons();
}

// The clip is taken first, so a memory failure stops the cut before any audio is removed.
void AudioEditCommands::cut()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    if (!withMemory(QStringLiteral("cutting the audio"),
                    [&] { m_pendingClip = AudioProcessing::copy(m_document.current(), r); }))
        return;
    const unsigned mask = channelMask();
    start("Cutting...", [r, mask](const AudioVersion& a, ProcessControl&, QString&) { return remove(a, r, mask); },
          replacing(r, mask));
}

// The same removal as cut, leaving the clip area as it is.
void AudioEditCommands::deleteSelection()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    const unsigned mask = channelMask();
    start("Deleting...", [r, mask](const AudioVersion& a, ProcessControl&, QString&) { return remove(a, r, mask); },
          replacing(r, mask));
}

// Only paste and mix paste tell the user about an empty clip area; an empty selection pastes at
// its start.
void AudioEditCommands::paste()
{
    if (!hasClip()) {
        prompter().message(QStringLiteral("There is nothing on the Clipboard to Paste!"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    const Range r = selection();
    const unsigned mask = channelMask();
    // Captured by value in the lambda, so a later change to m_clip does not reach the running
    // process.
    const AudioVersion clip = m_clip;
    start("Pasting...", [r, mask, clip](const AudioVersion& a, ProcessControl& c, QString& e) {
        // Converted on the worker to the document's rate and channel count; a null result is
        // handed back unchanged, skipping the paste.
        const AudioVersion fitting = convertedTo(clip, a.sampleRate(), a.channels(), c, e);
        return fitting.isNull() ? fitting : AudioProcessing::paste(a, r, fitting, mask);
    }, replacing(r, mask));
}

void AudioEditCommands::mixPaste()
{
    if (!hasClip()) {
        prompter().message(QStringLiteral("There is nothing on the Clipboard to Paste!"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    const std::optional<std::pair<int, int>> levels = askMixLevels();
    if (!levels)
        return;
    const int original = levels->first, added = levels->second;
    // Mixes in at the cursor, not the selection, and passes no spans function, so markers stay
    // where they are.
    const qint64 at = m_view.cursor();
    const unsigned mask = channelMask();
    const AudioVersion clip = m_clip;
    start("Mix Pasting..", [=](const AudioVersion& a, ProcessControl& c, QString& e) {
        const AudioVersion fitting = convertedTo(clip, a.sampleRate(), a.channels(), c, e);
        // The cursor is clamped to the audio's length on the worker, so a cursor past the end
        // mixes at the end.
        return fitting.isNull() ? fitting : mix(a, std::min(at, a.frames()), fitting, mask, original, added, c);
    });
}

void AudioEditCommands::erase()
{
    const Range r = selection();
    const unsigned mask = channelMask();
    // Passes no spans function, so markers do not move.
    start("Erasing...", [r, mask](const AudioVersion& a, ProcessControl&, QString&) { return AudioProcessing::erase(a, r, mask); });
}

void AudioEditCommands::insertSilence()
{
    if (!ready())
        return;
    // The last used duration, default 1.5 s, clamped to the allowed range.
    const double stored = EditorSettings::readDecimal("EditorInsertSilence", 1.5, kSilenceMinimum, kSilenceMaximum);
    const std::optional<QString> typed = prompter().input(
        {QStringLiteral("What duration of silence (in seconds) do you want to insert?"), QStringLiteral("Insert Silence"),
         QString::number(stored)});
    if (!typed)
        return;
    bool ok = false;
    // Surrounding spaces are dropped before parsing.
    const double seconds = typed->trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers but lie in no range.
    if (!ok || !std::isfinite(seconds) || seconds < kSilenceMinimum || seconds > kSilenceMaximum) {
        prompter().message(QStringLiteral("You must enter a duration from 0.001 to 2000"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    // Stored only after it passed the range check.
    EditorSettings::writeDecimal("EditorInsertSilence", seconds);
    // At the cursor; a selected range is replaced by the silence.
    Range r = selection();
    if (r.from == r.to)
        r = {m_view.cursor(), m_view.cursor()};
    start("Inserting Silence...", [r, seconds](const AudioVersion& a, ProcessControl&, QString&) {
        // Milliseconds, as the control is asked for them.
        const qint64 frames = std::llround(std::round(seconds * 1000) / 1000 * a.sampleRate());
        return AudioProcessing::insertSilence(a, r, frames);
    }, replacing(r, AllChannels));
}

void AudioEditCommands::deleteSilence()
{
    if (!ready())
        return;
    using namespace TransformParameters;
    // Stored values are clamped to their ranges before the dialog sees them; attack and release
    // are in milliseconds.
    int threshold = int(EditorSettings::readNumber("EditorDeleteSilenceThreshold", 60, kSilenceThresholdMinimum, kSilenceThresholdMaximum));
    int attack = int(EditorSettings::readNumber("EditorDeleteSilenceAttackms", 100, 0, 1 << 20));
    int release = int(EditorSettings::readNumber("EditorDeleteSilenceReleasems", 25, 0, 1 << 20));
    // The dialog edits the three values in place and returns false on Cancel, when nothing is
    // stored.
    if (!m_dialog.DeleteSilence(threshold, attack, release))
        return;
    EditorSettings::writeNumber("EditorDeleteSilenceThreshold", threshold);
    EditorSettings::writeNumber("EditorDeleteSilenceAttackms", attack);
    EditorSettings::writeNumber("EditorDeleteSilenceReleasems", release);
    const Range r = selection();
    // The stretches that went, found on the worker, say where the markers go.
    auto gone = std::make_shared<std::vector<Range>>();
    start("Deleting Silence...", [=](const AudioVersion& a, ProcessControl& c, QString&) {
        return AudioProcessing::deleteSilence(a, r, threshold, attack, release, c, gone.get());
    }, [gone](const AudioVersion&, const AudioVersion&) {
        ChangedSpans spans;
        // The last first, so each is still in the numbering of the audio before.
        for (auto it = gone->rbegin(); it != gone->rend(); ++it)
            spans.push_back({it->from, it->to, it->from, false});
        return spans;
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
    // effectiveRange may rewrite r; a false result or an empty range stops before any dialog.
    if (!effectiveRange(m_document.current(), r) || r.from == r.to)
        return;
    // Selection length in seconds: 88200 frames at 44100 Hz give 2.0.
    const double current = double(r.to - r.from) / m_document.sampleRate();
    // An unset or unusable stored length is offered as the current one, so OK alone changes nothing.
    double newLength = EditorSettings::readDecimal("EditorTimeStretchNewLength", -1, -1, 1e9);
    // The stored length is read with a wide range and then checked against the selection's own
    // length.
    if (newLength < kMinimumStretch || newLength > TransformParameters::kMaximumStretch * current)
        newLength = current;
    bool preservePitch = EditorSettings::readNumber("EditorTimeStretchPreservePitch", 0, 0, 1) != 0;
    if (!m_dialog.Stretch(newLength, preservePitch, current))
        return;
    EditorSettings::writeDecimal("EditorTimeStretchNewLength", newLength);
    EditorSettings::writeNumber("EditorTimeStretchPreservePitch", preservePitch ? 1 : 0);
    // The new length in frames: 3.0 s at 44100 Hz gives 132300.
    const qint64 frames = std::llround(newLength * m_document.sampleRate());
    start("Time Stretching...", [=](const AudioVersion& a, ProcessControl& c, QString& e) {
        return AudioProcessing::timeStretch(a, r, frames, preservePitch, c, e);
    }, [r, frames](const AudioVersion&, const AudioVersion&) {
        // The whole selection maps to one span ending at r.from + frames; this is the only span
        // here whose last field is true.
        return ChangedSpans{{r.from, r.to, r.from + frames, true}};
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
    // The progress text carries the chosen percentage.
    start("Amplifying by " + QString::number(percent) + "%...", [=](const AudioVersion& a, ProcessControl&, QString&) {
        return AudioProcessing::amplify(a, r, mask, percent);
    });
}

void AudioEditCommands::normalise()
{
    if (!ready())
        return;
    using namespace TransformParameters;
    NormaliseChoice choice;
    choice.byLoudness = EditorSettings::readNumber("EditorNormaliseByLoudness", 0, 0, 1) != 0;
    choice.peakPercent = EditorSettings::readDecimal("EditorNormalisePercentage", 100, kNormaliseMinimum, kNormaliseMaximum);
    // The DC bias choice is kept only in this object, not in the settings, so each new object
    // starts with it off.
    choice.removeDcBias = m_removeBias;
    choice.targetLufs = EditorSettings::readDecimal("EditorNormaliseLoudness", kLoudnessDefault, kLoudnessMinimum, kLoudnessMaximum);
    choice.ceilingDbtp = EditorSettings::readDecimal("EditorNormaliseTruePeak", kCeilingDefault, kCeilingMinimum, kCeilingMaximum);
    if (!m_dialog.Normalise(choice))
        return;
    m_removeBias = choice.removeDcBias;
    EditorSettings::writeNumber("EditorNormaliseByLoudness", choice.byLoudness ? 1 : 0);
    EditorSettings::writeDecimal("EditorNormalisePercentage", choice.peakPercent);
    EditorSettings::writeDecimal("EditorNormaliseLoudness", choice.targetLufs);
    EditorSettings::writeDecimal("EditorNormaliseTruePeak", choice.ceilingDbtp);
    const Range r = selection();
    const unsigned mask = channelMask();
    // Loudness and peak normalisation use different processes and progress texts; both choices are
    // stored either way.
    if (choice.byLoudness) {
        start("Normalising to " + QString::number(choice.targetLufs) + " LUFS...",
              [=](const AudioVersion& a, ProcessControl& c, QString& e) {
                  return normaliseLoudness(a, r, mask, choice.targetLufs, choice.ceilingDbtp, c, e);
              });
        return;
    }
    start("Normalising to " + QString::number(choice.peakPercent) + "%...", [=](const AudioVersion& a, ProcessControl& c, QString&) {
        return AudioProcessing::normalise(a, r, mask, choice.peakPercent, choice.removeDcBias, c);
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

std::optional<std::pair<int, int>> AudioEditCommands::askMixLevels()
{
    using namespace TransformParameters;
    // Both levels default to 50 and are stored again only when the dialog returns OK.
    int original = int(EditorSettings::readNumber("EditorMixPasteOriginalPercentage", 50, kMixPasteMinimum, kMixPasteMaximum));
    int added = int(EditorSettings::readNumber("EditorMixPasteNewAudioPercentage", 50, kMixPasteMinimum, kMixPasteMaximum));
    if (!m_dialog.MixPaste(original, added))
        return std::nullopt;
    EditorSettings::writeNumber("EditorMixPasteOriginalPercentage", original);
    EditorSettings::writeNumber("EditorMixPasteNewAudioPercentage", added);
    return std::pair{original, added};
}

void AudioEditCommands::insertAudioFile(const QString& text, const QString& path, Range range,
                                        std::optional<std::pair<int, int>> mixLevels, bool removeAfter)
{
    // The mask is read now, so a channel mode change while the process runs has no effect on it.
    const unsigned mask = channelMask();
    // Read on the worker in the document's format and put in as one entry of the history.
    const bool started = start(text, [=](const AudioVersion& a, ProcessControl& c, QString& e) {
        const AudioVersion added = AudioFileReader::read(path, a.sampleRate(), a.channels(), c, e);
        if (removeAfter)
            QFile::remove(path);
        if (added.isNull())
            return added;
        // The range is clamped to the audio the worker sees, since the stored positions may lie
        // past its end.
        const Range r{std::min(range.from, a.frames()), std::min(range.to, a.frames())};
        return mixLevels ? mix(a, r.from, added, mask, mixLevels->first, mixLevels->second, c)
                         : AudioProcessing::paste(a, r, added, mask);
    }, mixLevels ? AudioDocument::SpansOf{} : replacing(range, mask));
    // If start refused, the lambda never ran, so the file is removed here instead.
    if (!started && removeAfter)
        QFile::remove(path);
}

bool AudioEditCommands::checkAudioFile(const QString& file)
{
    // Existence is checked first, then readability; only the second writes its reason to the debug
    // log.
    if (!QFileInfo(file).isFile()) {
        prompter().message(QStringLiteral("The file you chose (") + file + QStringLiteral(") cannot be found"),
                           PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    QString why;
    if (AudioFileReader::isAudio(file, why))
        return true;
    brGeneral::WriteDebugLine(QStringLiteral("VelvetEdit Audio: ") + file + QStringLiteral(" is not audio: ") + why);
    prompter().message(QStringLiteral("The file you chose (") + file +
                           QStringLiteral(") is not an audio file that VelvetEdit can read"),
                       PromptButtons::Ok, PromptIcon::Exclamation);
    return false;
}

void AudioEditCommands::insertCart(bool mixed)
{
    // Without a cart exchange, or while not ready, nothing is asked.
    if (!ready() || !m_carts)
        return;
    const std::optional<int> cart = m_view.pickCart(QStringLiteral("Which Cart do you want to paste in?"));
    if (!cart)
        return;
    // A cart without audio stops silently.
    const std::optional<QString> audio = m_carts->audioOf(*cart);
    if (!audio)
        return;
    std::optional<std::pair<int, int>> levels;
    // The assignment inside the condition stores the levels; a mixed insert stops on Cancel.
    if (mixed && !(levels = askMixLevels()))
        return;
    const qint64 at = m_view.cursor();
    // Cart audio goes in at the cursor as an empty range, not in place of a selection.
    insertAudioFile(QStringLiteral("Pasting.."), *audio, {at, at}, levels);
}

void AudioEditCommands::pasteCart() { insertCart(false); }

void AudioEditCommands::mixPasteCart() { insertCart(true); }

void AudioEditCommands::insertChosenFile(bool mixed)
{
    if (!ready())
        return;
    const QStringList chosen = prompter().openFiles(
        {QStringLiteral("Select the file that you want to insert into this audio:"), QString(), QString(),
         QStringLiteral("Audio Files (*.wav *.mp2 *.mp3 *.wma *.ogg *.WAV *.MP2 *.MP3 *.WMA *.OGG);;All Files (*)")},
        false);
    // Only the first chosen file is used.
    if (chosen.isEmpty())
        return;
    const QString file = chosen.first();
    if (!checkAudioFile(file))
        return;
    std::optional<std::pair<int, int>> levels;
    if (mixed && !(levels = askMixLevels()))
        return;
    const qint64 at = m_view.cursor();
    // As with carts, the file goes in at the cursor.
    insertAudioFile(QStringLiteral("Insert File.."), file, {at, at}, levels);
}

void AudioEditCommands::insertFile() { insertChosenFile(false); }

void AudioEditCommands::mixInsertFile() { insertChosenFile(true); }

// Serves both "copytocart" and "exportsectiontohditem"; runs on this thread and changes no
// history.
void AudioEditCommands::copyToCart()
{
    const Range r = selection();
    if (!ready() || !m_carts || r.from == r.to)
        return;
    const std::optional<int> target = m_view.pickCart(QStringLiteral("Which Cart do you want to copy the audio into?"));
    if (!target)
        return;
    m_view.showProgress(progressText("Exporting.."));
    // A memory failure is reported by withMemory and the progress panel is hidden either way.
    withMemory(QStringLiteral("copying the audio into cart ") + QString::number(*target),
               [&] { m_carts->copyToCart(AudioProcessing::copy(m_document.current(), r), *target); });
    m_view.hideProgress();
}

void AudioEditCommands::copyToClipboard()
{
    const Range r = selection();
    if (!ready() || r.from == r.to)
        return;
    m_view.showProgress(progressText("Copy to Clip.."));
    QString error;
    std::unique_ptr<QMimeData> contents;
    // Three outcomes follow: out of memory (already reported), no contents (the error text is
    // shown), or contents put on the clipboard.
    const bool copied = withMemory(QStringLiteral("copying the audio to the clipboard"), [&] {
        contents = ClipboardAudio::contentsFor(AudioProcessing::copy(m_document.current(), r), error);
    });
    m_view.hideProgress();
    if (!copied)
        return;
    if (!contents) {
        brGeneral::ErrorText(QStringLiteral("copying the audio to the clipboard"), error);
        return;
    }
    m_view.setClipboard(std::move(contents));
}

void AudioEditCommands::pasteFromClipboard()
{
    if (!ready())
        return;
    QString written;
    const QMimeData* contents = m_view.clipboard();
    // fileIn sets 'written' when it had to write a file of its own for the clipboard's audio.
    const QString file = contents ? ClipboardAudio::fileIn(*contents, written) : QString();
    if (file.isEmpty()) {
        prompter().message(QStringLiteral("There is no audio on the Clipboard to Paste!"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    if (!checkAudioFile(file)) {
        // A file written for this paste is removed when it cannot be read.
        if (!written.isEmpty())
            QFile::remove(written);
        return;
    }
    // Unlike carts and files, clipboard audio replaces the selection; only a file fileIn wrote is
    // removed after reading.
    insertAudioFile(QStringLiteral("Pasting.."), file, selection(), std::nullopt, !written.isEmpty());
}

// Recording is active only while an input is held and reports that it records.
bool AudioEditCommands::isRecording() const { return m_input && m_input->isRecording(); }

bool AudioEditCommands::startRecording(AudioInput& input, int sampleRate, int channels)
{
    if (!ready() || isRecording())
        return false;
    // The take is attached before the input starts and detached again when starting fails.
    m_take.attach(input);
    if (!input.start(sampleRate, channels)) {
        m_take.detach();
        brGeneral::WriteDebugLine(QStringLiteral("VelvetEdit Audio: ") + input.errorText());
        prompter().message(QStringLiteral("VelvetEdit could not start recording because of a problem with your soundcard\n"
                                          "or with the configuration of the VelvetEdit software"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    m_input = &input;
    // The insertion point is fixed now; cursor moves during recording do not change it.
    m_recordAt = m_view.cursor();
    // Marked edited at once; while recording, ready() is false, so no other edit can run.
    m_view.setAudioEdited();
    m_view.updateButtons();
    return true;
}

void AudioEditCommands::stopRecording()
{
    if (!isRecording())
        return;
    // The input is stopped before the take is collected.
    m_input->stop();
    const AudioVersion take = m_take.take();
    m_take.detach();
    m_input = nullptr;
    // An empty take undoes the edited mark set at start, unless the document itself is edited.
    if (take.isNull() || take.frames() == 0) {
        // Nothing was taken: the audio is as it was.
        if (!m_document.isEdited())
            m_view.setAudioUnedited();
        m_view.updateButtons();
        return;
    }
    // Clamped in case the audio is shorter than the recorded cursor position.
    const qint64 at = std::min(m_recordAt, m_document.frames());
    const unsigned mask = channelMask();
    // The empty text shows "Updating"; the take is converted to the document's format and pasted
    // at the recorded position.
    start({}, [=](const AudioVersion& a, ProcessControl& c, QString& e) {
        const AudioVersion fitting = convertedTo(take, a.sampleRate(), a.channels(), c, e);
        return fitting.isNull() ? fitting : AudioProcessing::paste(a, {at, at}, fitting, mask);
    }, replacing({at, at}, mask));
}
