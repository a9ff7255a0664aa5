/*
 * Runs the document's life: opening decodes a file on a worker thread that posts batches of blocks
 * back to this object's thread, each batch growing the current version, and once Ready, edits and
 * processes become entries of an undo history. Both kinds of worker report only through queued
 * calls tagged with a generation number. Opening a file, starting a process and stopping a running
 * worker each bump that number, so a call posted by a worker that was stopped or replaced is
 * dropped when it arrives. apply() is the one route into the history, and undo and redo move an
 * index through it, keeping the changed spans in step.
 */
#include "editor/AudioDocument.h"

#include "core/DiagnosticLog.h"
#include "components/AudioDecoder.h"
#include "editor/BlockDecoder.h"
#include "editor/WavFileWriter.h"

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
    // Set only from this object's side; the worker checks it before each block and once more
    // before posting its end.
    std::atomic<bool> cancel{false};
};

AudioDocument::AudioDocument(QObject* parent) : QObject(parent) {}

// A process in progress: the worker thread and what it shares with this document.
struct AudioDocument::Running {
    std::thread thread;
    ProcessControl control;
    SpansOf spansOf;
};

// Both workers capture this, so they are joined here, the process first, before any member goes
// away.
AudioDocument::~AudioDocument()
{
    stopProcess();
    stopLoad();
}

void AudioDocument::stopProcess()
{
    if (!m_process)
        return;
    // join() waits for the process function to return, so how soon this comes back depends on how
    // often the process checks its control.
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
    // Drops this document's references to the blocks of the abandoned file.
    m_loadingBlocks.clear();
}

void AudioDocument::setCurrent(const AudioVersion& v)
{
    // Every change of m_current goes through here so that changed() always follows it.
    m_current = v;
    Q_EMIT changed();
}

bool AudioDocument::fail(const QString& where, const QString& description)
{
    m_errorWhere = where;
    m_errorDescription = description;
    WriteDebugLine("AudioDocument: problem " + where + ": " + description);
    // Answers false so that callers can write return fail(...).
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
    // Read before any state changes, so a file that cannot be opened leaves the old document
    // whole; a later save writes these chunks back.
    std::vector<QByteArray> chunks = WavFileWriter::metadataChunks(path);

    stopProcess();
    stopLoad();
    m_compoundDepth = 0;
    // Captured by value in the worker, so its every post carries the generation of this open.
    const quint64 generation = ++m_generation;
    m_fileName = path;
    clearHistory();
    m_sourceBits = WavFileWriter::depthFor(info.bitsPerSample);
    m_sourceChunks = std::move(chunks);
    // A negative (unknown) length counts as 0, and loadPercent then shows 0 until the load ends.
    m_expectedFrames = std::max<qint64>(0, info.lengthFrames);
    m_loadingBlocks.clear();
    m_state = State::Loading;
    m_load = std::make_unique<Load>();
    // An empty version of the file's format, so readers know the rate and channels before any
    // block arrives.
    setCurrent(AudioVersion(info.sampleRate, info.channels));

    // The worker gets a raw pointer; Load outlives the thread because both stopLoad and loadEnded
    // join before resetting m_load.
    Load* load = m_load.get();
    m_load->thread = std::thread([this, load, generation, dec = std::move(decoder)]() mutable {
        BlockDecoder blocks(*dec);
        std::vector<AudioBlockPtr> batch;
        qint64 decoded = 0;
        QElapsedTimer sincePost;
        sincePost.start();
        QString error;
        // Moves the batch into a queued call run on this object's thread, then resets the
        // moved-from vector to empty and restarts the timer.
        auto post = [&]() {
            QMetaObject::invokeMethod(
                this, [this, generation, b = std::move(batch), decoded]() mutable { blocksArrived(generation, std::move(b), decoded); },
                Qt::QueuedConnection);
            batch = {};
            sincePost.restart();
        };
        try {
            while (!load->cancel) {
                AudioBlockPtr block;
                // Answers the block's frame count: negative on a decode error, zero at the end of
                // the file.
                const int got = blocks.read(block);
                if (got < 0) {
                    error = dec->errorText();
                    break;
                }
                if (got == 0)
                    break;
                batch.push_back(std::move(block));
                decoded += got;
                // Posting at most about once per 100 ms means a burst of blocks decoded in that
                // time reaches the document in one call, so changed() is not emitted per block;
                // the check only runs after a block arrives.
                if (sincePost.elapsed() >= 100)
                    post();
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory ends the load as a failure, with the blocks already posted
            // discarded by loadEnded.
            error = QStringLiteral("there is not enough memory");
        }
        // A cancelled worker posts nothing more: stopLoad is joining it and has moved the
        // generation on.
        if (load->cancel)
            return;
        // Queued calls from one thread to one object run in the order posted, so the last batch
        // lands before loadEnded.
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
    // Drops batches from a stopped load and any that arrive after the state has left Loading.
    if (generation != m_generation || m_state != State::Loading)
        return;
    m_loadingBlocks.insert(m_loadingBlocks.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    // A copy of the block list (pointers only) for readers while more arrive.
    setCurrent(AudioVersion::fromBlocks(m_current.sampleRate(), m_current.channels(), m_loadingBlocks));
    // Progress comes from frames() against m_expectedFrames instead.
    Q_UNUSED(decoded);
    Q_EMIT loadProgress(loadPercent());
}

void AudioDocument::loadEnded(quint64 generation, bool ok, const QString& error)
{
    if (generation != m_generation || m_state != State::Loading)
        return;
    // The worker has posted its last call by now, so this join returns at once.
    if (m_load && m_load->thread.joinable())
        m_load->thread.join();
    m_load.reset();
    m_loadingBlocks.clear();
    if (!ok) {
        fail("decoding the audio file " + m_fileName, error);
        m_state = State::Failed;
        // A failed load keeps the format but none of the decoded audio.
        setCurrent(AudioVersion(m_current.sampleRate(), m_current.channels()));
        Q_EMIT loadFailed(errorText());
        return;
    }
    m_state = State::Ready;
    // The fully decoded version becomes the first history entry and the saved state, so it counts
    // as unedited.
    startHistory(m_current);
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
    // Audio not from a file is saved as 16-bit with no description chunks.
    m_sourceBits = 16;
    m_sourceChunks.clear();
    m_state = State::Ready;
    startHistory(audio);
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
    // A null version, not an empty one of the format: nothing of the file is kept.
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
    clearHistory();
    setCurrent(AudioVersion());
}

bool AudioDocument::waitForLoaded(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_state == State::Loading && !deadline.hasExpired()) {
        // Pumping events lets the queued blocksArrived and loadEnded run; the 1 ms sleep keeps the
        // loop from spinning. False on timeout, failure or cancel.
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
    // Capped at 99 so that 100 means Ready: with 1,000,000 expected frames, 995,000 decoded gives
    // 99, and so does 1,200,000 when a compressed file's estimate ran short.
    return int(std::min<qint64>(99, frames() * 100 / m_expectedFrames));
}

void AudioDocument::clearHistory()
{
    m_history.clear();
    m_spans.clear();
    m_historyIndex = 0;
    m_saved = {};
    m_lastChange.clear();
}

void AudioDocument::startHistory(const AudioVersion& audio)
{
    m_history = {audio};
    // One empty span list so that m_spans[i] stays aligned with m_history[i].
    m_spans = {ChangedSpans{}};
    m_historyIndex = 0;
    m_saved = audio;
    m_lastChange.clear();
}

bool AudioDocument::apply(const AudioVersion& next, const ChangedSpans& spans)
{
    if (!isReady())
        return fail("editing the audio", "the audio is not open");
    if (isProcessing())
        return fail("editing the audio", "another change to the audio is still running");
    // A version of another format is refused, as is the null version an out-of-range edit answers.
    if (next.isNull() || next.channels() != m_current.channels() || next.sampleRate() != m_current.sampleRate())
        return fail("editing the audio", "the range or the audio given does not fit");
    // Truncating to the current entry forgets the redo side.
    m_history.resize(m_historyIndex + 1);
    m_spans.resize(m_historyIndex + 1);
    // Within a compound edit the first change makes the entry and the later ones replace it
    // (their length changes follow the ones before).
    if (m_compoundDepth > 0 && m_historyIndex > m_compoundStart) {
        m_history.back() = next;
        m_spans.back().insert(m_spans.back().end(), spans.begin(), spans.end());
    } else {
        m_history.push_back(next);
        m_spans.push_back(spans);
    }
    m_historyIndex = m_history.size() - 1;
    // Only this change's spans, not the whole compound entry's.
    m_lastChange = spans;
    setCurrent(next);
    return true;
}

bool AudioDocument::isEdited() const
{
    // Compared by identity: an edit giving equal samples still counts as edited, while undoing
    // back to the saved version gives the very same version.
    return m_state == State::Ready && !m_current.isSameAs(m_saved);
}

void AudioDocument::markSaved(const AudioVersion& saved) { m_saved = saved; }

void AudioDocument::beginCompoundEdit()
{
    // Only the outermost begin records where the compound entry starts.
    if (m_compoundDepth++ == 0)
        m_compoundStart = m_historyIndex;
}

void AudioDocument::endCompoundEdit()
{
    if (m_compoundDepth > 0)
        --m_compoundDepth;
}

bool AudioDocument::runProcess(Process process, SpansOf spansOf)
{
    if (!isReady())
        return fail("changing the audio", "the audio is not open");
    if (isProcessing())
        return fail("changing the audio", "another change to the audio is still running");
    m_errorWhere.clear();
    m_errorDescription.clear();
    // Reset so that waitForProcess reports this process, not an earlier one.
    m_processApplied = false;
    const quint64 generation = ++m_generation;
    m_process = std::make_unique<Running>();
    m_process->spansOf = std::move(spansOf);
    Running* running = m_process.get();
    // Copied on this thread; the worker reads only this version, which never changes, while the
    // document goes on.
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
        // A stop discards the result even when the process ran to its end.
        if (running->control.stopRequested())
            result = {};
        // Exactly one processEnded is posted per run, whatever the outcome.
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
    // Drops the call of a process that stopProcess already abandoned.
    if (generation != m_generation || !m_process)
        return;
    const bool stopped = m_process->control.stopRequested();
    if (m_process->thread.joinable())
        m_process->thread.join();
    const SpansOf spansOf = std::move(m_process->spansOf);
    // Reset before apply(), which refuses while isProcessing() is true.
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
    // By identity: a process answering its input unchanged leaves no history entry.
    if (result.isSameAs(m_current)) {
        // Nothing to change (normalising silence): no history entry, nothing edited.
        Q_EMIT processFinished(false);
        return;
    }
    m_processApplied = apply(result, spansOf ? spansOf(m_current, result) : ChangedSpans{});
    Q_EMIT processFinished(m_processApplied);
}

bool AudioDocument::waitForProcess()
{
    // No timeout: waits until processEnded has run.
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
    AudioVersion next;
    try {
        // Building the new blocks can throw bad_alloc.
        next = m_current.replaced(from, to, samples, frames);
    } catch (const std::bad_alloc&) {
        // Reported; the audio stays as it was.
        return fail("editing the audio", "there is not enough memory");
    }
    if (next.isNull())
        return apply(next);
    // Replacing [100, 200) with 50 frames passes 100, 200 and the new end 150.
    return apply(next, {ChangedSpan{from, to, from + frames, false}});
}

bool AudioDocument::deleteRange(qint64 from, qint64 to) { return replaceRange(from, to, nullptr, 0); }

bool AudioDocument::insertAt(qint64 at, const float* samples, qint64 frames) { return replaceRange(at, at, samples, frames); }

bool AudioDocument::undo()
{
    if (!canUndo())
        return false;
    // Takes the spans of the entry being left, inverted, before the index moves down.
    m_lastChange = inverted(m_spans[m_historyIndex]);
    --m_historyIndex;
    setCurrent(m_history[m_historyIndex]);
    return true;
}

bool AudioDocument::redo()
{
    if (!canRedo())
        return false;
    ++m_historyIndex;
    // Redo takes the spans of the entry it arrives at.
    m_lastChange = m_spans[m_historyIndex];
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
        ok = WavFileWriter::write(m_current, path, sourceOutput(), error);
    if (!ok)
        fail("saving the audio to " + path, error);
    WriteDebugLine(ok ? "Finish AudioDocument::save" : "Exit AudioDocument::save (failed)", brGeneral::dbmNormal, brGeneral::brOutdent);
    return ok;
}

WavFileWriter::Output AudioDocument::sourceOutput() const
{
    WavFileWriter::Output output;
    output.bits = m_sourceBits;
    output.chunks = m_sourceChunks;
    return output;
}

bool AudioDocument::writeWav(const AudioVersion& audio, const QString& path, QString* error)
{
    QString why;
    // Default output, which the header gives as 16-bit with no chunks.
    const bool ok = WavFileWriter::write(audio, path, {}, why);
    if (!ok && error)
        *error = why;
    return ok;
}
