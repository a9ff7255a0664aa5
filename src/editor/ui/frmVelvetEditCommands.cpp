// The cart editor's audio commands in the window: the toolbar keys with their menus, the
// progress panel, the selection's length and the keys, all over AudioEditCommands.
#include "editor/ui/frmVelvetEdit.h"

#include "editor/AudioDocument.h"
#include "editor/AudioEditCommands.h"
#include "editor/CartClipExchange.h"
#include "editor/MarkerText.h"
#include "editor/MarkersAfterEdit.h"
#include "editor/ui/ctlEditor.h"
#include "components/ui/dlgPickCart.h"
#include "editor/ui/frmVelvetEditTransform.h"
#include "components/EditorSlots.h"
#include "components/HavrelComponents.h"
#include "components/ui/WorkspaceHost.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The transform dialog, made afresh for each question.
class WindowTransformDialog final : public AudioTransformDialog {
public:
    // Each call builds a fresh transform dialog on the stack with this parent. The user's values
    // come back through the reference parameters, and the dialog's return value is passed on
    // unchanged.
    explicit WindowTransformDialog(QWidget* parent) : m_parent(parent) {}
    bool Normalise(NormaliseChoice& choice) override { return frmVelvetEditTransform(m_parent).Normalise(choice); }
    bool Amplify(int& level) override { return frmVelvetEditTransform(m_parent).Amplify(level); }
    bool MixPaste(int& original, int& added) override { return frmVelvetEditTransform(m_parent).MixPaste(original, added); }
    bool DeleteSilence(int& threshold, int& attack, int& release) override
    {
        return frmVelvetEditTransform(m_parent).DeleteSilence(threshold, attack, release);
    }
    bool Stretch(double& length, bool& pitch, double current) override
    {
        // The current length is passed both as seconds and as marker text.
        return frmVelvetEditTransform(m_parent).Stretch(length, pitch, current, MarkerText::fromSeconds(current));
    }

private:
    QWidget* m_parent;
};

// The window as the commands see it.
class WindowEditView final : public AudioEditView {
public:
    // The adapter AudioEditCommands sees: selection and cursor in frames from the editor, progress
    // on the window's panel, and clipboard access. Length changes and cart picking go to functions
    // the window supplies.
    WindowEditView(frmVelvetEdit& window, std::function<void(double, double, const ChangedSpans&)> lengthChanged,
                   std::function<std::optional<int>(const QString&)> picker)
        : m_window(window), m_lengthChanged(std::move(lengthChanged)), m_picker(std::move(picker))
    {
    }
    qint64 selectionStart() const override { return m_window.editor->selectionStart(); }
    qint64 selectionEnd() const override { return m_window.editor->selectionEnd(); }
    qint64 cursor() const override { return m_window.editor->position(); }
    // The bar restarts at 0, and the buttons are updated so commands turn off while the panel
    // shows.
    void showProgress(const QString& text) override
    {
        m_window.lblProgress->setText(text);
        m_window.prgProgress->setValue(0);
        m_window.pnlProgress->show();
        m_window.UpdateButtons();
    }
    void hideProgress() override { m_window.pnlProgress->hide(); }
    void setAudioEdited() override { m_window.SetAudioEdited(); }
    void setAudioUnedited() override { m_window.clearAudioEdited(); }
    void audioLengthChanged(double oldSeconds, double newSeconds, const ChangedSpans& moved) override
    {
        m_lengthChanged(oldSeconds, newSeconds, moved);
    }
    void updateButtons() override { m_window.UpdateButtons(); }
    std::optional<int> pickCart(const QString& question) override { return m_picker(question); }
    const QMimeData* clipboard() const override { return QGuiApplication::clipboard()->mimeData(); }
    void setClipboard(std::unique_ptr<QMimeData> contents) override
    {
        // The clipboard takes ownership of the data, hence release.
        QGuiApplication::clipboard()->setMimeData(contents.release());
    }

private:
    frmVelvetEdit& m_window;
    std::function<void(double, double, const ChangedSpans&)> m_lengthChanged;
    std::function<std::optional<int>(const QString&)> m_picker;
};

// The key is used at once as the action's object name, its "picture" and the command passed to
// runAudioCommand.
struct CommandKey {
    const char* key;
    const char* tip;
    const char* theme;
};

}  // namespace

// In a menu the entry's text is its tip, while on the toolbar it is the key. The object name is
// the key, so audioAction finds it.
void frmVelvetEdit::addAudioCommand(QMenu* menu, const QString& key, const QString& tip, const QString& theme)
{
    QAction* action = menu ? menu->addAction(QIcon::fromTheme(theme), tip) : toolAudioEditor->addAction(QIcon::fromTheme(theme), key);
    action->setObjectName(key);
    action->setToolTip(tip);
    action->setProperty("picture", key);
    connect(action, &QAction::triggered, this, [this, key] { runAudioCommand(key); });
}

// m_transform and m_editView are made before m_commands because AudioEditCommands is built on
// references to them and to the editor's document. UpdateButtons does nothing until m_commands
// exists.
void frmVelvetEdit::connectAudioCommands()
{
    m_transform = std::make_unique<WindowTransformDialog>(this);
    m_editView = std::make_unique<WindowEditView>(
        *this, [this](double a, double b, const ChangedSpans& moved) { keepMarkersWithin(a, b, moved); },
        [this](const QString& question) {
            return dlgPickCart::pick(QStringLiteral("Velvet Edit - Choose a Cart"), question,
                                     m_host.components().playoutGeneral.get(), m_host.stationDatabaseName(), this);
        });
    m_commands = std::make_unique<AudioEditCommands>(*editor->document(), *m_editView, *m_transform);
    // A cart an editor holds (this one too) would be overwritten by that editor's save.
    m_cartExchange = std::make_unique<CartClipExchange>(*m_session, [this](int cart) { return m_host.editorSlots().find(cart) != 0; });
    m_commands->setCartExchange(m_cartExchange.get());

    toolAudioEditor->addSeparator();
    const CommandKey plain[] = {
        {"undo", "Un-do the last action", "edit-undo"},
        {"redo", "Re-do the last action", "edit-redo"},
        {"cut", "Cut selection to VelvetEdit Clip area", "edit-cut"},
    };
    for (const CommandKey& k : plain)
        addAudioCommand(nullptr, k.key, k.tip, k.theme);
    // "copy" and "paste" are buttons with a menu of their kind.
    const auto withMenu = [this](const CommandKey& button, std::initializer_list<CommandKey> entries) {
        addAudioCommand(nullptr, button.key, button.tip, button.theme);
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(button.key) + "menu");
        for (const CommandKey& k : entries)
            addAudioCommand(menu, k.key, k.tip, k.theme);
        audioAction(button.key)->setMenu(menu);
        if (auto* b = qobject_cast<QToolButton*>(toolAudioEditor->widgetForAction(audioAction(button.key))))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    };
    withMenu({"copy", "Copy Selection to VelvetEdit Clip area", "edit-copy"},
             {{"copytoclipboard", "Copy to Windows Clipboard", "edit-copy"},
              {"copytocart", "Export selection to another Cart", "document-export"}});
    withMenu({"paste", "Paste from VelvetEdit Clip area", "edit-paste"},
             {{"pastemix", "Mix Paste From the Clip Area", "edit-paste"},
              {"pastecart", "Insert another entire cart", "insert-object"},
              {"mixpastecart", "Mix another entire cart", "insert-object"},
              {"pastefromclipboard", "Paste from the Windows Clipboard", "edit-paste"},
              {"insertfile", "Insert Another File", "document-open"},
              {"mixinsertfile", "Mix Insert From File", "document-open"}});
    const CommandKey rest[] = {
        {"exportsectiontohditem", "Export the Section to another Cart", "document-export"},
        {"delete", "Delete the highlighted section", "edit-delete"},
        {"erase", "Erases the selection leaving silence", "edit-clear"},
        {"silence", "Insert silent audio (replaces any selected audio)", "list-add"},
        {"deletesilence", "Remove silences from the selection", "list-remove"},
        {"reverse", "Reverses the Section", "object-flip-horizontal"},
        {"timestretch", "Time Stretch the audio", "chronometer"},
        {"amplify", "Change the volume of the section", "audio-volume-high"},
        {"normalise", "Normalise the Selection to a set volume", "audio-volume-medium"},
        {"fadein", "Fade in the selection", "go-up"},
        {"fadeout", "Fade out the selection", "go-down"},
    };
    for (const CommandKey& k : rest)
        addAudioCommand(nullptr, k.key, k.tip, k.theme);
    // The channel mode: one button showing the chosen mode's picture, the modes in its menu.
    auto* channels = toolAudioEditor->addAction(QIcon::fromTheme("audio-card"), "stereo");
    channels->setObjectName("channelmode");
    channels->setProperty("picture", "stereo");
    channels->setToolTip("Edit both channels");
    auto* channelMenu = new QMenu(this);
    const CommandKey modes[] = {{"stereo", "Edit both channels", "audio-card"},
                                {"leftchannel", "Only edit the left channel", "go-previous"},
                                {"rightchannel", "Only edit the right channel", "go-next"}};
    for (const CommandKey& k : modes)
        addAudioCommand(channelMenu, k.key, k.tip, k.theme);
    channels->setMenu(channelMenu);
    connect(channels, &QAction::triggered, this, [channels] { channels->menu()->popup(QCursor::pos()); });

    // The progress panel over the waveform.
    pnlProgress = new QWidget(editor);
    pnlProgress->setObjectName("pnlProgress");
    pnlProgress->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(pnlProgress);
    lblProgress = new QLabel(pnlProgress);
    lblProgress->setObjectName("lblProgress");
    prgProgress = new QProgressBar(pnlProgress);
    prgProgress->setObjectName("prgProgress");
    prgProgress->setRange(0, 100);
    cmdCancelProgress = new QPushButton(QStringLiteral("Cancel"), pnlProgress);
    cmdCancelProgress->setObjectName("cmdCancelProgress");
    row->addWidget(lblProgress);
    row->addWidget(prgProgress, 1);
    row->addWidget(cmdCancelProgress);
    pnlProgress->setGeometry(0, 0, 420, 44);
    pnlProgress->hide();
    connect(cmdCancelProgress, &QPushButton::clicked, this, [this] { m_commands->cancel(); });
    // The bar polls the document's percentage every 100 ms for the window's whole life.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { prgProgress->setValue(editor->document()->processPercent()); });
    m_progressTimer->start();

    lblSelectionLength = new QLabel(QStringLiteral("00:00:00.00"), this);
    lblSelectionLength->setObjectName("lblSelectionLength");
    toolAudioEditor->addWidget(lblSelectionLength);
    // Length and buttons both depend on the selection: for example, cut needs one that is not
    // empty.
    connect(editor, &ctlEditor::selectionChanged, this, [this] {
        showSelectionLength();
        UpdateButtons();
    });
    connect(editor, &ctlEditor::stateChanged, this, &frmVelvetEdit::UpdateButtons);
    connect(editor, &ctlEditor::audioLoaded, this, &frmVelvetEdit::UpdateButtons);

    // Keys while the waveform has the focus (never in a text or marker box).
    const std::pair<QKeySequence, QString> keys[] = {{QKeySequence::Copy, "copy"},
                                                     {QKeySequence::Cut, "cut"},
                                                     {QKeySequence::Paste, "paste"},
                                                     {QKeySequence(Qt::Key_Delete), "delete"}};
    const auto onKey = [this](const QKeySequence& sequence, const std::function<void()>& action) {
        auto* shortcut = new QShortcut(sequence, editor);
        // WidgetShortcut fires only while the waveform has focus, so these keys never act in a
        // text or marker box.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // The keys go through runAudioCommand, so the cover and saving checks apply to them too.
    for (const auto& [sequence, key] : keys)
        onKey(sequence, [this, key = key] { runAudioCommand(key); });
    // A second back or on; the selection's ends set where the audio plays (or the cursor is).
    onKey(QKeySequence(Qt::Key_Comma), [this] { editor->stepSeconds(-1); });
    onKey(QKeySequence(Qt::Key_Period), [this] { editor->stepSeconds(1); });
    onKey(QKeySequence(Qt::Key_Insert), [this] { editor->setSelectionStartHere(); });
    for (const auto enter : {Qt::Key_Return, Qt::Key_Enter})
        onKey(QKeySequence(enter), [this] { editor->setSelectionEndHere(); });
    // UpdateButtons is called last, once m_commands and every action exist, to set the first
    // enabled states.
    connectCartCommands();
    UpdateButtons();
}

void frmVelvetEdit::runAudioCommand(const QString& key)
{
    // The commands edit the uncovered waveform only: while it is covered they wait.
    if (!pnlAudioEditorCover->isHidden() || m_saving)
        return;
    m_commands->run(key);
}

// The cover is part of the idle test in UpdateButtons, so the buttons follow it.
void frmVelvetEdit::setAudioCovered(bool covered)
{
    pnlAudioEditorCover->setVisible(covered);
    UpdateButtons();
}

QAction* frmVelvetEdit::audioAction(const QString& key) const
{
    // The search is recursive, so it finds actions owned by the toolbar and by the menus. A key
    // with no action gives null.
    return findChild<QAction*>(key);
}

void frmVelvetEdit::UpdateButtons()
{
    // Signals can arrive before connectAudioCommands has made the commands.
    if (!m_commands)
        return;
    AudioDocument* document = editor->document();
    // Editing needs everything at rest: no playback or recording, audio ready and not busy, the
    // waveform uncovered, and no save running. While playing, every edit is off.
    const bool idle = editor->state() == ctlEditor::StateIdle && document->isReady() && !document->isBusy() &&
                      pnlAudioEditorCover->isHidden() && !m_saving;
    // Recording waits for the cart's audio: a take goes into it, never in place of it.
    actRecord->setEnabled(!m_saving && (m_commands->isRecording() ||
                                        (!document->isBusy() && document->state() != AudioDocument::State::Loading)));
    // The selection counts only when its ends differ.
    const bool selected = editor->selectionEnd() != editor->selectionStart();
    const auto enable = [this](const QString& key, bool on) {
        if (QAction* a = audioAction(key))
            a->setEnabled(on);
    };
    enable("undo", idle && document->canUndo());
    enable("redo", idle && document->canRedo());
    for (const char* key : {"cut", "copy", "copytoclipboard", "copytocart", "exportsectiontohditem"})
        enable(key, idle && selected);
    for (const char* key : {"paste", "pastemix"})
        enable(key, idle && m_commands->hasClip());
    for (const char* key : {"delete", "erase", "silence", "deletesilence", "reverse", "timestretch", "amplify", "normalise",
                            "fadein", "fadeout", "pastecart", "mixpastecart", "insertfile", "mixinsertfile", "pastefromclipboard"})
        enable(key, idle);
    const auto mode = m_commands->channelMode();
    if (QAction* channels = findChild<QAction*>("channelmode")) {
        const QString picture = mode == AudioEditCommands::ChannelMode::Left    ? "leftchannel"
                                : mode == AudioEditCommands::ChannelMode::Right ? "rightchannel"
                                                                                : "stereo";
        channels->setProperty("picture", picture);
        channels->setText(picture);
    }
}

// abs makes a selection made backwards read the same. For example, 44100 frames at 44100 Hz is
// 1000 ms, shown as 1 second.
void frmVelvetEdit::showSelectionLength()
{
    const qint64 frames = std::abs(editor->selectionEnd() - editor->selectionStart());
    lblSelectionLength->setText(MarkerText::fromSeconds(double(editor->samplesToMs(frames)) / 1000.0));
}

// The record's markers are moved first; followRecord then reports the markers that changed, and
// their boxes are rewritten without re-running the marker rules. The length and regions are
// redrawn after that.
void frmVelvetEdit::keepMarkersWithin(double oldSeconds, double newSeconds, const ChangedSpans& moved)
{
    MarkersAfterEdit::followEdit(m_session->record(), moved, editor->sampleRate(), oldSeconds, newSeconds);
    rewriteMarkerBoxes(m_markers->followRecord());
    lblLength->setText(m_markers->lengthText());
    refreshRegions();
}

void frmVelvetEdit::connectCartCommands()
{
    actNew = new QAction(QIcon::fromTheme(QStringLiteral("document-new")), QStringLiteral("New"), this);
    actNew->setObjectName(QStringLiteral("new"));
    actNew->setToolTip(QStringLiteral("New Audio"));
    actDelete = new QAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Delete"), this);
    // The name "deletecart" keeps audioAction("delete") finding the audio Delete command, not this
    // one.
    actDelete->setObjectName(QStringLiteral("deletecart"));
    actDelete->setProperty("key", QStringLiteral("delete"));
    actDelete->setToolTip(QStringLiteral("Delete this entire cart permanently."));
    // Inserted before Save, so New and Delete sit ahead of it on the main toolbar.
    toolMain->insertAction(actSave, actNew);
    toolMain->insertAction(actSave, actDelete);
    connect(actNew, &QAction::triggered, this, [this] { NewAudio(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteCart(); });
}
