#pragma once

#include "editor/AudioBlocks.h"
#include "editor/ChangedSpans.h"
#include "editor/WavFileWriter.h"
#include "editor/ProcessControl.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

// The audio a cart editor works on: a file decoded into shared float blocks (AudioVersion),
// with an undo history of versions. Opening reads the file's header at once (a file that is
// not audio fails there) and decodes on a worker thread; while it runs the state is Loading
// and current() grows as blocks arrive, so the waveform fills in without the caller waiting.
// Edits are refused until the audio is Ready.
class AudioDocument : public QObject {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Ready, Failed };

    explicit AudioDocument(QObject* parent = nullptr);
    ~AudioDocument() override;

    // Starts opening a file; false with errorText() when it cannot be read as audio (the
    // document is then as it was before). Any load in progress is cancelled first.
    bool open(const QString& path);
    // Starts empty audio of a format (a new cart's audio).
    bool openEmpty(int sampleRate, int channels);
    // Takes audio built elsewhere as the whole document (history cleared).
    bool openVersion(const AudioVersion& audio, const QString& fileName = QString());
    // Stops a load in progress: the state becomes Empty, nothing of the file is kept.
    void cancel();
    // Forgets the audio and its history.
    void close();
    // Runs the event loop until the load ends (tests and the command line); true when Ready.
    bool waitForLoaded(int timeoutMs = 60000);

    State state() const { return m_state; }
    bool isReady() const { return m_state == State::Ready; }
    // The last failure: where it happened (a phrase completing "There was a problem ") and why.
    QString errorText() const { return m_errorWhere + ": " + m_errorDescription; }
    QString errorWhere() const { return m_errorWhere; }
    QString errorDescription() const { return m_errorDescription; }
    QString fileName() const { return m_fileName; }

    int sampleRate() const { return m_current.sampleRate(); }
    int channels() const { return m_current.channels(); }
    // Frames decoded so far (all of them once Ready).
    qint64 frames() const { return m_current.frames(); }
    // While loading, the length the file's header promises (an estimate for compressed files).
    qint64 expectedFrames() const { return m_state == State::Loading ? std::max(m_expectedFrames, frames()) : frames(); }
    double durationSeconds() const { return m_current.durationSeconds(); }
    // Percent of the file decoded (100 once Ready).
    int loadPercent() const;

    AudioVersion current() const { return m_current; }

    // The edit history. apply() makes 'next' current and forgets the redo side; 'spans' say
    // where it moved the audio (none: every frame stayed where it was).
    bool apply(const AudioVersion& next, const ChangedSpans& spans = {});
    bool replaceRange(qint64 from, qint64 to, const float* samples, qint64 frames);
    bool deleteRange(qint64 from, qint64 to);
    bool insertAt(qint64 at, const float* samples, qint64 frames);
    bool canUndo() const { return isReady() && !isBusy() && m_compoundDepth == 0 && m_historyIndex > 0; }
    bool canRedo() const { return isReady() && !isBusy() && m_compoundDepth == 0 && m_historyIndex + 1 < m_history.size(); }
    // Edits between begin and end make one entry of the history (one undo takes them all
    // back). Calls nest; undo and redo wait for the outermost end.
    void beginCompoundEdit();
    void endCompoundEdit();
    bool inCompoundEdit() const { return m_compoundDepth > 0; }
    // Whether the current audio differs from the audio as opened or last saved: undoing back
    // to that state makes it unedited again.
    bool isEdited() const;
    // The audio now stored (after a save of 'saved'): edits are counted from it.
    void markSaved(const AudioVersion& saved);
    // Where the last edit, undo or redo moved the audio (an undo answers its edit's spans
    // taken back).
    const ChangedSpans& lastChange() const { return m_lastChange; }
    // Versions the history holds (the current one among them).
    size_t historySize() const { return m_history.size(); }
    AudioVersion historyEntry(size_t i) const { return i < m_history.size() ? m_history[i] : AudioVersion(); }

    // A process over the current audio, run on a worker: it answers the new version, or a
    // null one with 'error' set (or nothing, when asked to stop). Its answer becomes one
    // entry of the history when it arrives; a stop or a failure leaves the document exactly
    // as it was. False (nothing started) while the audio is not ready or another runs.
    // 'spansOf' says, from the audio before and after, where the answer moved the audio.
    using Process = std::function<AudioVersion(const AudioVersion& audio, ProcessControl& control, QString& error)>;
    using SpansOf = std::function<ChangedSpans(const AudioVersion& before, const AudioVersion& after)>;
    bool runProcess(Process process, SpansOf spansOf = {});
    void cancelProcess();
    bool isProcessing() const { return m_process != nullptr; }
    // How far the running process has got (the window shows it from a timer).
    int processPercent() const;
    // Runs the event loop until the process ends (tests and the command line); true when it
    // changed the audio.
    bool waitForProcess();
    // Loading or processing: no edit may start.
    bool isBusy() const { return m_state == State::Loading || isProcessing(); }
    bool undo();
    bool redo();

    // Writes the current audio as a PCM WAV file of the source's depth (24-bit stays 24-bit)
    // with the source's description chunks ("bext", "cart"...): to a temporary name in the
    // same folder, renamed over 'path' once complete, so a failure leaves the old file as it
    // was. False with errorText().
    bool save(const QString& path);
    // How save() writes: the source's depth and chunks (16-bit, none, for new audio).
    WavFileWriter::Output sourceOutput() const;
    // Writes audio as a 16-bit PCM WAV file (clips); 'error' receives why it failed.
    static bool writeWav(const AudioVersion& audio, const QString& path, QString* error);

Q_SIGNALS:
    void loadProgress(int percent);
    void loaded();
    void loadFailed(const QString& errorText);
    // The current version changed (blocks arrived, an edit, undo or redo).
    void changed();
    // A process ended: 'applied' when its answer became the current audio (not on a stop
    // or failure; errorText() says why it failed).
    void processFinished(bool applied);

private:
    struct Load;
    struct Running;
    void stopLoad();
    void clearHistory();
    void startHistory(const AudioVersion& audio);
    void stopProcess();
    void processEnded(quint64 generation, AudioVersion result, QString error);
    void setCurrent(const AudioVersion& v);
    void blocksArrived(quint64 generation, std::vector<AudioBlockPtr> blocks, qint64 decoded);
    void loadEnded(quint64 generation, bool ok, const QString& error);
    bool fail(const QString& where, const QString& description);

    State m_state = State::Empty;
    QString m_errorWhere;
    QString m_errorDescription;
    QString m_fileName;
    AudioVersion m_current;
    std::vector<AudioBlockPtr> m_loadingBlocks;
    qint64 m_expectedFrames = 0;
    std::vector<AudioVersion> m_history;
    // m_spans[i]: where the edit that made m_history[i] moved the audio.
    std::vector<ChangedSpans> m_spans;
    size_t m_historyIndex = 0;
    AudioVersion m_saved;
    ChangedSpans m_lastChange;
    int m_sourceBits = 16;
    std::vector<QByteArray> m_sourceChunks;
    std::unique_ptr<Load> m_load;
    std::unique_ptr<Running> m_process;
    bool m_processApplied = false;
    int m_compoundDepth = 0;
    size_t m_compoundStart = 0;
    quint64 m_generation = 0;
};
