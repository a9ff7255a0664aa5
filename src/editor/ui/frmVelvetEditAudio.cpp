// The cart editor's audio: the waveform control, its transport and zoom buttons, the cover
// over it, the position display, and saving edited audio to the cart's file.
#include "editor/ui/frmVelvetEdit.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "core/TempFile.h"
#include "components/CartStore.h"
#include "editor/AudioDocument.h"
#include "editor/AudioEditCommands.h"
#include "components/audio/AudioInput.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutGeneral.h"
#include "components/ui/WorkspaceHost.h"
#include "editor/ui/ctlEditor.h"

#include <QAction>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolBar>

#include <thread>

namespace {

// Rounds to the nearest frame by adding half a frame before truncating: 2.00002 s at 44100 Hz is
// 88200.88, plus 0.5 is 88201.38, which gives frame 88201.
qint64 framesOf(const ctlEditor& editor, double seconds)
{
    return qint64(seconds * editor.sampleRate() + 0.5);
}

}  // namespace

// Builds the transport, recording, scroll and zoom buttons on the audio toolbar and ties the
// editor's position and state signals to the window. The play-mode options and the editor must
// already exist, since their pointers are used here.
void frmVelvetEdit::connectAudio()
{
    // Each button gets an object name so it can be found by name later. Its "picture" property
    // names the picture it shows.
    const auto add = [this](const char* name, const QString& caption, const QString& tip, const QString& theme,
                            auto slot) {
        QAction* action = toolAudioEditor->addAction(QIcon::fromTheme(theme), caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    actPlay = add("cmdPlay", QStringLiteral("Play"), QStringLiteral("Start the playback"),
                  QStringLiteral("media-playback-start"), [this] { playPressed(); });
    actPlay->setProperty("picture", QStringLiteral("play"));
    // The play mode shows on the Play button.
    const struct {
        QRadioButton* option;
        const char* picture;
        const char* caption;
    } modes[] = {{optPlayModeNormal, "play", "Play"},
                 {optPlayModeLoop, "loop", "Loop Play"},
                 {optPlayModeIgnoreEnd, "playend", "Play to the End"}};
    // A toggle fires both for the option left and the option chosen, so only the one turning on
    // rewrites Play. For example, choosing Loop gives the picture "loop" and the caption "Loop
    // Play".
    for (const auto& mode : modes)
        connect(mode.option, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (!on)
                return;
            actPlay->setProperty("picture", QString::fromLatin1(mode.picture));
            actPlay->setText(QString::fromLatin1(mode.caption));
        });
    actPause = add("cmdPause", QStringLiteral("Pause"), QStringLiteral("Pause/resume the current playback"),
                   QStringLiteral("media-playback-pause"), [this] {
                       editor->pause();
                       showPausePicture();
                   });
    // Shown once at the start, before any state change has been reported.
    showPausePicture();
    add("cmdStop", QStringLiteral("Stop"), QStringLiteral("Stops the playback"), QStringLiteral("media-playback-stop"),
        [this] { editor->stop(); });
    // The input exists before Record can be pressed, so recordPressed always has something to
    // record from.
    m_input = createAudioInput();
    actRecord = add("cmdRecord", QStringLiteral("Record"), QStringLiteral("Start Recording"), QStringLiteral("media-record"),
                    [this] { recordPressed(); });
    actRecord->setProperty("picture", QStringLiteral("recorddark"));
    toolAudioEditor->addSeparator();
    add("cmdRewind", QStringLiteral("Rewind"), QStringLiteral("Scroll to the beginning of the file."),
        QStringLiteral("media-skip-backward"), [this] {
            editor->setPosition(0);
            editor->scrollToStart();
        });
    add("cmdFastForward", QStringLiteral("Fast Forward"), QStringLiteral("Scroll to the end of the file."),
        QStringLiteral("media-skip-forward"), [this] {
            editor->setPosition(editor->length());
            editor->scrollToEnd();
        });
    toolAudioEditor->addSeparator();
    add("cmdZoomIn", QStringLiteral("Zoom In"), QStringLiteral("Zoom-In"), QStringLiteral("zoom-in"),
        [this] { editor->zoomIn(); });
    add("cmdZoomOut", QStringLiteral("Zoom Out"), QStringLiteral("Zoom-Out"), QStringLiteral("zoom-out"),
        [this] { editor->zoomOut(); });
    add("cmdZoomFull", QStringLiteral("Zoom Full"), QStringLiteral("Show the entire audio file"),
        QStringLiteral("zoom-fit-best"), [this] { editor->zoomFull(); });
    add("cmdZoomSelection", QStringLiteral("Zoom Selection"), QStringLiteral("Zoom To show the entire Selection"),
        QStringLiteral("zoom-select"), [this] { editor->zoomSelection(); });
    add("cmdZoomSelectionStart", QStringLiteral("Zoom Selection Start"), QStringLiteral("Zoom in to Start of Selection"),
        QStringLiteral("go-first"), [this] { editor->zoomSelectionStart(); });
    add("cmdZoomSelectionEnd", QStringLiteral("Zoom Selection End"), QStringLiteral("Zoom-in to End of Selection"),
        QStringLiteral("go-last"), [this] { editor->zoomSelectionEnd(); });

    // The editor reports frames, and the display wants seconds.
    connect(editor, &ctlEditor::positionChanged, this,
            [this](qint64 frames) { showPosition(double(editor->samplesToMs(frames)) / 1000.0); });
    connect(editor, &ctlEditor::stateChanged, this, [this] {
        updateMarkButtons();
        showPausePicture();
    });
}

void frmVelvetEdit::showPausePicture()
{
    // Blue while the playback waits to be resumed.
    actPause->setProperty("picture", editor->isPaused() ? QStringLiteral("pauseblue") : QStringLiteral("pause"));
}

// Loop play needs a selection that runs forward (end past start); otherwise Loop falls through to
// the other modes. "Play to the End" starts at the selection's start and ignores its end.
void frmVelvetEdit::playPressed()
{
    const qint64 start = editor->selectionStart();
    const qint64 end = editor->selectionEnd();
    if (optPlayModeLoop->isChecked() && end > start)
        editor->playLoop(start, end);
    else if (optPlayModeIgnoreEnd->isChecked()) {
        editor->setPosition(start);
        editor->play();
    } else
        editor->playSelection();
}

void frmVelvetEdit::recordPressed()
{
    // A second press ends the take and puts back the dark picture.
    if (m_commands->isRecording()) {
        m_commands->stopRecording();
        editor->setRecording(false);
        actRecord->setProperty("picture", QStringLiteral("recorddark"));
        return;
    }
    // The cart's audio still loading (or being changed): the take would have nowhere to go
    // but in place of it. The button is off meanwhile; a key press waits the same way.
    AudioDocument* document = editor->document();
    // Refused silently, since the button is disabled in these states anyway.
    if (document->state() == AudioDocument::State::Loading || document->isBusy() || m_saving)
        return;
    if (!pnlAudioEditorCover->isHidden()) {
        if (prompter().message(QStringLiteral("The Audio file must be opened for editing before you can record\n"
                                              "Do you want to continue?"),
                               PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return;
        setAudioCovered(false);
    }
    // When the cart has no ready audio, new empty audio in the recording format is made first. If
    // that fails, or the recording fails to start, the button keeps its dark picture.
    const StationAudioFormat format = m_host.components().playoutGeneral->recordingFormat();
    // A cart without audio records into new audio of the recording format.
    if (document->state() != AudioDocument::State::Ready && !editor->newAudio(format.SampleRate, format.Channels))
        return;
    if (!m_commands->startRecording(*m_input, format.SampleRate, format.Channels))
        return;
    // A new take on an untitled cart gets a first description so it is not saved blank.
    if (txtDescription[0]->text().isEmpty())
        txtDescription[0]->setText(QStringLiteral("New Audio"));
    editor->setRecording(true);
    actRecord->setProperty("picture", QStringLiteral("record"));
}

// The file is the linked file, else the record's FileName, else the store's path for this cart.
// The waveform starts covered, so commands wait until the user uncovers it. Regions are drawn only
// when the file opened.
bool frmVelvetEdit::openAudio()
{
    const QString file = m_session->store().audioFilePath(m_session->cartNumber());
    const QString linked = m_session->record().LinkedFile;
    const QString path = !linked.isEmpty() ? linked : (!m_session->record().FileName.isEmpty() ? m_session->record().FileName : file);
    if (!m_session->record().hasAudio() && !QFile::exists(path))
        return true;  // a cart without audio opens with an empty waveform
    setAudioCovered(true);
    const bool opened = editor->openFile(path);
    if (opened)
        refreshRegions();
    return opened;
}

// The take is stopped first; then playback stops, the file closes and the marker regions go.
void frmVelvetEdit::closeAudio()
{
    // A take still being recorded goes with the audio it was meant for.
    if (m_input && m_input->isRecording()) {
        m_input->stop();
        editor->setRecording(false);
        actRecord->setProperty("picture", QStringLiteral("recorddark"));
    }
    editor->stop();
    editor->closeFile();
    editor->clearRegions();
}

// Three outcomes: an empty string when there is no ready audio to write, nullopt when writing
// failed (reported, temp file removed), else the temp file's path. m_savedAudio is held during the
// write and cleared on failure.
std::optional<QString> frmVelvetEdit::saveAudio()
{
    AudioDocument* document = editor->document();
    if (!document || !document->isReady())
        return QString();
    brGeneral::WriteDebugLine(QStringLiteral("Saving Cart..."));
    // Saved aside: the cart store puts it in place together with the record.
    const QString temp = brGeneral::GetTempFile({}, QStringLiteral("wav"));
    QString error = QStringLiteral("no temporary file could be made");
    m_savedAudio = document->current();
    if (temp.isEmpty() || !writeAudioAside(m_savedAudio, document->sourceOutput(), temp, error)) {
        brGeneral::ErrorText(QStringLiteral("saving the audio of cart ") + m_session->cartNumberText(), error);
        if (!temp.isEmpty())
            QFile::remove(temp);
        m_savedAudio = {};
        return std::nullopt;
    }
    return temp;
}

// m_saving makes UpdateButtons and runAudioCommand refuse commands. The range 0..0 turns the bar
// into a busy indicator, and Cancel is hidden because the write cannot be stopped. The worker
// posts quit to the loop queued, so even a quit posted before exec starts is delivered once the
// loop runs. join follows the loop so the thread is done before the captured references go out of
// scope. The 0..100 range and Cancel are restored for the commands' own progress.
bool frmVelvetEdit::writeAudioAside(const AudioVersion& audio, const WavFileWriter::Output& output, const QString& path,
                                    QString& error)
{
    // Written on a worker while this window shows "Saving Cart..." and keeps drawing; it
    // takes no input meanwhile, so nothing can change what is being written.
    m_saving = true;
    UpdateButtons();
    m_editView->showProgress(QStringLiteral("Saving Cart..."));
    prgProgress->setRange(0, 0);
    cmdCancelProgress->hide();
    QEventLoop waiting;
    bool written = false;
    std::thread writer([&] {
        written = WavFileWriter::write(audio, path, output, error);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    writer.join();
    m_editView->hideProgress();
    prgProgress->setRange(0, 100);
    cmdCancelProgress->show();
    m_saving = false;
    UpdateButtons();
    return written;
}

bool frmVelvetEdit::stopAudioForClosing()
{
    // Playback may simply be stopped. Any other state that is not idle, recording or an unfinished
    // wave action, keeps the window open with a message.
    if (editor->state() == ctlEditor::StatePlaying || editor->state() == ctlEditor::StateLoopPlay)
        editor->stop();
    const int state = editor->state();
    if (state == ctlEditor::StateIdle)
        return true;
    prompter().message(state == ctlEditor::StateRecording
                           ? QStringLiteral("You cannot close this window while audio is being recorded!")
                           : QStringLiteral("You cannot close this window until the Wave display has finished its "
                                            "current action"),
                       PromptButtons::Ok, PromptIcon::Exclamation);
    return false;
}

bool frmVelvetEdit::isPlaying() const
{
    return editor->state() == ctlEditor::StatePlaying || editor->state() == ctlEditor::StateLoopPlay;
}

// samplesToMs gives milliseconds, so the value is divided by 1000 to get seconds.
double frmVelvetEdit::selectionStartSeconds() const { return editor->samplesToMs(editor->selectionStart()) / 1000.0; }

double frmVelvetEdit::selectionEndSeconds() const { return editor->samplesToMs(editor->selectionEnd()) / 1000.0; }

double frmVelvetEdit::positionSeconds() const { return editor->samplesToMs(editor->position()) / 1000.0; }

// The selection is emptied first; playback then starts at the rounded frame.
void frmVelvetEdit::playFrom(double seconds)
{
    editor->setSelection(0, 0);
    editor->setPosition(framesOf(*editor, seconds));
    editor->play();
}

// Both ends are rounded to frames. The range stays selected after playing.
void frmVelvetEdit::playRange(double fromSeconds, double toSeconds)
{
    editor->setSelection(framesOf(*editor, fromSeconds), framesOf(*editor, toSeconds));
    editor->playSelection();
}

bool frmVelvetEdit::audioEventFilter(QObject* watched, QEvent* event)
{
    // The cover follows the editor's size. Returning false lets the editor still handle its own
    // resize.
    if (watched == editor && event->type() == QEvent::Resize) {
        pnlAudioEditorCover->setGeometry(editor->rect());
        return false;
    }
    // A click on the cover or its label uncovers the waveform and is consumed there.
    if ((watched == pnlAudioEditorCover || watched == lblUncoverAudio) && event->type() == QEvent::MouseButtonRelease) {
        setAudioCovered(false);  // the audio is open for editing
        return true;
    }
    return false;
}
