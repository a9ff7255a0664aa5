#pragma once

#include "editor/CartEditorSession.h"
#include "editor/AudioBlocks.h"
#include "editor/ChangedSpans.h"
#include "editor/WavFileWriter.h"
#include "editor/HardwareCues.h"
#include "components/MarkerDisplay.h"
#include "editor/TimingMarkers.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QAction;
class QMenu;
class ctlEditor;
class AudioEditCommands;
class AudioEditView;
class AudioTransformDialog;
class AudioInput;
class CartClipExchange;
class QProgressBar;
class QTimer;
class WorkspaceHost;

// The cart editor: one cart's details, timing markers and audio, edited in place and
// written back to the Reredurid on save.
class frmVelvetEdit : public QWidget {
    Q_OBJECT
public:
    explicit frmVelvetEdit(WorkspaceHost& host, QWidget* parent = nullptr);
    ~frmVelvetEdit() override;

    void LoadSettings();
    // Asks to save when changed, then empties every field. False when the user cancels.
    bool ClearDetails();
    // "new": ClearDetails, then empty audio in the station's recording format.
    bool NewAudio();
    // "delete": the cart deleted from the Reredurid after the question, the window cleared
    // (no save question: saving would put the cart back).
    bool DeleteCart();
    // What opening a cart came to.
    enum class OpenResult {
        Opened,
        Cancelled,       // the save question of the cart shown before was cancelled
        NotRead,         // the cart could not be read (the user was told)
        AudioNotOpened,  // the cart's audio would not open: the window was cleared and stays
    };
    // Opens a cart (the opener has already taken the slot).
    OpenResult OpenHDItem(int cartNumber);
    // Saves the cart; false when refused or failed (the user was told why).
    bool Save();

    void SetTextEdited();
    void SetAudioEdited();
    // The audio is back as opened or last saved (undo): only the details may still be edited.
    void clearAudioEdited();
    void ClearEdits();
    bool isDirty() const;
    bool isLoading() const;
    // Unsaved changes, or audio still loading or being recorded: closing would have to ask.
    bool holdsWork() const;

    bool DisplayDescriptions() const { return m_displayDescriptions; }
    void setDisplayDescriptions(bool shown);
    bool AllowEditInformation() const { return m_allowEditInformation; }
    void setAllowEditInformation(bool allow) { m_allowEditInformation = allow; }
    bool StandaloneMode() const { return m_standaloneMode; }
    void setStandaloneMode(bool standalone);

    CartEditorSession& session() const { return *m_session; }
    // Closes the editor's window (its frame in the workspace).
    bool closeWindow();
    int cartNumber() const;

    // Controls, by the names the station's documentation uses.
    QToolBar* toolMain = nullptr;
    QAction* actNew = nullptr;
    QAction* actDelete = nullptr;
    QAction* actSave = nullptr;
    QAction* actDescriptions = nullptr;
    QLabel* lblCartNumber = nullptr;
    QLabel* lblLinkedFileDesc = nullptr;
    QTabWidget* tbsCartDetails = nullptr;
    std::array<QLineEdit*, 3> txtDescription{};
    std::array<QLabel*, 3> lblDescription{};
    QCheckBox* chkCustomColours = nullptr;
    QPushButton* cmdChangeBackgroundColour = nullptr;
    QPushButton* cmdChangeForegroundColour = nullptr;
    QRadioButton* optAudioEnds = nullptr;
    QRadioButton* optAudioFades = nullptr;
    QRadioButton* optAudioSlowFade = nullptr;
    QRadioButton* optAudioSustain = nullptr;
    QRadioButton* optAudioEndNotSpecified = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    QPlainTextEdit* txtDAB = nullptr;
    QWidget* pnlImage = nullptr;
    QLabel* imgPicture = nullptr;
    QLabel* lblPictureReferenceDesc = nullptr;
    QLineEdit* txtProductTitle = nullptr;
    QLineEdit* txtMusicTitle = nullptr;
    QLineEdit* txtRecordLabel = nullptr;
    QLineEdit* txtRecordNumber = nullptr;
    QLineEdit* txtComposer = nullptr;
    QLineEdit* txtPerformer = nullptr;
    QLineEdit* txtPublisher = nullptr;
    QComboBox* listCopyrightCode = nullptr;
    QLineEdit* txtRightsManagementRef = nullptr;
    QLineEdit* txtTotalDuration = nullptr;
    QLineEdit* txtMusicDuration = nullptr;
    QPushButton* cmdCopyMusicTitle = nullptr;
    QPushButton* cmdCopyProductTitle = nullptr;
    QPushButton* cmdCopyPerformer = nullptr;
    QPushButton* cmdCopyTotalDuration = nullptr;
    QPlainTextEdit* txtWebNotes = nullptr;
    QLineEdit* txtArtistWebLink = nullptr;
    QLineEdit* txtOnlineStoreRef = nullptr;
    QListWidget* listLastPlays = nullptr;
    QPushButton* cmdEraseLastPlays = nullptr;

    QTabWidget* tbsTiming = nullptr;
    QLabel* lblLength = nullptr;
    QLineEdit* mtxtIntroStart = nullptr;
    QLineEdit* mtxtIntroEnd = nullptr;
    QLineEdit* mtxtExtro = nullptr;
    QLineEdit* mtxtHookStart = nullptr;
    QLineEdit* mtxtHookEnd = nullptr;
    QLineEdit* mtxtLoopStart = nullptr;
    QLineEdit* mtxtLoopEnd = nullptr;
    QPushButton* cmdSetIntroStart = nullptr;
    QPushButton* cmdSetIntroEnd = nullptr;
    QPushButton* cmdSetExtro = nullptr;
    QPushButton* cmdSetHookStart = nullptr;
    QPushButton* cmdSetHookEnd = nullptr;
    QPushButton* cmdSetLoopStart = nullptr;
    QPushButton* cmdSetLoopEnd = nullptr;
    QPushButton* cmdPlayHook = nullptr;
    QPushButton* cmdPlayLoop = nullptr;
    QCheckBox* chkLoop = nullptr;
    QCheckBox* chkMaxLoop = nullptr;
    QLineEdit* txtMaxLoop = nullptr;
    QLabel* lblLoopCount = nullptr;
    QCheckBox* chkLoopJump = nullptr;
    std::array<QComboBox*, 5> comboHWLine{};  // intro start, intro end, extro, hook start, hook end
    std::array<QComboBox*, 5> comboHWType{};

    QToolBar* toolAudioEditor = nullptr;
    QAction* actPlay = nullptr;
    QAction* actPause = nullptr;
    QAction* actRecord = nullptr;
    // What recording records from (the sound card's input, or the null input).
    AudioInput& audioInput() const { return *m_input; }
    QWidget* pnlAudioEditorCover = nullptr;
    // The progress panel of an audio command, with its Cancel button.
    QWidget* pnlProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* prgProgress = nullptr;
    QPushButton* cmdCancelProgress = nullptr;
    QLabel* lblSelectionLength = nullptr;
    // The audio command of a toolbar key ("cut", "amplify", ...); null for an unknown key.
    QAction* audioAction(const QString& key) const;
    AudioEditCommands& audioCommands() const { return *m_commands; }
    // Enables the audio commands that can run now.
    void UpdateButtons();
    QLabel* lblUncoverAudio = nullptr;
    ctlEditor* editor = nullptr;
    QLabel* lblAudioPart = nullptr;
    QLabel* lblPosition = nullptr;
    QRadioButton* optPlayModeNormal = nullptr;
    QRadioButton* optPlayModeLoop = nullptr;
    QRadioButton* optPlayModeIgnoreEnd = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window (frmVelvetEditLayout.cpp).
    void buildLayout();
    QWidget* buildGeneralTab();
    QWidget* buildNotesTab();
    QWidget* buildCopyrightTab();
    QWidget* buildOtherTab();
    QWidget* buildTimesTab();
    QWidget* buildLoopingTab();
    QWidget* buildHardwareTab();
    QWidget* buildAudioPanel();
    // Filling and reading the controls (frmVelvetEditFields.cpp).
    void connectFieldHandlers();
    void fillFromRecord();
    void fillLastPlays();
    // The cart's first picture, or "No Pictures".
    void showFirstPicture();
    void resetControls();
    void updateCaption();
    // What saving needs from the window.
    CartEditorSession::SaveSteps saveSteps();
    // Timing markers (frmVelvetEditTiming.cpp).
    void connectTiming();
    void openMarkers();
    void fillMarkers();
    void resetMarkers();
    void refreshRegions();
    // Normalises the markers and packs the hardware cues into the record being saved.
    void finishMarkers(CartRecord& record) const;
    // The audio (frmVelvetEditAudio.cpp).
    void connectAudio();
    bool openAudio();
    void closeAudio();
    std::optional<QString> saveAudio();
    // Writes the audio to 'path' off this window's thread, showing the progress; false with
    // 'error'.
    bool writeAudioAside(const AudioVersion& audio, const WavFileWriter::Output& output, const QString& path,
                         QString& error);
    bool audioEventFilter(QObject* watched, QEvent* event);
    // The pause button's picture: "pauseblue" while paused, "pause" otherwise.
    void showPausePicture();
    // Stops playing before closing; false (the user told why) when the audio is busy,
    // still loading included.
    bool stopAudioForClosing();
    // The closing checks: still loading, busy audio, the save question. False (the user
    // told why, or he cancelled) when the window must stay.
    bool mayClose();

    // A marker box, by marker.
    QLineEdit* markerBox(Marker marker) const;
    QPushButton* markButton(Marker marker) const;
    // Writes texts the markers model changed, without re-running its rules.
    void rewriteMarkerBoxes(const QList<Marker>& markers);
    void markerTyped(Marker marker);
    void markPressed(Marker marker);
    void updateMarkButtons();
    void updateLoopControls();
    void fillHardwareCombos();
    void showPosition(double seconds);
    bool isPlaying() const;
    double selectionStartSeconds() const;
    double selectionEndSeconds() const;
    double positionSeconds() const;
    void playFrom(double seconds);
    void playRange(double fromSeconds, double toSeconds);
    void playPressed();
    // cmdRecord: starts a take, or ends the one being recorded.
    void recordPressed();
    // The audio commands (frmVelvetEditCommands.cpp).
    void connectAudioCommands();
    void connectCartCommands();
    // Empties every field and the audio, nothing asked.
    void clearWindow();
    void addAudioCommand(QMenu* menu, const QString& key, const QString& tip, const QString& theme);
    // The markers moved with an edit ('moved', frames) and kept within the new length.
    void keepMarkersWithin(double oldSeconds, double newSeconds, const ChangedSpans& moved);
    // A toolbar or key command, run only on the uncovered waveform and not while saving.
    void runAudioCommand(const QString& key);
    // The cover over the waveform shown or taken away (the commands wait while it is there).
    void setAudioCovered(bool covered);
    void showSelectionLength();

    WorkspaceHost& m_host;
    std::unique_ptr<CartEditorSession> m_session;
    std::unique_ptr<TimingMarkers> m_markers;
    HardwareLineTable m_hardwareLines;
    AudioPartDisplay m_partDisplay;
    bool m_writingMarkerBoxes = false;
    // Set while the cart's audio is written: the window takes no command meanwhile.
    bool m_saving = false;
    // The audio the save in progress writes: once stored, edits count from it.
    AudioVersion m_savedAudio;
    bool m_displayDescriptions = true;
    bool m_allowEditInformation = true;
    bool m_standaloneMode = false;
    std::unique_ptr<AudioTransformDialog> m_transform;
    std::unique_ptr<AudioEditView> m_editView;
    std::unique_ptr<AudioEditCommands> m_commands;
    std::unique_ptr<CartClipExchange> m_cartExchange;
    std::unique_ptr<AudioInput> m_input;
    QTimer* m_progressTimer = nullptr;
};
