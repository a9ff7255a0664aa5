#pragma once

#include "editor/AudioBlocks.h"
#include "editor/AudioDocument.h"
#include "editor/AudioProcessing.h"
#include "editor/RecordedTake.h"
#include "editor/TransformParameters.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioInput;
class CartClipExchange;
class QMimeData;

// The transform parameters dialog as the commands ask it (each page answers whether the user
// pressed OK and hands the edited values back through its arguments).
class AudioTransformDialog {
public:
    virtual ~AudioTransformDialog() = default;
    virtual bool Normalise(NormaliseChoice& choice) = 0;
    virtual bool Amplify(int& levelPercent) = 0;
    virtual bool MixPaste(int& originalPercent, int& newAudioPercent) = 0;
    virtual bool DeleteSilence(int& threshold, int& attackMs, int& releaseMs) = 0;
    virtual bool Stretch(double& newLengthSeconds, bool& preservePitch, double currentLengthSeconds) = 0;
};

// What the commands need of the editor window.
class AudioEditView {
public:
    virtual ~AudioEditView() = default;
    // The selection in frames (start == end: none) and the cursor.
    virtual qint64 selectionStart() const = 0;
    virtual qint64 selectionEnd() const = 0;
    virtual qint64 cursor() const = 0;
    // The progress panel with its Cancel button: shown with a command's text, hidden after.
    virtual void showProgress(const QString& text) = 0;
    virtual void hideProgress() = 0;
    // SetAudioEdited: only once an edit took effect.
    virtual void setAudioEdited() = 0;
    // Undo or redo came back to the audio as opened or last saved: it is unedited again.
    virtual void setAudioUnedited() = 0;
    // The markers moved with the audio ('moved', frames: none when every frame stayed) and
    // re-checked against a length that may have changed (seconds).
    virtual void audioLengthChanged(double oldSeconds, double newSeconds, const ChangedSpans& moved) = 0;
    // UpdateButtons.
    virtual void updateButtons() = 0;
    // A cart picked with the cart browser in answer to 'question'; absent when cancelled.
    virtual std::optional<int> pickCart(const QString& question) = 0;
    // The system clipboard: its contents (null when empty), and new contents put on it.
    virtual const QMimeData* clipboard() const = 0;
    virtual void setClipboard(std::unique_ptr<QMimeData> contents) = 0;
};

// The cart editor's audio commands, apart from the window: each follows one frame. Its
// parameters are read from the editor's settings with their defaults, kept within their
// ranges and offered in the transform dialog (stop on Cancel, write back on OK); the
// progress panel shows the command's text while the change runs on a worker (Cancel stops
// it and leaves the audio as it was); only a change that took effect marks the audio
// edited; then the markers are re-checked against the new length and the buttons updated.
// Undo and redo take the same last two steps. Every question goes through the Prompter.
class AudioEditCommands : public QObject {
public:
    enum class ChannelMode { Stereo, Left, Right };

    AudioEditCommands(AudioDocument& document, AudioEditView& view, AudioTransformDialog& dialog,
                      QObject* parent = nullptr);

    // A command by its toolbar key ("cut", "amplify", ...); false for a key it does not know.
    bool run(const QString& key);

    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void mixPaste();
    void deleteSelection();
    void erase();
    void insertSilence();
    void deleteSilence();
    void reverse();
    void timeStretch();
    void amplify();
    void normalise();
    void fadeIn();
    void fadeOut();
    // Another cart's whole audio, or a file's, inserted at the cursor (or mixed in there).
    void pasteCart();
    void mixPasteCart();
    void insertFile();
    void mixInsertFile();
    // The selection made another cart's audio.
    void copyToCart();
    // The system clipboard ("Windows Clipboard"): the selection put on it, its audio pasted
    // in place of the selection.
    void copyToClipboard();
    void pasteFromClipboard();

    // Recording (cmdRecord): a take from 'input' in the given format. Only a take that
    // started marks the audio edited; false (the user told) when it cannot start.
    bool startRecording(AudioInput& input, int sampleRate, int channels);
    // Ends the take: it goes in at the cursor where recording started, as one edit.
    void stopRecording();
    bool isRecording() const;

    // Where carts are read and written; without it the cart commands do nothing.
    void setCartExchange(CartClipExchange* exchange) { m_carts = exchange; }

    ChannelMode channelMode() const { return m_mode; }
    void setChannelMode(ChannelMode mode) { m_mode = mode; }
    // The channels an edit changes (bit 0 left, bit 1 right).
    unsigned channelMask() const;

    // The clip area ("VelvetEdit Clip area"): empty in a new window.
    bool hasClip() const { return !m_clip.isNull() && m_clip.frames() > 0; }
    AudioVersion clip() const { return m_clip; }
    void setClip(const AudioVersion& clip) { m_clip = clip; }

    // Stops the change in progress (the progress panel's Cancel).
    void cancel() { m_document.cancelProcess(); }
    bool isRunning() const { return m_document.isProcessing(); }

    // The text the progress panel shows for a command's text.
    static QString progressText(const QString& text);

private:
    // The frame's steps 3 and 4: runs 'process' on a worker with the progress text.
    bool start(const QString& text, AudioDocument::Process process, AudioDocument::SpansOf spansOf = {});
    void finished(bool applied);
    void afterLengthChange(const ChangedSpans& moved);
    // After undo or redo: edited or not as the history says.
    void afterHistoryStep(bool stepped);
    // Where an edit of 'range' in the channels of 'mask' moved the audio: when it takes in
    // every channel, the range became whatever the length change leaves of it.
    static AudioDocument::SpansOf replacing(AudioProcessing::Range range, unsigned mask);
    // Runs a step on this thread; false (the user told) when memory ran out, nothing changed.
    static bool withMemory(const QString& where, const std::function<void()>& step);
    AudioProcessing::Range selection() const;
    bool ready() const;
    // The two mix levels (original, new audio), as mix paste asks them; absent on Cancel.
    std::optional<std::pair<int, int>> askMixLevels();
    // The file's whole audio in place of 'range' (or mixed in at its start with 'mixLevels');
    // with 'removeAfter' the file is removed once read.
    void insertAudioFile(const QString& text, const QString& path, AudioProcessing::Range range,
                         std::optional<std::pair<int, int>> mixLevels, bool removeAfter = false);
    // Whether a file chosen or pasted can be read as audio (the user told when not).
    static bool checkAudioFile(const QString& file);
    void insertCart(bool mixed);
    void insertChosenFile(bool mixed);

    AudioDocument& m_document;
    AudioEditView& m_view;
    AudioTransformDialog& m_dialog;
    ChannelMode m_mode = ChannelMode::Stereo;
    AudioVersion m_clip;
    // What a cut puts in the clip area once the cut took effect.
    AudioVersion m_pendingClip;
    CartClipExchange* m_carts = nullptr;
    AudioInput* m_input = nullptr;
    RecordedTake m_take;  // what m_input records
    qint64 m_recordAt = 0;
    bool m_removeBias = false;
    double m_lengthBefore = 0;
};
