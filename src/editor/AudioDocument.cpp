#include "editor/AudioDocument.h"

#include "core/DiagnosticLog.h"
#include "components/AudioDecoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <thread>

using brGeneral::WriteDebugLine;

// A decode in progress: the worker thread and its stop flag.
struct AudioDocument::Load {
    std::thread thread;
    std::atomic<bool> cancel{false};
};

AudioDocument::AudioDocument(QObject* parent) : QObject(parent) {}

// A process in progress: the worker thread and what it shares with this document.
struct AudioDocument::Running {
    std::thread thread;
    ProcessControl control;
};

AudioDocument::~AudioDocument()
{
    stopProcess();
    stopLoad();
}

void AudioDocument::stopProcess()
{
    if (!m_process)
        return;
    m_process->control.requestStop();
    if (m_process->thread.joinable())
        m_process->thread.join();
    m_process.reset();
    // What the worker posted before it stopped is ignored by generation.
    ++m_generation;
}

void AudioDocument::stopLoad()
{
    if (!m_load)
        return;
    m_load->cancel = true;
    if (m_load->thread.joinable())
        m_load->thread.join();
    m_load.reset();
    // Whatever the worker posted before it stopped is ignored by generation.
    ++m_generation;
    m_loadingBlocks.clear();
}

void AudioDocument::setCurrent(const AudioVersion& v)
{
    m_current = v;
    Q_EMIT changed();
}

bool AudioDocument::fail(const QString& where, const QString& description)
{
    m_errorWhere = where;
    m_errorDescription = description;
    WriteDebugLine("AudioDocument: problem " + where + ": " + description);
    return false;
}

bool AudioDocument::open(const QString& path)
{
    WriteDebugLine("Start AudioDocument::open " + path, brGeneral::dbmNormal, brGeneral::brIndent);
    m_errorWhere.clear();
    m_errorDescription.clear();
    if (!QFileInfo(path).isFile()) {
        fail("opening the audio file " + path, "the file cannot be found");
        WriteDebugLine("Exit AudioDocument::open (no file)", brGeneral::dbmNormal, brGeneral::brOutdent);
        return false;
    }
    // The header is read here, so that a file that is not audio fails before anything changes.
    auto decoder = std::make_unique<AudioCodec::Decoder>();
    if (!decoder->open(path)) {
        fail("opening the audio file " + path, decoder->errorText());
        WriteDebugLine("Exit AudioDocument::open (not audio)", brGeneral::dbmNormal, brGeneral::brOutdent);
        return false;
    }
    const AudioCodec::SourceInfo info = decoder->info();

    stopProcess();
    stopLoad();
    m_compoundDepth = 0;
    const quint64 generation = ++m_generation;
    m_fileName = path;
    m_history.clear();
    m_historyIndex = 0;
    m_expectedFrames = std::max<qint64>(0, info.lengthFrames);
    m_loadingBlocks.clear();
    m_state = State::Loading;
    m_load = std::make_unique<Load>();
    setCurrent(AudioVersion(info.sampleRate, info.channels));

    Load* load = m_load.get();
    const int channels = info.channels;
    m_load->thread = std::thread([this, load, generation, channels, dec = std::move(decoder)]() mutable {
        std::vector<int16_t> pcm(size_t(AudioBlock::MaxFrames * channels));
        std::vector<AudioBlockPtr> batch;
        qint64 decoded = 0;
        QElapsedTimer sincePost;
        sincePost.start();
        QString error;
        auto post = [&]() {
            QMetaObject::invokeMethod(
                this, [this, generation, b = std::move(batch), decoded]() mutable { blocksArrived(generation, std::move(b), decoded); },
                Qt::QueuedConnection);
            batch = {};
            sincePost.restart();
        };
        while (!load->cancel) {
            const int got = dec->read(pcm.data(), int(AudioBlock::MaxFrames));
            if (got < 0) {
                error = dec->errorText();
                break;
            }
            if (got == 0)
                break;
            batch.push_back(std::make_shared<const AudioBlock>(pcm.data(), got, channels));
            decoded += got;
            if (sincePost.elapsed() >= 100)
                post();
        }
        if (load->cancel)
            return;
        if (!batch.empty())
            post();
        const bool ok = error.isEmpty();
        QMetaObject::invokeMethod(
            this, [this, generation, ok, error]() { loadEnded(generation, ok, error); }, Qt::QueuedConnection);
    });
    WriteDebugLine("Finish AudioDocument::open (" + QString::number(info.sampleRate) + " Hz, " + QString::number(info.channels) +
                       " channels, about " + QString::number(m_expectedFrames) + " frames)",
                   brGeneral::dbmNormal, brGeneral::brOutdent);
    return true;
}

void AudioDocument::blocksArrived(quint64 generation, std::vector<AudioBlockPtr> blocks, qint64 decoded)
{
    if (generation != m_generation || m_state != State::Loading)
        return;
    m_loadingBlocks.insert(m_loadingBlocks.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    // A copy of the block list (pointers only) for readers while more arrive.
    setCurrent(AudioVersion::fromBlocks(m_current.sampleRate(), m_current.channels(), m_loadingBlocks));
    Q_UNUSED(decoded);
    Q_EMIT loadProgress(loadPercent());
}

void AudioDocument::loadEnded(quint64 generation, bool ok, const QString& error)
{
    if (generation != m_generation || m_state != State::Loading)
        return;
    if (m_load && m_load->thread.joinable())
        m_load->thread.join();
    m_load.reset();
    m_loadingBlocks.clear();
    if (!ok) {
        fail("decoding the audio file " + m_fileName, error);
        m_state = State::Failed;
        setCurrent(AudioVersion(m_current.sampleRate(), m_current.channels()));
        Q_EMIT loadFailed(errorText());
        return;
    }
    m_state = State::Ready;
    m_history = {m_current};
    m_historyIndex = 0;
    WriteDebugLine("AudioDocument: decoded " + QString::number(m_current.frames()) + " frames of " + m_fileName);
    Q_EMIT loadProgress(100);
    Q_EMIT loaded();
}

bool AudioDocument::openEmpty(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0)
        return fail("starting new audio", "the format " + QString::number(sampleRate) + " Hz, " + QString::number(channels) +
                                                  " channels is not possible");
    return openVersion(AudioVersion(sampleRate, channels));
}

bool AudioDocument::openVersion(const AudioVersion& audio, const QString& fileName)
{
    if (audio.isNull())
        return fail("opening audio", "there is no audio");
    stopProcess();
    stopLoad();
    m_compoundDepth = 0;
    m_errorWhere.clear();
    m_errorDescription.clear();
    m_fileName = fileName;
    m_state = State::Ready;
    m_history = {audio};
    m_historyIndex = 0;
    setCurrent(audio);
    Q_EMIT loaded();
    return true;
}

void AudioDocument::cancel()
{
    if (m_state != State::Loading)
        return;
    WriteDebugLine("AudioDocument: loading " + m_fileName + " cancelled");
    stopLoad();
    m_state = State::Empty;
    m_fileName.clear();
    setCurrent(AudioVersion());
}

void AudioDocument::close()
{
    stopProcess();
    stopLoad();
    m_compoundDepth = 0;
    m_state = State::Empty;
    m_fileName.clear();
    m_errorWhere.clear();
    m_errorDescription.clear();
    m_history.clear();
    m_historyIndex = 0;
    setCurrent(AudioVersion());
}

bool AudioDocument::waitForLoaded(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_state == State::Loading && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_state == State::Loading)
            QThread::msleep(1);
    }
    return m_state == State::Ready;
}

int AudioDocument::loadPercent() const
{
    if (m_state != State::Loading)
        return m_state == State::Ready ? 100 : 0;
    if (m_expectedFrames <= 0)
        return 0;
    return int(std::min<qint64>(99, frames() * 100 / m_expectedFrames));
}

bool AudioDocument::apply(const AudioVersion& next)
{
    if (!isReady())
        return fail("editing the audio", "the audio is not open");
    if (isProcessing())
        return fail("editing the audio", "another change to the audio is still running");
    if (next.isNull() || next.channels() != m_current.channels() || next.sampleRate() != m_current.sampleRate())
        return fail("editing the audio", "the range or the audio given does not fit");
    m_history.resize(m_historyIndex + 1);
    // Within a compound edit the first change makes the entry and the later ones replace it.
    if (m_compoundDepth > 0 && m_historyIndex > m_compoundStart)
        m_history.back() = next;
    else
        m_history.push_back(next);
    m_historyIndex = m_history.size() - 1;
    setCurrent(next);
    return true;
}

void AudioDocument::beginCompoundEdit()
{
    if (m_compoundDepth++ == 0)
        m_compoundStart = m_historyIndex;
}

void AudioDocument::endCompoundEdit()
{
    if (m_compoundDepth > 0)
        --m_compoundDepth;
}

bool AudioDocument::runProcess(Process process)
{
    if (!isReady())
        return fail("changing the audio", "the audio is not open");
    if (isProcessing())
        return fail("changing the audio", "another change to the audio is still running");
    m_errorWhere.clear();
    m_errorDescription.clear();
    m_processApplied = false;
    const quint64 generation = ++m_generation;
    m_process = std::make_unique<Running>();
    Running* running = m_process.get();
    const AudioVersion audio = m_current;
    m_process->thread = std::thread([this, running, generation, audio, process = std::move(process)]() {
        QString error;
        AudioVersion result;
        try {
            result = process(audio, running->control, error);
        } catch (const std::bad_alloc&) {
            result = {};
            error = "there is not enough memory";
        }
        if (running->control.stopRequested())
            result = {};
        QMetaObject::invokeMethod(
            this, [this, generation, result, error]() { processEnded(generation, result, error); }, Qt::QueuedConnection);
    });
    return true;
}

void AudioDocument::cancelProcess()
{
    if (m_process)
        m_process->control.requestStop();
}

int AudioDocument::processPercent() const { return m_process ? m_process->control.percent() : 0; }

void AudioDocument::processEnded(quint64 generation, AudioVersion result, QString error)
{
    if (generation != m_generation || !m_process)
        return;
    const bool stopped = m_process->control.stopRequested();
    if (m_process->thread.joinable())
        m_process->thread.join();
    m_process.reset();
    if (stopped) {
        WriteDebugLine("AudioDocument: change to the audio cancelled");
        Q_EMIT processFinished(false);
        return;
    }
    if (result.isNull()) {
        fail("changing the audio", error.isEmpty() ? QStringLiteral("the change could not be made") : error);
        Q_EMIT processFinished(false);
        return;
    }
    if (result.isSameAs(m_current)) {
        // Nothing to change (normalising silence): no history entry, nothing edited.
        Q_EMIT processFinished(false);
        return;
    }
    m_processApplied = apply(result);
    Q_EMIT processFinished(m_processApplied);
}

bool AudioDocument::waitForProcess()
{
    while (m_process) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_process)
            QThread::msleep(1);
    }
    return m_processApplied;
}

bool AudioDocument::replaceRange(qint64 from, qint64 to, const float* samples, qint64 frames)
{
    if (!isReady())
        return fail("editing the audio", "the audio is not open");
    return apply(m_current.replaced(from, to, samples, frames));
}

bool AudioDocument::deleteRange(qint64 from, qint64 to) { return replaceRange(from, to, nullptr, 0); }

bool AudioDocument::insertAt(qint64 at, const float* samples, qint64 frames) { return replaceRange(at, at, samples, frames); }

bool AudioDocument::undo()
{
    if (!canUndo())
        return false;
    --m_historyIndex;
    setCurrent(m_history[m_historyIndex]);
    return true;
}

bool AudioDocument::redo()
{
    if (!canRedo())
        return false;
    ++m_historyIndex;
    setCurrent(m_history[m_historyIndex]);
    return true;
}

bool AudioDocument::save(const QString& path)
{
    WriteDebugLine("Start AudioDocument::save " + path, brGeneral::dbmNormal, brGeneral::brIndent);
    QString error;
    bool ok = false;
    if (!isReady())
        error = "the audio is not open";
    else
        ok = writeWav(m_current, path, &error);
    if (!ok)
        fail("saving the audio to " + path, error);
    WriteDebugLine(ok ? "Finish AudioDocument::save" : "Exit AudioDocument::save (failed)", brGeneral::dbmNormal, brGeneral::brOutdent);
    return ok;
}

namespace {

void putU32(char* p, quint32 v) { qToLittleEndian(v, p); }
void putU16(char* p, quint16 v) { qToLittleEndian(v, p); }

}  // namespace

bool AudioDocument::writeWav(const AudioVersion& audio, const QString& path, QString* error)
{
    auto failWith = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (audio.isNull())
        return failWith("there is no audio");
    const int ch = audio.channels();
    const qint64 dataBytes = audio.frames() * ch * 2;
    if (dataBytes > qint64(0xFFFFFFFFu) - 36)
        return failWith("the audio is too long for a WAV file");

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failWith(file.errorString());
    char header[44];
    std::memcpy(header, "RIFF", 4);
    putU32(header + 4, quint32(36 + dataBytes));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putU32(header + 16, 16);
    putU16(header + 20, 1);  // PCM
    putU16(header + 22, quint16(ch));
    putU32(header + 24, quint32(audio.sampleRate()));
    putU32(header + 28, quint32(audio.sampleRate() * ch * 2));
    putU16(header + 32, quint16(ch * 2));
    putU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    putU32(header + 40, quint32(dataBytes));
    if (file.write(header, sizeof header) != qint64(sizeof header))
        return failWith(file.errorString());

    std::vector<float> samples;
    std::vector<qint16> pcm;
    for (const BlockView& view : audio.views()) {
        const size_t n = size_t(view.frames * ch);
        samples.resize(n);
        pcm.resize(n);
        view.read(0, view.frames, ch, samples.data());
        for (size_t i = 0; i < n; ++i) {
            // Clipping happens here, at the very end: edits in between keep the float range.
            const float v = std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f);
            pcm[i] = qToLittleEndian(qint16(std::lrint(v)));
        }
        const qint64 bytes = qint64(n * sizeof(qint16));
        if (file.write(reinterpret_cast<const char*>(pcm.data()), bytes) != bytes)
            return failWith(file.errorString());
    }
    if (!file.commit())
        return failWith(file.errorString());
    return true;
}
