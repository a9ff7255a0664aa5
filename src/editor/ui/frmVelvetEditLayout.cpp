// The cart editor's controls: the details tabs, the timing tabs and the audio panel.
#include "editor/ui/frmVelvetEdit.h"

#include "editor/ui/ctlEditor.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Sets the object name from Latin-1 and returns the same pointer, so a widget can be created,
// named and assigned in one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* lineEdit(const char* name) { return named(new QLineEdit, name); }

QPushButton* button(const char* name, const QString& caption) { return named(new QPushButton(caption), name); }

// In the mask, each 9 takes one digit, and "_" is the character shown in empty positions.
QLineEdit* maskedTimeBox(const char* name)
{
    QLineEdit* box = lineEdit(name);
    box->setInputMask(QStringLiteral("99:99:99.99;_"));
    // The box is capped at the pixel width of "00:00:00.00" in its own font, plus 16 pixels for
    // the frame and margins.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.00")) + 16);
    return box;
}

QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Creates every control pointer that connectFieldHandlers and the fill methods use, so it has to
// run before them.
void frmVelvetEdit::buildLayout()
{
    toolMain = named(new QToolBar, "toolMain");
    toolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actSave = toolMain->addAction(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Save"));
    actSave->setObjectName(QStringLiteral("save"));
    actSave->setToolTip(QStringLiteral("Save"));
    // Save starts disabled.
    actSave->setEnabled(false);
    actDescriptions = toolMain->addAction(QStringLiteral("Descriptions"));
    actDescriptions->setObjectName(QStringLiteral("descriptions"));
    actDescriptions->setToolTip(QStringLiteral("Display the Cart Descriptions"));
    actDescriptions->setCheckable(true);
    // The Descriptions action is checkable and starts checked; connectFieldHandlers routes its
    // toggles to setDisplayDescriptions.
    actDescriptions->setChecked(true);
    toolMain->addSeparator();
    lblCartNumber = named(new QLabel, "lblCartNumber");
    toolMain->addWidget(lblCartNumber);

    tbsCartDetails = named(new QTabWidget, "tbsCartDetails");
    // The order of the tabs fixes their indexes; General must stay first, because saveSteps
    // switches to index 0 to focus the descriptions.
    tbsCartDetails->addTab(buildGeneralTab(), QStringLiteral("General"));
    tbsCartDetails->addTab(buildNotesTab(), QStringLiteral("Notes"));
    tbsCartDetails->addTab(buildCopyrightTab(), QStringLiteral("Copyright"));
    tbsCartDetails->addTab(buildOtherTab(), QStringLiteral("Other"));

    tbsTiming = named(new QTabWidget, "tbsTiming");
    tbsTiming->addTab(buildTimesTab(), QStringLiteral("Times"));
    tbsTiming->addTab(buildLoopingTab(), QStringLiteral("Looping"));
    tbsTiming->addTab(buildHardwareTab(), QStringLiteral("Hardware"));

    auto* details = new QHBoxLayout;
    // The details tabs and timing tabs share the width in a 3 to 2 ratio.
    details->addWidget(tbsCartDetails, 3);
    details->addWidget(tbsTiming, 2);
    auto* upper = new QWidget;
    upper->setLayout(details);
    details->setContentsMargins(0, 0, 0, 0);

    auto* split = named(new QSplitter(Qt::Vertical), "splitEditor");
    split->addWidget(upper);
    split->addWidget(buildAudioPanel());
    // Extra height goes to the audio panel; the two panes start at 320 and 480 pixels.
    split->setStretchFactor(1, 1);
    split->setSizes({320, 480});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolMain);
    lblLinkedFileDesc = named(new QLabel, "lblLinkedFileDesc");
    // The linked-file label starts hidden and takes no space until it is shown.
    lblLinkedFileDesc->setVisible(false);
    layout->addWidget(lblLinkedFileDesc);
    layout->addWidget(split, 1);
}

QWidget* frmVelvetEdit::buildGeneralTab()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const QString captions[3] = {QStringLiteral("Description:"), QStringLiteral("Artist:"), QStringLiteral("Title:")};
    for (int i = 0; i < 3; ++i) {
        // The object names are txtDescription1 to txtDescription3, built from i + 1.
        txtDescription[i] = lineEdit(QStringLiteral("txtDescription%1").arg(i + 1).toLatin1().constData());
        // Each description line accepts at most 50 characters.
        txtDescription[i]->setMaxLength(50);
        lblDescription[i] = new QLabel(captions[i]);
        lblDescription[i]->setBuddy(txtDescription[i]);
        form->addRow(lblDescription[i], txtDescription[i]);
    }

    auto* colours = new QHBoxLayout;
    chkCustomColours = named(new QCheckBox(QStringLiteral("Custom Colours:")), "chkCustomColours");
    cmdChangeBackgroundColour = button("cmdChangeBackgroundColour", QStringLiteral("Background..."));
    cmdChangeForegroundColour = button("cmdChangeForegroundColour", QStringLiteral("Text..."));
    colours->addWidget(chkCustomColours);
    colours->addWidget(cmdChangeBackgroundColour);
    colours->addWidget(cmdChangeForegroundColour);
    colours->addStretch();
    form->addRow(colours);

    auto* ending = named(new QGroupBox(QStringLiteral("The Audio:")), "fraAudioEnding");
    auto* endingLayout = new QGridLayout(ending);
    optAudioEndNotSpecified = named(new QRadioButton(QStringLiteral("Not Specified")), "optAudioEndNotSpecified");
    optAudioEnds = named(new QRadioButton(QStringLiteral("Ends")), "optAudioEnds");
    optAudioFades = named(new QRadioButton(QStringLiteral("Fades")), "optAudioFades");
    optAudioSlowFade = named(new QRadioButton(QStringLiteral("Slow Fade")), "optAudioSlowFade");
    optAudioSustain = named(new QRadioButton(QStringLiteral("'Tail out' or 'Sustain End'")), "optAudioSustain");
    // Options of no group: a stored value outside the list selects none of them.
    auto* group = new QButtonGroup(ending);
    // The group is non-exclusive and each option has auto-exclusivity off, so Qt never forces one
    // option on; the click handler in connectFieldHandlers does the unchecking itself.
    group->setExclusive(false);
    int at = 0;
    for (QRadioButton* option : {optAudioEndNotSpecified, optAudioEnds, optAudioFades, optAudioSlowFade, optAudioSustain}) {
        option->setAutoExclusive(false);
        group->addButton(option);
        // Three options per row: at 0 to 2 fill row 0, then at 3 (Slow Fade) goes to row 1, column
        // 0 and at 4 (Sustain) to row 1, column 1.
        endingLayout->addWidget(option, at / 3, at % 3);
        ++at;
    }
    form->addRow(ending);
    return page;
}

QWidget* frmVelvetEdit::buildNotesTab()
{
    auto* page = new QWidget;
    auto* beside = new QHBoxLayout(page);
    auto* notes = new QVBoxLayout;
    txtNotes = named(new QPlainTextEdit, "txtNotes");
    txtDAB = named(new QPlainTextEdit, "txtDAB");
    notes->addWidget(new QLabel(QStringLiteral("Studio Notes for the Presenter:")));
    // The studio notes get twice the extra height that the DAB notes get.
    notes->addWidget(txtNotes, 2);
    notes->addWidget(new QLabel(QStringLiteral("DAB Notes - to be transmitted to compatible DAB receivers:")));
    notes->addWidget(txtDAB, 1);
    beside->addLayout(notes, 1);

    // The pictures beside the notes.
    pnlImage = named(new QWidget, "pnlImage");
    auto* pictures = new QVBoxLayout(pnlImage);
    pictures->setContentsMargins(0, 0, 0, 0);
    imgPicture = named(new QLabel, "imgPicture");
    // showFirstPicture scales the picture to this fixed 160 by 160 size, keeping its aspect ratio.
    imgPicture->setFixedSize(160, 160);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    lblPictureReferenceDesc = named(new QLabel(QStringLiteral("No Pictures")), "lblPictureReferenceDesc");
    lblPictureReferenceDesc->setAlignment(Qt::AlignCenter);
    pictures->addWidget(imgPicture);
    pictures->addWidget(lblPictureReferenceDesc);
    pictures->addStretch();
    beside->addWidget(pnlImage);
    return page;
}

QWidget* frmVelvetEdit::buildCopyrightTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    // The lambda captures row by reference, so each call uses the next grid row; the optional
    // extra widget (a Copy button) goes in column 2.
    const auto addRow = [&grid, &row](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    txtProductTitle = lineEdit("txtProductTitle");
    txtMusicTitle = lineEdit("txtMusicTitle");
    txtRecordLabel = lineEdit("txtRecordLabel");
    txtRecordNumber = lineEdit("txtRecordNumber");
    txtComposer = lineEdit("txtComposer");
    txtPerformer = lineEdit("txtPerformer");
    txtPublisher = lineEdit("txtPublisher");
    listCopyrightCode = named(new QComboBox, "listCopyrightCode");
    txtRightsManagementRef = lineEdit("txtRightsManagementRef");
    txtTotalDuration = lineEdit("txtTotalDuration");
    txtMusicDuration = lineEdit("txtMusicDuration");
    cmdCopyProductTitle = button("cmdCopyProductTitle", QStringLiteral("Copy"));
    cmdCopyMusicTitle = button("cmdCopyMusicTitle", QStringLiteral("Copy"));
    cmdCopyPerformer = button("cmdCopyPerformer", QStringLiteral("Copy"));
    cmdCopyTotalDuration = button("cmdCopyTotalDuration", QStringLiteral("Copy"));
    cmdCopyProductTitle->setToolTip(QStringLiteral("Copy the first description line"));
    cmdCopyMusicTitle->setToolTip(QStringLiteral("Copy the first description line"));
    cmdCopyPerformer->setToolTip(QStringLiteral("Copy the second and third description lines"));
    cmdCopyTotalDuration->setToolTip(QStringLiteral("Copy the length of the audio"));
    addRow(QStringLiteral("Product Title:"), txtProductTitle, cmdCopyProductTitle);
    addRow(QStringLiteral("Music Title:"), txtMusicTitle, cmdCopyMusicTitle);
    addRow(QStringLiteral("Record Label:"), txtRecordLabel);
    addRow(QStringLiteral("Record(ing) No:"), txtRecordNumber);
    addRow(QStringLiteral("Composer/Arr:"), txtComposer);
    addRow(QStringLiteral("Performer:"), txtPerformer, cmdCopyPerformer);
    addRow(QStringLiteral("Publisher"), txtPublisher);
    addRow(QStringLiteral("Copyright Code:"), listCopyrightCode);
    addRow(QStringLiteral("Rights Manage Ref:"), txtRightsManagementRef);
    addRow(QStringLiteral("Total Duration:"), txtTotalDuration, cmdCopyTotalDuration);
    addRow(QStringLiteral("Music Duration:"), txtMusicDuration);
    // Only the field column stretches, and the stretch on the row after the last one keeps the
    // rows packed at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* frmVelvetEdit::buildOtherTab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    txtArtistWebLink = lineEdit("txtArtistWebLink");
    txtOnlineStoreRef = lineEdit("txtOnlineStoreRef");
    txtWebNotes = named(new QPlainTextEdit, "txtWebNotes");
    // The web notes box is capped at 70 pixels high.
    txtWebNotes->setMaximumHeight(70);
    form->addRow(QStringLiteral("Artist/Performer Web page:"), txtArtistWebLink);
    form->addRow(QStringLiteral("Online store Reference:"), txtOnlineStoreRef);
    form->addRow(QStringLiteral("Information to Display on the Web:"), txtWebNotes);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Last Play Information:")));
    listLastPlays = named(new QListWidget, "listLastPlays");
    layout->addWidget(listLastPlays, 1);
    auto* erase = new QHBoxLayout;
    cmdEraseLastPlays = button("cmdEraseLastPlays", QStringLiteral("Erase this Last Play Information"));
    // The erase button stays disabled until fillLastPlays finds at least one line.
    cmdEraseLastPlays->setEnabled(false);
    erase->addWidget(cmdEraseLastPlays);
    erase->addWidget(wrappedLabel(QStringLiteral("Erasing the Last Play Information does not affect the Cart Play "
                                                 "Logs, only the brief summary information displayed above.")),
                     1);
    layout->addLayout(erase);
    return page;
}

QWidget* frmVelvetEdit::buildTimesTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    lblLength = named(new QLabel(QStringLiteral("00:00:00.00")), "lblLength");
    grid->addWidget(new QLabel(QStringLiteral("Length:")), 0, 0);
    grid->addWidget(lblLength, 0, 1);
    mtxtIntroStart = maskedTimeBox("mtxtIntroStart");
    mtxtIntroEnd = maskedTimeBox("mtxtIntroEnd");
    mtxtExtro = maskedTimeBox("mtxtExtro");
    mtxtHookStart = maskedTimeBox("mtxtHookStart");
    mtxtHookEnd = maskedTimeBox("mtxtHookEnd");
    // "&" marks the next character as the button's mnemonic, so the intro and extro buttons get
    // Alt shortcuts.
    cmdSetIntroStart = button("cmdSetIntroStart", QStringLiteral("Set (&/)"));
    cmdSetIntroEnd = button("cmdSetIntroEnd", QStringLiteral("Set (&*)"));
    cmdSetExtro = button("cmdSetExtro", QStringLiteral("Set (&-)"));
    cmdSetHookStart = button("cmdSetHookStart", QStringLiteral("Set"));
    cmdSetHookEnd = button("cmdSetHookEnd", QStringLiteral("Set"));
    cmdPlayHook = button("cmdPlayHook", QStringLiteral("Play the Hook"));
    const struct {
        const char* caption;
        QLineEdit* box;
        QPushButton* set;
    } rows[] = {{"Intro &Start:", mtxtIntroStart, cmdSetIntroStart}, {"&Intro End:", mtxtIntroEnd, cmdSetIntroEnd},
                {"E&xtro:", mtxtExtro, cmdSetExtro},                 {"Hook Start:", mtxtHookStart, cmdSetHookStart},
                {"Hook End:", mtxtHookEnd, cmdSetHookEnd}};
    // Row 0 holds the length, so the time rows start at row 1.
    int row = 1;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.caption));
        label->setBuddy(r.box);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.box, row, 1);
        grid->addWidget(r.set, row, 2);
        ++row;
    }
    // The hook play button spans the box and button columns, in the row below the last time row.
    grid->addWidget(cmdPlayHook, row, 1, 1, 2);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* frmVelvetEdit::buildLoopingTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    chkLoop = named(new QCheckBox(QStringLiteral("Loop a section of this audio")), "chkLoop");
    mtxtLoopStart = maskedTimeBox("mtxtLoopStart");
    mtxtLoopEnd = maskedTimeBox("mtxtLoopEnd");
    cmdSetLoopStart = button("cmdSetLoopStart", QStringLiteral("Set"));
    cmdSetLoopEnd = button("cmdSetLoopEnd", QStringLiteral("Set"));
    chkMaxLoop = named(new QCheckBox(QStringLiteral("Play Loop")), "chkMaxLoop");
    txtMaxLoop = lineEdit("txtMaxLoop");
    // The loop count accepts only whole numbers from 0 to 100000.
    txtMaxLoop->setValidator(new QIntValidator(0, 100000, txtMaxLoop));
    txtMaxLoop->setMaximumWidth(60);
    lblLoopCount = named(new QLabel(QStringLiteral("times.")), "lblLoopCount");
    chkLoopJump = named(new QCheckBox(QStringLiteral("Jump to Loop End when user terminates the loop early.")),
                        "chkLoopJump");
    cmdPlayLoop = button("cmdPlayLoop", QStringLiteral("Play the Looping Section"));
    // Rows that span four columns reach the stretching column 3.
    grid->addWidget(chkLoop, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Loop Start:")), 1, 0);
    grid->addWidget(mtxtLoopStart, 1, 1);
    grid->addWidget(cmdSetLoopStart, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Loop End:")), 2, 0);
    grid->addWidget(mtxtLoopEnd, 2, 1);
    grid->addWidget(cmdSetLoopEnd, 2, 2);
    auto* maxLoop = new QHBoxLayout;
    maxLoop->addWidget(chkMaxLoop);
    maxLoop->addWidget(txtMaxLoop);
    maxLoop->addWidget(lblLoopCount);
    maxLoop->addStretch();
    grid->addLayout(maxLoop, 3, 0, 1, 4);
    grid->addWidget(wrappedLabel(QStringLiteral("Turning this off causes the Loop to play forever.")), 4, 0, 1, 4);
    grid->addWidget(chkLoopJump, 5, 0, 1, 4);
    grid->addWidget(cmdPlayLoop, 6, 1, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* frmVelvetEdit::buildHardwareTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // names and captions are parallel arrays; the object names come out as e.g.
    // comboIntroStartHWLine and comboIntroStartHWType.
    const char* names[5] = {"IntroStart", "IntroEnd", "Extro", "HookStart", "HookEnd"};
    const char* captions[5] = {"Intro Start:", "Intro End:", "Extro:", "Hook Start:", "Hook End:"};
    for (int i = 0; i < 5; ++i) {
        // named copies the text into objectName within the same full expression, before the
        // temporary byte array is destroyed.
        comboHWLine[i] = named(new QComboBox, QStringLiteral("combo%1HWLine").arg(QLatin1String(names[i])).toLatin1().constData());
        comboHWType[i] = named(new QComboBox, QStringLiteral("combo%1HWType").arg(QLatin1String(names[i])).toLatin1().constData());
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i])), i, 0);
        grid->addWidget(comboHWLine[i], i, 1);
        grid->addWidget(comboHWType[i], i, 2);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* frmVelvetEdit::buildAudioPanel()
{
    auto* panel = named(new QWidget, "picAudio");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* status = new QHBoxLayout;
    lblAudioPart = named(new QLabel(QStringLiteral("Pre-Intro")), "lblAudioPart");
    lblPosition = named(new QLabel(QStringLiteral("00:00:00.00")), "lblPosition");
    for (QLabel* label : {lblAudioPart, lblPosition}) {
        // Without auto-fill the label would not paint its Window colour, so the black background
        // set below would not show.
        label->setAutoFillBackground(true);
        label->setMinimumWidth(90);
        label->setAlignment(Qt::AlignCenter);
        QPalette dark = label->palette();
        dark.setColor(QPalette::Window, Qt::black);
        dark.setColor(QPalette::WindowText, QColor(0x50, 0x50, 0xFF));
        label->setPalette(dark);
    }
    optPlayModeNormal = named(new QRadioButton(QStringLiteral("Play Normally")), "optPlayModeNormal");
    optPlayModeLoop = named(new QRadioButton(QStringLiteral("Change to Loop Play Mode")), "optPlayModeLoop");
    optPlayModeIgnoreEnd = named(new QRadioButton(QStringLiteral("Play normally, but ignore the end of selection marker")),
                                 "optPlayModeIgnoreEnd");
    // Play Normally starts checked; these three options have no explicit group and rely on Qt's
    // default auto-exclusivity among siblings.
    optPlayModeNormal->setChecked(true);
    status->addWidget(lblAudioPart);
    status->addWidget(lblPosition);
    status->addSpacing(12);
    status->addWidget(optPlayModeNormal);
    status->addWidget(optPlayModeLoop);
    status->addWidget(optPlayModeIgnoreEnd);
    status->addStretch();
    layout->addLayout(status);

    toolAudioEditor = named(new QToolBar, "toolAudioEditor");
    toolAudioEditor->setIconSize(QSize(16, 16));
    layout->addWidget(toolAudioEditor);
    // The editor is given the panel as its parent before the layout takes it over.
    editor = new ctlEditor(panel);
    editor->setObjectName(QStringLiteral("ctlEditor"));
    editor->setMinimumHeight(140);
    layout->addWidget(editor, 1);

    // The cover over the waveform until the user opens the audio for editing.
    pnlAudioEditorCover = named(new QWidget(editor), "pnlAudioEditorCover");
    pnlAudioEditorCover->setAutoFillBackground(true);
    auto* coverLayout = new QVBoxLayout(pnlAudioEditorCover);
    lblUncoverAudio = named(new QLabel(QStringLiteral("Click here to open the file for Audio Editing")), "lblUncoverAudio");
    lblUncoverAudio->setAlignment(Qt::AlignCenter);
    lblUncoverAudio->setCursor(Qt::PointingHandCursor);
    QFont font = lblUncoverAudio->font();
    font.setBold(true);
    lblUncoverAudio->setFont(font);
    coverLayout->addWidget(lblUncoverAudio);
    // The form filters the cover, its label and the editor; eventFilter passes their events on to
    // audioEventFilter.
    pnlAudioEditorCover->installEventFilter(this);
    lblUncoverAudio->installEventFilter(this);
    editor->installEventFilter(this);
    return panel;
}
