#pragma once

#include "editor/AudioBlocks.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class AudioDocument;
class AudioOutput;
class QScrollBar;

// The cart editor's waveform control: shows an AudioDocument (one lane per channel) from its
// peak summary, with a selection, a cursor, the play position and the cart's marker regions,
// and plays it through an AudioOutput. Positions are in frames (samples of one channel);
// the window converts them to milliseconds with samplesToMs().
class ctlEditor : public QWidget {
    Q_OBJECT
public:
    // state(): other values mean busy.
    enum EditorState : int { StateIdle = 0, StatePlaying = 1, StateRecording = 2, StateLoading = 3, StateLoopPlay = 5 };

    struct Region {
        QString name;
        double startSeconds = 0;
        double endSeconds = 0;
    };

    explicit ctlEditor(QWidget* parent = nullptr);
    ~ctlEditor() override;

    AudioDocument* document() const { return m_document; }
    // Replaces the output played through (the control starts with createAudioOutput()'s).
    void setAudioOutput(std::unique_ptr<AudioOutput> output);
    AudioOutput* audioOutput() const { return m_output.get(); }

    // Opens a file; a failure is reported ("There was a problem opening the audio file ...")
    // and answers false, leaving the control as it was. Decoding goes on in the background.
    bool openFile(const QString& path);
    void closeFile();
    // Starts empty audio of a format (new audio, before recording or pasting into it).
    bool newAudio(int sampleRate, int channels);
    bool isOpen() const;
    // The state while a take is recorded into the audio (StateRecording), idle after.
    void setRecording(bool recording);

    int state() const;
    bool isPaused() const;
    qint64 length() const;  // frames
    int sampleRate() const;
    int channels() const;
    qint64 samplesToMs(qint64 samples) const;

    qint64 selectionStart() const { return m_selStart; }
    qint64 selectionEnd() const { return m_selEnd; }
    // Both clipped to the audio; start and end in either order.
    void setSelection(qint64 start, qint64 end);
    // The play position while playing, else the cursor.
    qint64 position() const;
    // Moves the cursor; while playing, playback goes on from there.
    void setPosition(qint64 frames);
    // Moves the play position by whole seconds (negative: back), within the audio.
    void stepSeconds(int seconds);
    // The selection's start (or end) set at the play position; the other end follows when
    // it would come before the start (after the end).
    void setSelectionStartHere();
    void setSelectionEndHere();

    // Marker regions, drawn as coloured bands with their name.
    void setRegion(const QString& name, double startSeconds, double endSeconds);
    void removeRegion(const QString& name);
    void clearRegions();
    QList<Region> regions() const { return m_regions; }

    // The view: frames per pixel column and the first frame shown.
    double framesPerPixel() const { return m_framesPerPixel; }
    void setFramesPerPixel(double frames);
    qint64 viewStart() const { return m_viewStart; }
    void setViewStart(qint64 frame);
    QScrollBar* horizontalScrollBar() const { return m_scroll; }

    static QColor regionColour(const QString& name);

public Q_SLOTS:
    // From the cursor to the end.
    void play();
    // The selected range; without a range as play().
    void playSelection();
    // [start, end) again and again until stopped; the range becomes the selection.
    void playLoop(qint64 startFrames, qint64 endFrames);
    void stop();
    void pause();  // pauses or resumes
    void zoomIn();
    void zoomOut();
    void zoomFull();
    void zoomSelection();
    void zoomSelectionStart();
    void zoomSelectionEnd();
    void scrollToStart();
    void scrollToEnd();

Q_SIGNALS:
    void positionChanged(qint64 frames);
    void stateChanged(int state);
    void selectionChanged();
    void loadProgress(int percent);
    void audioLoaded();
    // The audio changed (an edit, undo, redo, or more of it decoded).
    void audioChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int waveWidth() const;
    QRect waveRect() const;
    qint64 frameAtX(int x) const;
    int xOfFrame(qint64 frame) const;
    qint64 viewFrames() const;  // the frames the length of the view shows (the whole expected length while loading)
    void documentChanged();
    // The cursor, selection and view from the start, for audio just opened, made or closed.
    void startView(int state);
    void documentLoaded();
    void updateScrollBar();
    void zoomAround(double framesPerPixel, qint64 anchor);
    bool startPlaying(qint64 start, qint64 end, qint64 loopStart, qint64 loopEnd, int newState);
    void setState(int state);
    void outputPosition(qint64 frame);
    void outputFinished();
    void computeColumns();

    AudioDocument* m_document = nullptr;
    std::unique_ptr<AudioOutput> m_output;
    QScrollBar* m_scroll = nullptr;
    int m_state = StateIdle;
    qint64 m_cursor = 0;
    qint64 m_selStart = 0;
    qint64 m_selEnd = 0;
    qint64 m_anchor = -1;  // where a mouse drag started, -1 when none
    qint64 m_playPosition = -1;
    double m_framesPerPixel = 1;
    qint64 m_viewStart = 0;
    bool m_fit = true;  // the view follows the whole audio until zoomed
    QList<Region> m_regions;
    // The waveform's columns of the current view (per channel), built from the summary
    // when the view or the audio changes, so a repaint only draws.
    std::vector<std::vector<PeakPair>> m_columns;
    bool m_columnsValid = false;
    bool m_updatingScroll = false;
};
