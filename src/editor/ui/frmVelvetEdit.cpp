/*
 * A window that edits one cart: its text fields, markers and pictures, with its audio in a
 * ctlEditor waveform. A CartEditorSession holds the cart record, the text and audio edited flags
 * and a loading flag. Opening runs ClearDetails (which may ask to save), then the session open,
 * then fields, markers and pictures, and finally the audio; if the audio fails, the window is
 * emptied. The Save action's enabled state follows the session's edited flags. Closing asks
 * mayClose unless the host is unloading, and the host is told when the window opens and closes.
 */
#include "editor/ui/frmVelvetEdit.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "components/CartRecord.h"
#include "components/HavrelComponents.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/RereduridInterface.h"
#include "components/hardware/HardwareLineStore.h"
#include "components/ui/WorkspaceHost.h"
#include "editor/AudioEditCommands.h"
#include "components/audio/AudioInput.h"
#include "editor/CartClipExchange.h"
#include "editor/CartEditorSession.h"
#include "editor/ui/ctlEditor.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAction>
#include <QTabWidget>

using brGeneral::WriteDebugLine;

frmVelvetEdit::frmVelvetEdit(WorkspaceHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmVelvetEdit"));
    // The widget deletes itself once a close is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    HavrelComponents& c = host.components();
    // The session must exist before the layout and handlers are built, because the handlers and
    // resetControls use it.
    m_session = std::make_unique<CartEditorSession>(*c.reredurid, *c.playoutAudio, *c.playoutGeneral);
    // The Hardware tab offers the station's lines; none when they cannot be read.
    if (const auto lines = HardwareLineStore(c.playoutGeneral->playout()).load())
        m_hardwareLines = HardwareLineTable::fromStation(*lines);
    buildLayout();
    connectFieldHandlers();
    connectTiming();
    connectAudio();
    connectAudioCommands();
    resize(900, 640);
    // LoadSettings only writes log lines.
    LoadSettings();
    resetControls();
    setWindowTitle(QStringLiteral("Velvet Edit"));
    WriteDebugLine(QStringLiteral("Informing Application of Window Creation"));
    // The host learns of the window only once it is fully built.
    m_host.AudioEditorOpened(this, QStringLiteral("Velvet Edit"));
}

frmVelvetEdit::~frmVelvetEdit() = default;

void frmVelvetEdit::LoadSettings()
{
    WriteDebugLine(QStringLiteral("Load Settings"), brGeneral::dbmNormal, brGeneral::brIndent);
    WriteDebugLine(QStringLiteral("Setting Temporary Directory to ") + QDir::tempPath());
    WriteDebugLine(QStringLiteral("Setting Transform Parameters"));
    WriteDebugLine(QStringLiteral("Load Settings (End)"), brGeneral::dbmNormal, brGeneral::brOutdent);
}

int frmVelvetEdit::cartNumber() const { return m_session->cartNumber(); }

bool frmVelvetEdit::isDirty() const { return m_session->isDirty(); }

bool frmVelvetEdit::isLoading() const { return m_session->loading; }

bool frmVelvetEdit::holdsWork() const
{
    const int state = editor->state();
    // Plain playback can just be stopped, so it does not count as work. Recording, a busy editor,
    // unsaved edits or a cart still opening all do.
    const bool stoppable = state == ctlEditor::StateIdle || state == ctlEditor::StatePlaying ||
                           state == ctlEditor::StateLoopPlay;
    return isDirty() || isLoading() || !stoppable;
}

void frmVelvetEdit::SetTextEdited()
{
    m_session->textEdited = true;
    // Any text edit enables Save; SetAudioEdited does the same for audio.
    actSave->setEnabled(true);
}

void frmVelvetEdit::SetAudioEdited()
{
    m_session->audioEdited = true;
    actSave->setEnabled(true);
}

void frmVelvetEdit::clearAudioEdited()
{
    m_session->audioEdited = false;
    // Save stays enabled while text edits remain.
    actSave->setEnabled(m_session->isDirty());
}

void frmVelvetEdit::ClearEdits()
{
    m_session->textEdited = false;
    m_session->audioEdited = false;
    actSave->setEnabled(false);
}

void frmVelvetEdit::setDisplayDescriptions(bool shown)
{
    m_displayDescriptions = shown;
    // The window has three description fields, each with its label.
    for (int i = 0; i < 3; ++i) {
        txtDescription[i]->setVisible(shown);
        lblDescription[i]->setVisible(shown);
    }
    actDescriptions->setChecked(shown);
}

void frmVelvetEdit::setStandaloneMode(bool standalone)
{
    m_standaloneMode = standalone;
    // The last-plays panel is disabled in standalone mode.
    listLastPlays->parentWidget()->setEnabled(!standalone);
}

bool frmVelvetEdit::ClearDetails()
{
    // A refused save prompt cancels the clear, and nothing is touched.
    if (!m_session->askToSave(saveSteps()))
        return false;
    clearWindow();
    return true;
}

void frmVelvetEdit::clearWindow()
{
    // Empties the window without asking. DeleteCart and ClearDetails call it after their own
    // checks.
    m_session->clear();
    closeAudio();
    resetControls();
    lblCartNumber->clear();
    ClearEdits();
}

bool frmVelvetEdit::NewAudio()
{
    if (!ClearDetails())
        return false;
    updateCaption();
    const StationAudioFormat format = m_host.components().playoutGeneral->recordingFormat();
    setAudioCovered(false);
    // The new audio uses the station's recording format.
    return editor->newAudio(format.SampleRate, format.Channels);
}

bool frmVelvetEdit::DeleteCart()
{
    // A failed delete leaves the window as it was.
    if (!m_session->deleteCart())
        return false;
    clearWindow();
    updateCaption();
    return true;
}

frmVelvetEdit::OpenResult frmVelvetEdit::OpenHDItem(int cart)
{
    WriteDebugLine(QStringLiteral("Opening Cart ") + QString::number(cart), brGeneral::dbmNormal, brGeneral::brIndent);
    if (!ClearDetails()) {
        WriteDebugLine(QStringLiteral("Cancelled"), brGeneral::dbmNormal, brGeneral::brOutdent);
        return OpenResult::Cancelled;
    }
    // The loading flag makes mayClose refuse and holdsWork answer true; every exit below resets
    // it.
    m_session->loading = true;
    if (m_session->open(cart) != 0) {
        m_session->loading = false;
        WriteDebugLine(QStringLiteral("Failed"), brGeneral::dbmNormal, brGeneral::brOutdent);
        return OpenResult::NotRead;
    }
    lblCartNumber->setText(QStringLiteral(" Cart No: ") + QString::number(cart));
    updateCaption();
    const CartRecord& record = m_session->record();
    // The linked-file notice shows only for a linked cart.
    lblLinkedFileDesc->setVisible(!record.LinkedFile.isEmpty());
    lblLinkedFileDesc->setText(QStringLiteral("This is \"Linked\" to ") + record.LinkedFile);
    openMarkers();
    showFirstPicture();
    // The fields are filled only when editing information is allowed.
    if (m_allowEditInformation)
        fillFromRecord();
    if (!openAudio()) {
        m_session->loading = false;
        prompter().message(QStringLiteral("The audio file could not be opened because it is corrupt or in an "
                                          "unsupported format"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        // The window stays, empty: nothing of the cart is left to be saved by mistake.
        ClearEdits();
        // The edit flags are cleared before ClearDetails empties the window.
        ClearDetails();
        updateCaption();
        WriteDebugLine(QStringLiteral("Audio not opened"), brGeneral::dbmNormal, brGeneral::brOutdent);
        return OpenResult::AudioNotOpened;
    }
    m_session->loading = false;
    ClearEdits();
    if (txtDescription[0]->isVisible())
        txtDescription[0]->setFocus();
    WriteDebugLine(QStringLiteral("Opened"), brGeneral::dbmNormal, brGeneral::brOutdent);
    return OpenResult::Opened;
}

bool frmVelvetEdit::Save()
{
    // m_savedAudio is cleared before and after the session's save, so only a version set during
    // this save is marked as saved.
    m_savedAudio = {};
    if (!m_session->save(saveSteps())) {
        m_savedAudio = {};
        return false;
    }
    // The stored audio is what edits now count from (undo past it is an edit again).
    if (!m_savedAudio.isNull())
        editor->document()->markSaved(m_savedAudio);
    m_savedAudio = {};
    ClearEdits();
    refreshRegions();
    updateCaption();
    return true;
}

bool frmVelvetEdit::closeWindow()
{
    // Inside an MDI sub-window the frame is closed; otherwise the widget itself is. The result is
    // false when the close was refused.
    QWidget* frame = parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
    return frame->close();
}

void frmVelvetEdit::updateCaption()
{
    // A window with no cart number shows the plain title.
    const QString caption =
        m_session->cartNumberText().isEmpty() ? QStringLiteral("Velvet Edit") : m_session->caption();
    setWindowTitle(caption);
    m_host.UpdateAudioEditorCaption(this, caption);
}

bool frmVelvetEdit::mayClose()
{
    if (m_session->loading) {
        prompter().message(QStringLiteral("You cannot close this window until it has finished loading the Audio "
                                          "Information!"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    // Playback is stopped before the save prompt; either step can refuse the close.
    return stopAudioForClosing() && m_session->askToSave(saveSteps());
}

void frmVelvetEdit::closeEvent(QCloseEvent* event)
{
    if (m_host.isUnloading()) {
        // The main window is going away and takes this window with it: the changes are
        // still offered for saving, but nothing can keep the window.
        editor->stop();
        m_session->askToSave(saveSteps());
    } else if (!mayClose()) {
        // The main window learns of the refusal from the close event (a quit stops here).
        event->ignore();
        return;
    }
    // Both paths release the audio and tell the host before the close is accepted.
    closeAudio();
    m_host.AudioEditorClosed(this);
    event->accept();
}
