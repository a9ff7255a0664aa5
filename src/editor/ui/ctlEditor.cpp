/*
 * Shows an AudioDocument as a waveform with one lane per channel, along with a selection, a
 * cursor, a play marker and named region bands, and plays it through an AudioOutput. The
 * document's changed, loaded and loadFailed signals feed documentChanged and documentLoaded, which
 * clip the cursor and selection, refit the zoom, mark the cached peak columns stale and resync the
 * scroll bar. paintEvent rebuilds those columns only when they are stale. The view is just
 * m_viewStart and m_framesPerPixel; every zoom and scroll path ends in setViewStart, which clamps
 * the start and keeps the scroll bar in step. m_state gates playback, and the output's position
 * and finished signals move the play marker and return the control to idle.
 */
#include "editor/ui/ctlEditor.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "editor/AudioDocument.h"
#include "components/audio/AudioOutput.h"
#include "editor/AudioVersionSource.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The deepest zoom is 16 pixel columns per frame, and every zoom path clamps to at least this.
constexpr double MinFramesPerPixel = 1.0 / 16;
// Region names are drawn in a strip this many pixels high, and the channel lanes begin below it.
constexpr int RegionStripHeight = 16;

const QColor Background(16, 24, 32);
const QColor WaveColour(80, 220, 120);
const QColor SelectedBackground(60, 70, 110);
const QColor CentreLine(70, 80, 90);
const QColor CursorColour(255, 255, 255);
const QColor PlayColour(255, 220, 0);

}  // namespace

ctlEditor::ctlEditor(QWidget* parent) : QWidget(parent), m_document(new AudioDocument(this))
{
    setObjectName("ctlEditor");
    setMinimumSize(200, 80);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The editing keys act on the waveform that has the focus (a click or Tab gives it).
    setFocusPolicy(Qt::StrongFocus);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName("scrollWaveform");
    // The scroll value is in pixels, so it is multiplied by frames per pixel to get the view start
    // (value 300 at 2.5 → frame 750). m_updatingScroll drops the echo when updateScrollBar sets
    // the value itself.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updatingScroll)
            setViewStart(qint64(std::llround(value * m_framesPerPixel)));
    });
    connect(m_document, &AudioDocument::changed, this, &ctlEditor::documentChanged);
    connect(m_document, &AudioDocument::loaded, this, &ctlEditor::documentLoaded);
    connect(m_document, &AudioDocument::loadProgress, this, &ctlEditor::loadProgress);
    // A failed background decode is reported to the user, and the control leaves StateLoading.
    connect(m_document, &AudioDocument::loadFailed, this, [this](const QString&) {
        brGeneral::ErrorText(m_document->errorWhere(), m_document->errorDescription());
        setState(StateIdle);
    });
    // The control can play as soon as it is built, because a default output is attached here.
    setAudioOutput(createAudioOutput());
}

ctlEditor::~ctlEditor()
{
    if (m_output)
        m_output->stop();
}

void ctlEditor::setAudioOutput(std::unique_ptr<AudioOutput> output)
{
    if (m_output) {
        m_output->stop();
        m_output->disconnect(this);
    }
    m_output = std::move(output);
    if (!m_output)
        return;
    connect(m_output.get(), &AudioOutput::positionChanged, this, &ctlEditor::outputPosition);
    connect(m_output.get(), &AudioOutput::finished, this, &ctlEditor::outputFinished);
    // A play state has no output running behind it any more, so it drops to idle.
    if (m_state == StatePlaying || m_state == StateLoopPlay)
        setState(StateIdle);
}

// ---------------------------------------------------------------- the audio

bool ctlEditor::openFile(const QString& path)
{
    brGeneral::WriteDebugLine("ctlEditor: open " + path);
    // On failure the function returns before stop() and startView(), so the cursor, selection,
    // view and state are left as they were.
    if (!m_document->open(path)) {
        brGeneral::ErrorText(m_document->errorWhere(), m_document->errorDescription());
        return false;
    }
    stop();
    // The control stays in StateLoading until documentLoaded turns it idle.
    startView(StateLoading);
    return true;
}

void ctlEditor::closeFile()
{
    stop();
    m_document->close();
    startView(StateIdle);
}

void ctlEditor::startView(int state)
{
    // Everything starts from frame 0 in fit mode. documentChanged then computes the fit zoom and
    // scroll range, and selectionChanged is sent regardless, because documentChanged only signals
    // a selection that its own clipping moved.
    m_cursor = m_selStart = m_selEnd = 0;
    m_viewStart = 0;
    m_fit = true;
    setState(state);
    documentChanged();
    Q_EMIT selectionChanged();
}

bool ctlEditor::newAudio(int sampleRate, int channels)
{
    stop();
    if (!m_document->openEmpty(sampleRate, channels)) {
        brGeneral::ErrorText(m_document->errorWhere(), m_document->errorDescription());
        return false;
    }
    startView(StateIdle);
    Q_EMIT audioLoaded();
    return true;
}

void ctlEditor::setRecording(bool recording)
{
    // Recording stops playback first. Ending it sets idle whatever state came before.
    if (recording)
        stop();
    setState(recording ? StateRecording : StateIdle);
}

bool ctlEditor::isOpen() const { return m_document->state() == AudioDocument::State::Ready; }

int ctlEditor::state() const { return m_state; }

bool ctlEditor::isPaused() const { return m_output && m_output->isPaused(); }

qint64 ctlEditor::length() const { return m_document->frames(); }

int ctlEditor::sampleRate() const { return m_document->sampleRate(); }

int ctlEditor::channels() const { return m_document->channels(); }

qint64 ctlEditor::samplesToMs(qint64 samples) const
{
    const int rate = sampleRate();
    // Rounds to the nearest millisecond (22050 frames at 44100 Hz → 500). A rate of zero answers
    // 0.
    return rate > 0 ? qint64(std::llround(double(samples) * 1000.0 / rate)) : 0;
}

void ctlEditor::documentChanged()
{
    const qint64 total = length();
    const qint64 oldStart = m_selStart, oldEnd = m_selEnd;
    // While the document is still loading, the cursor and selection are left unclipped rather than
    // cut to the current length.
    if (m_document->state() != AudioDocument::State::Loading) {
        m_cursor = std::min(m_cursor, total);
        m_selStart = std::min(m_selStart, total);
        m_selEnd = std::min(m_selEnd, total);
    }
    if (m_fit)
        m_framesPerPixel = std::max(MinFramesPerPixel, double(viewFrames()) / std::max(1, waveWidth()));
    m_columnsValid = false;
    updateScrollBar();
    update();
    if (oldStart != m_selStart || oldEnd != m_selEnd)
        Q_EMIT selectionChanged();
    Q_EMIT audioChanged();
}

void ctlEditor::documentLoaded()
{
    if (m_state == StateLoading)
        setState(StateIdle);
    // documentLoaded only turns StateLoading into idle; any other state, such as recording, is
    // kept.
    documentChanged();
    Q_EMIT audioLoaded();
}

// Never below one frame, so an empty document still has a view length to zoom and scroll over.
qint64 ctlEditor::viewFrames() const { return std::max<qint64>(m_document->expectedFrames(), 1); }

// ---------------------------------------------------------------- selection and position

void ctlEditor::setSelection(qint64 start, qint64 end)
{
    const qint64 total = length();
    // Reversed ends are swapped, then both are clipped to [0, length]. For example, (900, 100)
    // with a length of 500 becomes (100, 500). When nothing changes, no repaint or signal follows.
    if (start > end)
        std::swap(start, end);
    start = std::clamp<qint64>(start, 0, total);
    end = std::clamp<qint64>(end, 0, total);
    if (start == m_selStart && end == m_selEnd)
        return;
    m_selStart = start;
    m_selEnd = end;
    update();
    Q_EMIT selectionChanged();
}

qint64 ctlEditor::position() const
{
    // While paused the state is still a play state, so the output's position is answered.
    if ((m_state == StatePlaying || m_state == StateLoopPlay) && m_output)
        return m_output->position();
    return m_cursor;
}

void ctlEditor::setPosition(qint64 frames)
{
    m_cursor = std::clamp<qint64>(frames, 0, length());
    // Only plain playback restarts from the new cursor. A loop keeps looping, and when idle only
    // the cursor moves.
    if (m_state == StatePlaying)
        startPlaying(m_cursor, -1, -1, -1, StatePlaying);
    update();
    Q_EMIT positionChanged(m_cursor);
}

// Negative seconds step back. setPosition clamps the result: at 44100 Hz, from frame 100000, -3
// seconds gives -32300, which becomes 0.
void ctlEditor::stepSeconds(int seconds) { setPosition(position() + qint64(seconds) * sampleRate()); }

void ctlEditor::setSelectionStartHere()
{
    const qint64 here = position();
    // If the end lies before the new start, the end is pulled up to it, giving an empty selection
    // at that point.
    setSelection(here, std::max(here, m_selEnd));
}

void ctlEditor::setSelectionEndHere()
{
    const qint64 here = position();
    // If the start lies after the new end, the start is pulled down to it.
    setSelection(std::min(here, m_selStart), here);
}

// ---------------------------------------------------------------- regions

QColor ctlEditor::regionColour(const QString& name)
{
    // Four names have fixed colours; any other name is drawn grey.
    if (name == "Intro")
        return QColor(0, 200, 0);
    if (name == "Extro")
        return QColor(220, 0, 0);
    if (name == "Hook")
        return QColor(230, 160, 0);
    if (name == "Loop")
        return QColor(60, 120, 255);
    return QColor(180, 180, 180);
}

void ctlEditor::setRegion(const QString& name, double startSeconds, double endSeconds)
{
    // Reversed bounds are swapped. A region with the same name is overwritten, so names stay
    // unique; otherwise the region is appended.
    if (startSeconds > endSeconds)
        std::swap(startSeconds, endSeconds);
    for (Region& r : m_regions) {
        if (r.name == name) {
            r.startSeconds = startSeconds;
            r.endSeconds = endSeconds;
            update();
            return;
        }
    }
    m_regions.append({name, startSeconds, endSeconds});
    update();
}

void ctlEditor::removeRegion(const QString& name)
{
    // Removes every region with that name. An unknown name only causes a repaint.
    m_regions.removeIf([&](const Region& r) { return r.name == name; });
    update();
}

void ctlEditor::clearRegions()
{
    m_regions.clear();
    update();
}

// ---------------------------------------------------------------- playing

void ctlEditor::setState(int state)
{
    // stateChanged is emitted only on a real change.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

bool ctlEditor::startPlaying(qint64 start, qint64 end, qint64 loopStart, qint64 loopEnd, int newState)
{
    // Refuses when nothing is open, there is no output, or the control is recording or loading.
    // Starting from playing or loop play simply restarts the output with the new range.
    if (!isOpen() || !m_output || (m_state != StateIdle && m_state != StatePlaying && m_state != StateLoopPlay))
        return false;
    PlayRange range;
    range.start = start;
    range.end = end;
    range.loopStart = loopStart;
    range.loopEnd = loopEnd;
    // The output plays the document's current version. A failure is only logged, and the control
    // idles.
    if (!m_output->start(frameSourceOf(m_document->current()), range)) {
        brGeneral::WriteDebugLine("ctlEditor: nothing played: " + m_output->errorText());
        setState(StateIdle);
        return false;
    }
    // The marker sits at the start until the output's first position report.
    m_playPosition = start;
    setState(newState);
    update();
    return true;
}

void ctlEditor::play() { startPlaying(m_cursor, -1, -1, -1, StatePlaying); }

void ctlEditor::playSelection()
{
    // An empty selection (start equal to end) plays from the cursor instead.
    if (m_selEnd > m_selStart)
        startPlaying(m_selStart, m_selEnd, -1, -1, StatePlaying);
    else
        play();
}

void ctlEditor::playLoop(qint64 startFrames, qint64 endFrames)
{
    if (startFrames > endFrames)
        std::swap(startFrames, endFrames);
    // The range becomes the selection clipped to the audio, and the loop starts only if that
    // clipped range is non-empty.
    setSelection(startFrames, endFrames);
    if (m_selEnd > m_selStart)
        startPlaying(m_selStart, m_selEnd, m_selStart, m_selEnd, StateLoopPlay);
}

void ctlEditor::stop()
{
    if (m_output)
        m_output->stop();
    // A play position of -1 hides the play marker in paintEvent.
    m_playPosition = -1;
    if (m_state == StatePlaying || m_state == StateLoopPlay)
        setState(StateIdle);
    update();
}

void ctlEditor::pause()
{
    // Toggles pause; it does nothing unless playing. The state stays a play state while paused.
    if (m_output && (m_state == StatePlaying || m_state == StateLoopPlay))
        m_output->setPaused(!m_output->isPaused());
}

void ctlEditor::outputPosition(qint64 frame)
{
    // Position reports that arrive after playback stopped are ignored.
    if (m_state != StatePlaying && m_state != StateLoopPlay)
        return;
    const int oldX = xOfFrame(m_playPosition);
    m_playPosition = frame;
    // The view pages on with the play position.
    if (!m_fit && (frame < m_viewStart || frame >= m_viewStart + qint64(waveWidth() * m_framesPerPixel))) {
        setViewStart(frame);
    } else {
        const QRect r = waveRect();
        update(QRect(oldX - 1, r.top(), 3, r.height()));
        update(QRect(xOfFrame(frame) - 1, r.top(), 3, r.height()));
    }
    Q_EMIT positionChanged(frame);
}

void ctlEditor::outputFinished()
{
    // The cursor never moved during playback, so listeners are told the position is the cursor
    // again.
    m_playPosition = -1;
    setState(StateIdle);
    update();
    Q_EMIT positionChanged(m_cursor);
}

// ---------------------------------------------------------------- view

int ctlEditor::waveWidth() const { return std::max(1, width()); }

// The wave area is the widget minus the scroll bar's height at the bottom.
QRect ctlEditor::waveRect() const { return QRect(0, 0, width(), std::max(0, height() - m_scroll->sizeHint().height())); }

qint64 ctlEditor::frameAtX(int x) const
{
    // Floors the column's first frame; for example, start 1000 at 2.5 frames per pixel and x 3
    // gives 1007, clipped to [0, length].
    const qint64 f = m_viewStart + qint64(std::floor(x * m_framesPerPixel));
    return std::clamp<qint64>(f, 0, length());
}

int ctlEditor::xOfFrame(qint64 frame) const
{
    // The result is clamped to just outside the widget so that far-off frames cannot overflow int.
    // Callers test the range before drawing.
    return int(std::clamp<double>((frame - m_viewStart) / m_framesPerPixel, -10.0, width() + 10.0));
}

void ctlEditor::setFramesPerPixel(double frames)
{
    // Leaves fit mode and anchors on the first visible frame, so the left edge stays put.
    m_fit = false;
    zoomAround(frames, m_viewStart);
}

void ctlEditor::setViewStart(qint64 frame)
{
    // The latest start still ends the view at the view length: for example, 10000 frames over 500
    // px at 4 frames per pixel gives 8000. An unchanged start does nothing, so callers set
    // m_viewStart to -1 to force an update.
    const qint64 maxStart = std::max<qint64>(0, viewFrames() - qint64(waveWidth() * m_framesPerPixel));
    frame = std::clamp<qint64>(frame, 0, maxStart);
    if (frame == m_viewStart)
        return;
    m_viewStart = frame;
    m_columnsValid = false;
    updateScrollBar();
    update();
}

void ctlEditor::updateScrollBar()
{
    m_updatingScroll = true;
    const double visible = waveWidth();
    const double totalPixels = viewFrames() / m_framesPerPixel;
    // The range is in pixels: the total width minus the visible width, capped to fit in an int.
    // For example, 100000 frames at 50 gives 2000 px; with 500 visible the range is 0–1500, the
    // page step 500 and the single step 25.
    m_scroll->setRange(0, int(std::clamp(totalPixels - visible, 0.0, 2.0e9)));
    m_scroll->setPageStep(int(visible));
    m_scroll->setSingleStep(std::max(1, int(visible / 20)));
    m_scroll->setValue(int(std::min(2.0e9, m_viewStart / m_framesPerPixel)));
    m_updatingScroll = false;
}

void ctlEditor::zoomAround(double framesPerPixel, qint64 anchor)
{
    const double fitFrames = double(viewFrames()) / waveWidth();
    // The upper bound is the fit zoom, so zooming out stops once the whole view length fits on
    // screen.
    framesPerPixel = std::clamp(framesPerPixel, MinFramesPerPixel, std::max(MinFramesPerPixel, fitFrames));
    // Keep the anchor frame at the same place on the screen.
    const double anchorX = (anchor - m_viewStart) / m_framesPerPixel;
    m_framesPerPixel = framesPerPixel;
    m_columnsValid = false;
    const qint64 start = qint64(anchor - anchorX * framesPerPixel);
    m_viewStart = -1;  // so setViewStart always applies
    setViewStart(std::max<qint64>(0, start));
    updateScrollBar();
    update();
}

// The cursor is the anchor when it is in view; otherwise the middle of the view is.
static qint64 zoomAnchor(qint64 cursor, qint64 viewStart, qint64 viewEnd) { return cursor >= viewStart && cursor <= viewEnd ? cursor : (viewStart + viewEnd) / 2; }

void ctlEditor::zoomIn()
{
    m_fit = false;
    // Halving the frames per pixel doubles the detail. zoomAround clamps the result to 1/16.
    zoomAround(m_framesPerPixel / 2, zoomAnchor(m_cursor, m_viewStart, m_viewStart + qint64(waveWidth() * m_framesPerPixel)));
}

void ctlEditor::zoomOut()
{
    m_fit = false;
    zoomAround(m_framesPerPixel * 2, zoomAnchor(m_cursor, m_viewStart, m_viewStart + qint64(waveWidth() * m_framesPerPixel)));
}

void ctlEditor::zoomFull()
{
    // Returns to fit mode at the whole view length. The -1 forces setViewStart to apply and to
    // redo the scroll bar.
    m_fit = true;
    m_framesPerPixel = std::max(MinFramesPerPixel, double(viewFrames()) / waveWidth());
    m_viewStart = -1;
    setViewStart(0);
}

void ctlEditor::zoomSelection()
{
    // An empty selection does nothing. Otherwise the selection fills the width, starting at its
    // first frame.
    if (m_selEnd <= m_selStart)
        return;
    m_fit = false;
    m_framesPerPixel = std::max(MinFramesPerPixel, double(m_selEnd - m_selStart) / waveWidth());
    m_viewStart = -1;
    setViewStart(m_selStart);
}

void ctlEditor::zoomSelectionStart()
{
    // Two seconds across the view, centred on the edge.
    m_fit = false;
    // Shows two seconds across the width, capped at the fit zoom for short audio. At 44100 Hz over
    // 882 px this is 100 frames per pixel, and the start lands 441 × 100 frames (one second)
    // before the edge; setViewStart clamps a negative start to 0.
    const double fpp = std::max(MinFramesPerPixel, 2.0 * std::max(1, sampleRate()) / waveWidth());
    m_framesPerPixel = std::min(fpp, std::max(MinFramesPerPixel, double(viewFrames()) / waveWidth()));
    m_viewStart = -1;
    setViewStart(m_selStart - qint64(waveWidth() / 2 * m_framesPerPixel));
}

void ctlEditor::zoomSelectionEnd()
{
    m_fit = false;
    // The same two-second zoom as zoomSelectionStart, centred on the selection's end.
    const double fpp = std::max(MinFramesPerPixel, 2.0 * std::max(1, sampleRate()) / waveWidth());
    m_framesPerPixel = std::min(fpp, std::max(MinFramesPerPixel, double(viewFrames()) / waveWidth()));
    m_viewStart = -1;
    setViewStart(m_selEnd - qint64(waveWidth() / 2 * m_framesPerPixel));
}

void ctlEditor::scrollToStart()
{
    // Moving the cursor restarts plain playback from frame 0.
    setViewStart(0);
    setPosition(0);
}

void ctlEditor::scrollToEnd()
{
    // setViewStart clamps the view length down to the last full page, and the cursor moves to the
    // end.
    setViewStart(viewFrames());
    setPosition(length());
}

void ctlEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll bar runs along the bottom at its preferred height. Fit mode refits to the new
    // width.
    const int h = m_scroll->sizeHint().height();
    m_scroll->setGeometry(0, height() - h, width(), h);
    if (m_fit)
        m_framesPerPixel = std::max(MinFramesPerPixel, double(viewFrames()) / waveWidth());
    m_columnsValid = false;
    updateScrollBar();
}

// ---------------------------------------------------------------- drawing

void ctlEditor::computeColumns()
{
    // Builds one vector of waveWidth min/max pairs per channel, taken from the summary from
    // m_viewStart onward at the current zoom.
    const AudioVersion audio = m_document->current();
    const int ch = audio.channels();
    const int w = waveWidth();
    m_columns.resize(size_t(ch));
    for (int c = 0; c < ch; ++c) {
        m_columns[size_t(c)].resize(size_t(w));
        audio.columnPeaks(c, double(m_viewStart), m_framesPerPixel, w, m_columns[size_t(c)].data());
    }
    m_columnsValid = true;
}

void ctlEditor::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect area = waveRect();
    // WA_OpaquePaintEvent means Qt does not clear first, so the dirty part of the wave area is
    // filled here.
    p.fillRect(event->rect().intersected(area), Background);
    if (!m_columnsValid)
        computeColumns();

    const int ch = int(m_columns.size());
    const int w = waveWidth();
    const int top = RegionStripHeight;
    // Lanes share the height below the strip equally: an area 216 high with 2 channels gives 100
    // each; any remainder is unused.
    const int laneHeight = ch > 0 ? (area.height() - top) / ch : 0;

    // Selection under the waveform.
    if (m_selEnd > m_selStart) {
        // The selection is clipped to the widget and drawn at least one pixel wide.
        const int x0 = std::max(0, xOfFrame(m_selStart)), x1 = std::min(w, xOfFrame(m_selEnd));
        if (x1 >= x0)
            p.fillRect(QRect(x0, top, std::max(1, x1 - x0), area.height() - top), SelectedBackground);
    }

    // Regions: a translucent band and the name in the strip above the lanes.
    for (const Region& r : m_regions) {
        const int rate = std::max(1, sampleRate());
        // Region bounds are in seconds and are converted to frames at the current sample rate.
        const int x0 = xOfFrame(qint64(r.startSeconds * rate)), x1 = xOfFrame(qint64(r.endSeconds * rate));
        if (x1 < 0 || x0 > w)
            continue;
        QColor band = regionColour(r.name);
        p.fillRect(QRect(x0, 0, std::max(1, x1 - x0), top), band);
        // The band is solid in the name strip and at alpha 50 over the lanes. The name starts 2 px
        // inside the visible left edge.
        band.setAlpha(50);
        p.fillRect(QRect(x0, top, std::max(1, x1 - x0), area.height() - top), band);
        p.setPen(Qt::black);
        p.drawText(QRect(std::max(0, x0) + 2, 0, std::max(1, x1 - std::max(0, x0) - 2), top), Qt::AlignVCenter | Qt::AlignLeft, r.name);
    }

    // One lane per channel: the centre line, then one vertical stroke per column.
    const QRect dirty = event->rect();
    // Only columns inside the dirty rectangle are stroked, which keeps the 3-pixel marker updates
    // cheap.
    const int firstX = std::max(0, dirty.left()), lastX = std::min(w - 1, dirty.right());
    QList<QLine> strokes;
    strokes.reserve(std::max(0, lastX - firstX + 1));
    for (int c = 0; c < ch; ++c) {
        const int laneTop = top + c * laneHeight;
        const double mid = laneTop + laneHeight / 2.0;
        const double half = laneHeight / 2.0 - 1;
        p.setPen(CentreLine);
        p.drawLine(firstX, int(mid), lastX, int(mid));
        strokes.clear();
        const std::vector<PeakPair>& column = m_columns[size_t(c)];
        for (int x = firstX; x <= lastX && x < int(column.size()); ++x) {
            const PeakPair& pk = column[size_t(x)];
            // All-zero columns are skipped, leaving only the centre line.
            if (pk.min == 0 && pk.max == 0)
                continue;
            // Peaks are clamped to ±1 and mapped upward because y grows down. For example, with
            // lane height 100, mid 66 and half 49, a max of 0.5 gives y0 41.
            const int y0 = int(mid - std::clamp(pk.max, -1.0f, 1.0f) * half);
            // At least two pixels, so quiet or single-sample columns still show.
            const int y1 = std::max(y0 + 1, int(mid - std::clamp(pk.min, -1.0f, 1.0f) * half));
            strokes.append(QLine(x, y0, x, y1));
        }
        p.setPen(WaveColour);
        p.drawLines(strokes);
    }

    p.setPen(CursorColour);
    const int cx = xOfFrame(m_cursor);
    // The cursor is drawn from the region strip down; the play marker also runs through the strip.
    if (cx >= 0 && cx < w)
        p.drawLine(cx, top, cx, area.bottom());
    if (m_playPosition >= 0) {
        const int px = xOfFrame(m_playPosition);
        p.setPen(PlayColour);
        if (px >= 0 && px < w)
            p.drawLine(px, 0, px, area.bottom());
    }
    if (m_document->state() == AudioDocument::State::Loading) {
        p.setPen(Qt::white);
        p.drawText(area, Qt::AlignCenter, tr("Loading... %1%").arg(m_document->loadPercent()));
    }
}

// ---------------------------------------------------------------- mouse

void ctlEditor::mousePressEvent(QMouseEvent* event)
{
    // Only left clicks inside the wave area, not on the scroll bar, start a selection.
    if (event->button() != Qt::LeftButton || !waveRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qint64 f = frameAtX(int(event->position().x()));
    // A click empties the selection at that frame and moves the cursor there, which restarts plain
    // playback. m_anchor then drives the drag.
    m_anchor = f;
    setSelection(f, f);
    setPosition(f);
}

void ctlEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (m_anchor < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // x is clamped to the widget, so dragging past an edge selects up to the view's edge without
    // scrolling.
    const qint64 f = frameAtX(std::clamp(int(event->position().x()), 0, width()));
    setSelection(m_anchor, f);
}

void ctlEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_anchor >= 0) {
        setSelection(m_anchor, frameAtX(std::clamp(int(event->position().x()), 0, width())));
        // The anchor is reset, so moves without a press are ignored.
        m_anchor = -1;
    }
}

void ctlEditor::wheelEvent(QWheelEvent* event)
{
    // A step is 120 units of angle delta, so smaller deltas are ignored. Ctrl zooms by a factor of
    // two per step around the frame under the pointer; otherwise each step scrolls an eighth of
    // the width (800 px at 10 frames per pixel → 1000 frames).
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        m_fit = false;
        zoomAround(m_framesPerPixel * std::pow(2.0, -steps), frameAtX(int(event->position().x())));
    } else {
        setViewStart(m_viewStart - qint64(steps * waveWidth() / 8 * m_framesPerPixel));
    }
    event->accept();
}
