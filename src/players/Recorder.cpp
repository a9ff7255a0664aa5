/*
 * Runs one take at a time. start opens a partial RecordingFile beside the cart's audio and can
 * start an AudioInput, whose frames reach feed through m_inputSink. feed passes each block through
 * the LevelTrigger and writes from the first frame it keeps. stop ends the file and hands it to
 * RecordedCart::store, while abandon deletes it. Every state change goes through setState, which
 * emits stateChanged and the matching recorderEvent; finish then emits ended and Ended or
 * Abandoned. Failures keep their message through fail and are logged.
 */
#include "players/Recorder.h"

#include "core/DiagnosticLog.h"
#include "components/AudioProbe.h"
#include "components/CartStore.h"
#include "components/DirectoryInterface.h"
#include "components/FileUtility.h"
#include "components/StationAudioFormat.h"
#include "components/audio/AudioInput.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "players/PlayerEvents.h"
#include "players/RecordedCart.h"
#include "players/RecordingHistory.h"

#include <QCoreApplication>
#include <QFileInfo>

using brGeneral::WriteDebugLine;

namespace {

// WMA audio is written in an ASF container, so "asf" gives the extension "wma"; any other
// container is used as its own extension, for example "wav" gives "wav".
QString extensionFor(const AudioCodec::EncoderSettings& settings)
{
    if (settings.container == QLatin1String("asf"))
        return QStringLiteral("wma");
    return settings.container;
}

}  // namespace

Recorder::Recorder(CartStore& store, DirectoryInterface* directory, QObject* parent)
    : QObject(parent), m_store(store), m_directory(directory)
{
}

Recorder::~Recorder()
{
    // A running take is stopped, which keeps its audio, rather than abandoned.
    if (isActive())
        stop();
}

std::optional<AudioCodec::EncoderSettings> Recorder::encoderSettings(const StationAudioFormat& format)
{
    AudioCodec::EncoderSettings settings;
    // An invalid format and a format with no encoder settings both give nullopt.
    if (!format.isValid() || encoderSettingsFor(converterFormat(format), settings) != cCopyAudioFileNCT::NoProblem)
        return std::nullopt;
    return settings;
}

bool Recorder::start(const Take& take, const AudioCodec::EncoderSettings& settings, AudioInput* input)
{
    m_error.clear();
    // m_error is cleared first so errorText describes only this call; a second start during a take
    // fails and leaves the running take untouched.
    if (isActive())
        return fail(QStringLiteral("the recorder is already recording into cart %1").arg(m_take.cart));
    const QString audio = m_store.audioFilePath(take.cart);
    if (audio.isEmpty())
        return fail(QStringLiteral("cart %1 has no place for its audio").arg(take.cart));
    const QString folder = QFileInfo(audio).absolutePath();
    // The cart's audio folder is created when missing, because the partial file goes into it.
    if (!FileUtility::createFolderPath(folder))
        return fail(QStringLiteral("the audio location '%1' cannot be used").arg(folder));
    // The path carries this process's id, so finishLeftRecordings can tell a live run's file from
    // one left by an ended run.
    if (!m_file.open(RecordingFile::partialPath(folder, take.cart, extensionFor(settings), QCoreApplication::applicationPid()), settings))
        return fail(m_file.errorText());
    // The input starts only after the file is open; if it fails, the new file is deleted so
    // nothing stays changed.
    if (input && !input->start(settings.sampleRate, settings.channels)) {
        m_file.abandon();
        return fail(input->errorText());
    }
    m_take = take;
    m_channels = settings.channels;
    m_sampleRate = settings.sampleRate;
    // A new trigger is built for each take from the take's own settings.
    m_trigger.emplace(take.useTrigger, take.triggerPercent);
    m_input = input;
    m_framesLost = 0;
    if (input) {
        input->setSink(&m_inputSink);
        // overrun reports a running total, so it is stored rather than added.
        connect(input, &AudioInput::overrun, this, [this](qint64 total) { m_framesLost = total; });
    }
    WriteDebugLine(QStringLiteral("Recording into cart %1 (%2)").arg(take.cart).arg(m_file.path()));
    // Recording at once when the trigger has already fired; otherwise Waiting, until feed finds
    // the first frame it keeps.
    setState(m_trigger->hasFired() ? State::Recording : State::Waiting);
    RecordingHistory::started(m_directory, take.cart);
    Q_EMIT recorderEvent(RecorderEvent::Started);
    return true;
}

bool Recorder::feed(const float* frames, qint64 count)
{
    // When idle or given no frames, nothing is written; the answer is false when idle and true for
    // an empty block during a take.
    if (!isActive() || count <= 0)
        return isActive();
    // With count 512, first 512 or more means the whole block is still below the level; first 100
    // writes frames 100 to 511, offset by first times the channel count because the frames are
    // interleaved.
    const qint64 first = m_trigger->firstRecordedFrame(frames, count, m_channels);
    if (first >= count)
        return true;
    // The first kept frame moves a waiting take to Recording.
    if (m_state == State::Waiting)
        setState(State::Recording);
    // A write failure returns false with errorText but leaves the take active.
    if (!m_file.write(frames + first * m_channels, count - first))
        return fail(m_file.errorText());
    Q_EMIT recorded(m_file.framesWritten());
    return true;
}

// Before any take the rate is 0, and this gives 0 s instead of dividing by zero.
double Recorder::secondsRecorded() const { return m_sampleRate > 0 ? double(framesRecorded()) / m_sampleRate : 0.0; }

bool Recorder::stop()
{
    if (!isActive())
        return true;
    // The input is stopped first so the frames it hands over as it stops reach the file before the
    // count is checked.
    stopInput();
    // No frames means the level was never reached; abandon deletes the file and reports Abandoned.
    if (framesRecorded() == 0) {
        abandon();
        return true;
    }
    const Take take = m_take;
    const double seconds = secondsRecorded();
    const QString file = m_file.path();
    if (!m_file.end()) {
        // What reached the file stays there for the next start to finish.
        m_file.cutOff();
        // Idle comes before finish, so listeners see Idle and then Abandoned, in the order the
        // header gives.
        setState(State::Idle);
        finish(take.cart, false);
        return fail(m_file.errorText());
    }
    const RecordedCart::Details details{take.titleAtStart, take.userName, take.computerName};
    // On a nonzero result the cart and the file are as they were, so the path in the message below
    // still names the recording.
    const int stored = RecordedCart::store(m_store, take.cart, file, details);
    setState(State::Idle);
    if (stored != 0) {
        finish(take.cart, false);
        return fail(QStringLiteral("cart %1 could not take its recording (error %2); it is kept in %3")
                        .arg(take.cart)
                        .arg(stored)
                        .arg(file));
    }
    // Lost frames are shown as seconds with two decimals; for example, 2205 frames at 44100 Hz
    // gives "0.05 s".
    WriteDebugLine(QStringLiteral("Recorded cart %1: %2 s").arg(take.cart).arg(seconds) +
                   (m_framesLost > 0 ? QStringLiteral(", %1 s of the input lost where the recorder fell behind")
                                           .arg(double(m_framesLost) / m_sampleRate, 0, 'f', 2)
                                     : QString()));
    // History is written only after the cart holds the audio; a new cart adds its own entry.
    RecordingHistory::ended(m_directory, take.cart, seconds, take.newCart);
    finish(take.cart, true);
    return true;
}

void Recorder::abandon()
{
    if (!isActive())
        return;
    // The input is stopped before the file is discarded, so no frame arrives for a deleted file.
    stopInput();
    m_file.abandon();
    WriteDebugLine(QStringLiteral("Recording into cart %1 abandoned").arg(m_take.cart));
    setState(State::Idle);
    RecordingHistory::abandoned(m_directory, m_take.cart);
    // m_take is not cleared, so cart() still answers the last take.
    finish(m_take.cart, false);
}

QList<int> Recorder::finishLeftRecordings(CartStore& store, const QString& computerName)
{
    QList<int> finished;
    for (const RecordingFile::Partial& partial : RecordingFile::leftByEndedRuns(store.audioLocations())) {
        // A killed run's WAV header may hold lengths from its last hand-over, so they are patched
        // before storing; other formats are stored as they stand.
        if (QFileInfo(partial.path).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
            AudioCodec::patchWavLengths(partial.path);
        // There is no title at start and no user: the title changes only when it is empty or the
        // placeholder, and the "By " line stays.
        const RecordedCart::Details details{std::nullopt, QString(), computerName};
        const int stored = RecordedCart::store(store, partial.cart, partial.path, details);
        WriteDebugLine(QStringLiteral("A recording left by an ended run (%1) %2 cart %3")
                           .arg(partial.path, stored == 0 ? QStringLiteral("was finished into") : QStringLiteral("could not be finished into"))
                           .arg(partial.cart));
        // A file that could not be stored stays where it is and is not counted.
        if (stored == 0)
            finished << partial.cart;
    }
    return finished;
}

void Recorder::stopInput()
{
    if (!m_input)
        return;
    // The input hands over what it still holds as it stops.
    m_input->stop();
    // The sink is cleared and overrun disconnected so a stopped input cannot reach this recorder,
    // and m_input is nulled so a second call returns at once.
    m_input->setSink(nullptr);
    disconnect(m_input, &AudioInput::overrun, this, nullptr);
    m_input = nullptr;
}

void Recorder::setState(State state)
{
    // Setting the same state emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
    Q_EMIT recorderEvent(state == State::Recording ? RecorderEvent::Recording
                         : state == State::Waiting ? RecorderEvent::Waiting
                                                   : RecorderEvent::Idle);
}

void Recorder::finish(int cart, bool kept)
{
    Q_EMIT ended(cart, kept);
    Q_EMIT recorderEvent(kept ? RecorderEvent::Ended : RecorderEvent::Abandoned);
}

// Returns false so callers can write "return fail(...)".
bool Recorder::fail(const QString& error)
{
    m_error = error;
    WriteDebugLine(QStringLiteral("Recorder: ") + error);
    return false;
}
