/*
 * Implements the import audio wizard on top of WizardFrame. The constructor builds nine pages in
 * Page order. When the context has a store and station settings, it also creates the ImportRun and
 * the match search and fills in the default choices. Every move between pages goes through
 * pageChanging, which gathers the controls into an ImportWizardLogic::State and follows next or
 * back. pageChanged then prepares the page reached: it applies the format rules, builds the
 * summary plan, or runs the import. The file rows live in m_files and are mirrored row for row in
 * lvwFiles, with m_filling muting the tick handler during refills. Folder scans run on a worker
 * thread that posts rows back one by one.
 */
#include "import/ui/frmImportAudio.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "components/CartStore.h"
#include "components/ImportLevels.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "import/ImportFileInfo.h"
#include "import/ImportMatchSearch.h"
#include "import/ImportPlan.h"
#include "import/ImportRun.h"
#include "import/ImportWizardSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

using Page = ImportWizardLogic::Page;

namespace {

// Sets the Qt object name and returns the same pointer, so a control can be created, named and
// stored in one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // The left margin of 20 indents the note under the option it explains.
    label->setContentsMargins(20, 0, 0, 6);
    return label;
}

// File list columns.
enum FileColumn { ColRaw, ColFileName, ColTitle, ColArtist, ColDesc, ColLength };

}  // namespace

frmImportAudio::frmImportAudio(Context context, QWidget* parent) : WizardFrame(parent), m_context(std::move(context))
{
    setWindowTitle(QStringLiteral("Import Audio"));
    setObjectName(QStringLiteral("frmImportAudio"));
    // The addPage calls must follow ImportWizardLogic::Page order (Welcome 0 through Finish 8),
    // because next, back and pageChanged all work in those indexes. The welcome banner uses only
    // the first line of the welcome text.
    addPage(buildWelcome(), QStringLiteral("Import Audio Wizard"), ImportWizardLogic::welcomeText().section(u'\n', 0, 0));
    addPage(buildChoose(), QStringLiteral("Source Audio Location"), QStringLiteral("Where do you want to import the audio from?"));
    addPage(buildFiles(), QStringLiteral("Import Audio files"),
            QStringLiteral("Import compatible files from one or more folders specified by you."));
    addPage(buildCompactDisc(), QStringLiteral("Rip Audio tracks from CD"),
            QStringLiteral("Select the tracks that you want to 'rip'"));
    addPage(buildCarts(), QStringLiteral("Cart number allocation"), QStringLiteral("Enter the area of the Reredurid to import to"));
    addPage(buildFormat(), QStringLiteral("Import Audio Format"),
            QStringLiteral("Select the Audio format to use for the imported audio"));
    addPage(buildSummary(), QStringLiteral("Import Audio Summary"),
            QStringLiteral("Summary of what audio will be imported and to where"));
    addPage(buildResults(), QStringLiteral("Importing Audio"), QStringLiteral("The audio is being imported"));
    addPage(buildFinish(), QStringLiteral("Finished Importing"), QString());
    resize(720, 560);

    // Without a store or station settings the pages are still built, but m_run and m_matches stay
    // null and m_initialised stays false. setInitialChoices is skipped because it dereferences
    // both.
    if (!m_context.store || !m_context.general) {
        prompter().message(QStringLiteral("The Reredurid Information has not been correctly initialised - Please "
                                          "contact Brindle for more information about any updates that are available "
                                          "for this software"),
                           PromptButtons::Ok, PromptIcon::Stop);
        return;
    }
    brGeneral::WriteDebugLine(QStringLiteral("Audio Import Wizard Loaded"));
    m_initialised = true;
    m_run = std::make_unique<ImportRun>(*m_context.store);
    m_matches = new ImportMatchSearch(this);
    connect(m_matches, &ImportMatchSearch::progress, progScanForMatch, &QProgressBar::setValue);
    // Each match goes under the top-level row with the same index. searchForMatches creates those
    // rows in the order of the ticked files. A match whose index has no row is dropped.
    connect(m_matches, &ImportMatchSearch::matchFound, this, [this](int item, const QString& text) {
        if (QTreeWidgetItem* node = treeMatches->topLevelItem(item))
            node->addChild(new QTreeWidgetItem(QStringList{text}));
    });
    connect(m_matches, &ImportMatchSearch::ended, this, &frmImportAudio::endMatchSearch);
    // Runs last because it uses the store and station settings checked above, and interpretAgain
    // reads the combo boxes that buildFiles created.
    setInitialChoices();
}

frmImportAudio::~frmImportAudio()
{
    // A running folder scan is told to stop and is waited for, so the worker has ended before the
    // window is gone. Rows it had already queued are dropped by the self and cancelled checks in
    // addFolderPath.
    if (m_folderReader) {
        *m_folderCancelled = true;
        m_folderReader->wait();
    }
}

QWidget* frmImportAudio::buildWelcome()
{
    auto* page = named(new QWidget(this), "fraWelcome");
    auto* column = new QVBoxLayout(page);
    auto* text = new QLabel(ImportWizardLogic::welcomeText(), page);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch();
    chkSkipIntro = named(new QCheckBox(QStringLiteral("Do not show this introduction again"), page), "chkSkipIntro");
    chkSkipIntro->setChecked(ImportWizardSettings::skipIntro());
    // The choice is saved on every toggle rather than at finish, so it is kept even if the wizard
    // is cancelled.
    connect(chkSkipIntro, &QCheckBox::toggled, this, [](bool on) { ImportWizardSettings::setSkipIntro(on); });
    column->addWidget(chkSkipIntro);
    return page;
}

QWidget* frmImportAudio::buildChoose()
{
    auto* page = named(new QWidget(this), "fraChoose");
    auto* column = new QVBoxLayout(page);
    const auto option = [&](QRadioButton*& button, const char* name, const QString& caption, const QString& text) {
        button = named(new QRadioButton(caption, page), name);
        column->addWidget(button);
        column->addWidget(note(text, page));
        // Next is enabled as soon as any source option changes state.
        connect(button, &QRadioButton::toggled, this, [this] { cmdNext->setEnabled(true); });
    };
    option(optImportFiles, "optImportFiles", QStringLiteral("&Import Audio files"),
           QStringLiteral("Imports all the audio or \"Transport\" files that are in one or more specified folders."));
    option(optRipCD, "optRipCD", QStringLiteral("&Rip audio tracks from CD"),
           QStringLiteral("'Rip' one or more tracks from a CD and lookup the title information Online."));
    option(optCopyAudiowall, "optCopyAudiowall", QStringLiteral("&Copy from another Brindle ReredUrid"),
           QStringLiteral("Import one or more carts (and associated information) from another ReredUrid."));
    option(optDownloadAudio, "optDownloadAudio", QStringLiteral("&Download Audio from an Online ReredUrid Server"),
           QStringLiteral("Download audio files (and associated information) from an Online Server."));
    column->addStretch();
    return page;
}

QWidget* frmImportAudio::buildFiles()
{
    auto* page = named(new QWidget(this), "fraImportFiles");
    auto* grid = new QGridLayout(page);
    lvwFiles = named(new QTreeWidget(page), "lvwFiles");
    lvwFiles->setHeaderLabels({QStringLiteral("RAW"), QStringLiteral("FileName"), QStringLiteral("Title"),
                               QStringLiteral("Artist"), QStringLiteral("Desc"), QStringLiteral("Length")});
    lvwFiles->setRootIsDecorated(false);
    lvwFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwFiles->setColumnWidth(ColRaw, 40);
    lvwFiles->setColumnWidth(ColFileName, 200);
    // m_files is updated only for a tick change in the RAW column made by the user, not by a
    // refill while m_filling is set. The view's row index equals the m_files index because the
    // view mirrors the list in order.
    connect(lvwFiles, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_filling || column != ColRaw)
            return;
        m_files.setTicked(lvwFiles->indexOfTopLevelItem(item), item->checkState(ColRaw) == Qt::Checked);
    });
    grid->addWidget(lvwFiles, 0, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    cmdFilesAddFiles = named(new QPushButton(QStringLiteral("Add Files..."), page), "cmdFilesAddFiles");
    cmdFilesAddFiles->setToolTip(QStringLiteral("Add a single file"));
    cmdFilesAddFolder = named(new QPushButton(QStringLiteral("Add Folder..."), page), "cmdFilesAddFolder");
    cmdFilesAddFolder->setToolTip(QStringLiteral("Add all the files in a folder"));
    cmdFileRemove = named(new QPushButton(QStringLiteral("Remove"), page), "cmdFileRemove");
    cmdSearchForMatches = named(new QPushButton(QStringLiteral("Search"), page), "cmdSearchForMatches");
    cmdSearchForMatches->setToolTip(QStringLiteral("Search for matching items on the Reredurid"));
    // The key property names the button's current action. searchForMatches switches it to stop
    // while a search runs, and endMatchSearch switches it back.
    cmdSearchForMatches->setProperty("key", QStringLiteral("searchaudiowall"));
    for (QPushButton* b : {cmdFilesAddFiles, cmdFilesAddFolder, cmdFileRemove, cmdSearchForMatches})
        buttons->addWidget(b);
    progScanForMatch = named(new QProgressBar(page), "progScanForMatch");
    progScanForMatch->setRange(0, 100);
    buttons->addWidget(progScanForMatch, 1);
    grid->addLayout(buttons, 1, 0, 1, 4);
    connect(cmdFilesAddFiles, &QPushButton::clicked, this, &frmImportAudio::addFiles);
    connect(cmdFilesAddFolder, &QPushButton::clicked, this, &frmImportAudio::addFolder);
    connect(cmdFileRemove, &QPushButton::clicked, this, &frmImportAudio::removeSelectedFiles);
    connect(cmdSearchForMatches, &QPushButton::clicked, this, &frmImportAudio::searchForMatches);

    treeMatches = named(new QTreeWidget(page), "treeMatches");
    treeMatches->setHeaderHidden(true);
    treeMatches->setMaximumHeight(110);
    grid->addWidget(treeMatches, 2, 0, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("Item Titling:"), page), 3, 0);
    comboFilesTitleProcessing = named(new QComboBox(page), "comboFilesTitleProcessing");
    comboFilesTitleProcessing->addItems(ImportFileList::titleProcessingEntries());
    grid->addWidget(comboFilesTitleProcessing, 3, 1);
    auto* separatorLabel = named(new QLabel(QStringLiteral("Separators:"), page), "lblFileNameSeparator");
    grid->addWidget(separatorLabel, 3, 2);
    auto* separators = new QHBoxLayout;
    comboFileNameSeparator1 = named(new QComboBox(page), "comboFileNameSeparator1");
    comboFileNameSeparator2 = named(new QComboBox(page), "comboFileNameSeparator2");
    for (QComboBox* box : {comboFileNameSeparator1, comboFileNameSeparator2}) {
        box->setEditable(true);
        // The boxes are editable, so typed separators work too, and each edit reinterprets every
        // listed file.
        box->addItems({QStringLiteral(" - "), QStringLiteral("-"), ImportFileList::spaceSeparator(), QStringLiteral("_")});
        separators->addWidget(box);
        connect(box, &QComboBox::editTextChanged, this, &frmImportAudio::interpretAgain);
    }
    comboFileNameSeparator1->setCurrentText(QStringLiteral(" - "));
    comboFileNameSeparator2->setCurrentText(ImportFileList::spaceSeparator());
    grid->addLayout(separators, 3, 3);
    connect(comboFilesTitleProcessing, &QComboBox::currentIndexChanged, this, [this, separatorLabel](int index) {
        // The separators matter only in the two split modes, so other modes grey them out. Every
        // change of mode reinterprets the list.
        const bool split = index == ImportFileList::TitleArtistDesc || index == ImportFileList::ArtistTitleDesc;
        for (QWidget* w : std::initializer_list<QWidget*>{separatorLabel, comboFileNameSeparator1, comboFileNameSeparator2})
            w->setEnabled(split);
        interpretAgain();
    });

    chkFilesDeleteOriginal = named(new QCheckBox(QStringLiteral("&Delete the file after import"), page), "chkFilesDeleteOriginal");
    chkFilesCreateLink = named(new QCheckBox(QStringLiteral("Only Create a link to the file"), page), "chkFilesCreateLink");
    grid->addWidget(chkFilesDeleteOriginal, 4, 0, 1, 2);
    grid->addWidget(chkFilesCreateLink, 4, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* frmImportAudio::buildCompactDisc()
{
    auto* page = named(new QWidget(this), "fraRipCD");
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(ImportWizardLogic::cdNotAvailable(), page));
    column->addStretch();
    return page;
}

QWidget* frmImportAudio::buildCarts()
{
    auto* page = named(new QWidget(this), "fraHDRefs");
    auto* column = new QVBoxLayout(page);
    optAssignHDRefs = named(new QRadioButton(QStringLiteral("Automatically assign each file a cart number in sequence"), page),
                            "optAssignHDRefs");
    column->addWidget(optAssignHDRefs);
    auto* start = new QHBoxLayout;
    start->setContentsMargins(20, 0, 0, 0);
    start->addWidget(new QLabel(QStringLiteral("Starting from Cart:"), page));
    txtInitialHDRef = named(new QLineEdit(page), "txtInitialHDRef");
    txtInitialHDRef->setMaxLength(8);
    start->addWidget(txtInitialHDRef);
    cmdSelectHDRef = named(new QPushButton(QStringLiteral("Select"), page), "cmdSelectHDRef");
    start->addWidget(cmdSelectHDRef);
    start->addStretch();
    column->addLayout(start);
    // selectCart is empty when the context did not set it, and Select then does nothing.
    connect(cmdSelectHDRef, &QPushButton::clicked, this, [this] {
        if (m_context.selectCart)
            m_context.selectCart();
    });
    optReadHDRefs = named(new QRadioButton(QStringLiteral("Use the number in the filename as the cart number"), page),
                          "optReadHDRefs");
    column->addWidget(optReadHDRefs);
    chkOverwriteHDItems = named(new QCheckBox(QStringLiteral("If a cart already exists, overwrite it with the new file."), page),
                                "chkOverwriteHDItems");
    column->addWidget(chkOverwriteHDItems);
    column->addStretch();
    return page;
}

QWidget* frmImportAudio::buildFormat()
{
    auto* page = named(new QWidget(this), "fraAudioFormat");
    auto* column = new QVBoxLayout(page);
    optAudioFormatDefault = named(new QRadioButton(QStringLiteral("Convert the Audio to match the Reredurid's Format"), page),
                                  "optAudioFormatDefault");
    column->addWidget(optAudioFormatDefault);
    column->addWidget(named(note(QStringLiteral("Automatically convert the audio to match the main format used for the Reredurid"), page),
                            "lblAudioFormatDefault"));
    auto* convert = new QHBoxLayout;
    optAudioFormatConvert = named(new QRadioButton(QStringLiteral("Convert the audio to a specified format:"), page),
                                  "optAudioFormatConvert");
    convert->addWidget(optAudioFormatConvert);
    cmdAudioFormatConvert = named(new QPushButton(QStringLiteral("Select"), page), "cmdAudioFormatConvert");
    convert->addWidget(cmdAudioFormatConvert);
    convert->addStretch();
    column->addLayout(convert);
    lblAudioFormatConvert = named(note(QString(), page), "lblAudioFormatConvert");
    column->addWidget(lblAudioFormatConvert);
    // The menu lists the formats offered for the station format. Entry i calls chooseFormat(i),
    // which builds the list again and looks up the same index, so both lists must come out in the
    // same order.
    connect(cmdAudioFormatConvert, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        const QList<OfferedFormat> offered = offeredFormats(options().stationFormat);
        for (qsizetype i = 0; i < offered.size(); ++i)
            menu.addAction(offered[i].text, this, [this, i] { chooseFormat(int(i)); });
        menu.exec(cmdAudioFormatConvert->mapToGlobal(QPoint(0, cmdAudioFormatConvert->height())));
    });
    optAudioFormatLeave = named(new QRadioButton(QStringLiteral("Import the Audio in it's current Audio Format"), page),
                                "optAudioFormatLeave");
    column->addWidget(optAudioFormatLeave);
    lblAudioFormatLeave = named(note(QStringLiteral("Leaves the audio in the original format even if this is incompatible with the Reredurid"), page),
                                "lblAudioFormatLeave");
    column->addWidget(lblAudioFormatLeave);
    chkNormalise = named(new QCheckBox(QStringLiteral("Normalise the Audio after it's imported"), page), "chkNormalise");
    column->addWidget(chkNormalise);
    auto* level = new QHBoxLayout;
    level->setContentsMargins(20, 0, 0, 0);
    level->addWidget(new QLabel(QStringLiteral("Percentage to Normalise to:"), page));
    txtNormalise = named(new QLineEdit(page), "txtNormalise");
    txtNormalise->setMaximumWidth(60);
    level->addWidget(txtNormalise);
    cmdNormaliseDefault = named(new QPushButton(QStringLiteral("Reredurid Default"), page), "cmdNormaliseDefault");
    level->addWidget(cmdNormaliseDefault);
    level->addStretch();
    column->addLayout(level);
    auto* loudness = new QHBoxLayout;
    chkLoudness = named(new QCheckBox(QStringLiteral("Normalise the loudness instead, to (LUFS):"), page), "chkLoudness");
    loudness->addWidget(chkLoudness);
    txtLoudness = named(new QLineEdit(page), "txtLoudness");
    txtLoudness->setMaximumWidth(60);
    loudness->addWidget(txtLoudness);
    loudness->addStretch();
    column->addLayout(loudness);
    connect(cmdNormaliseDefault, &QPushButton::clicked, this, [this] {
        const double station = m_context.general ? m_context.general->normaliseLevel() : 0;
        // A station level below 1, or no station settings, is shown as 63. For example, 0.5 shows
        // 63 and 80 shows 80.
        txtNormalise->setText(QString::number(station < 1 ? 63 : station));
    });
    column->addStretch();
    return page;
}

QWidget* frmImportAudio::buildSummary()
{
    auto* page = named(new QWidget(this), "fraSummary");
    auto* column = new QVBoxLayout(page);
    lvwSummary = named(new QTreeWidget(page), "lvwSummary");
    lvwSummary->setRootIsDecorated(false);
    lvwSummary->setHeaderLabels({QStringLiteral("Source"), QStringLiteral("Dest."), QStringLiteral("Title"),
                                 QStringLiteral("Artist"), QStringLiteral("Desc"), QStringLiteral("Length")});
    lvwSummary->setColumnWidth(0, 220);
    column->addWidget(lvwSummary, 1);
    lblSummaryNotes = named(new QLabel(ImportWizardLogic::summaryNote(), page), "lblSummaryNotes");
    lblSummaryNotes->setWordWrap(true);
    column->addWidget(lblSummaryNotes);
    return page;
}

QWidget* frmImportAudio::buildResults()
{
    auto* page = named(new QWidget(this), "fraResults");
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Current Status:"), page), 0, 0);
    lblCurrentStatus = named(new QLabel(page), "lblCurrentStatus");
    grid->addWidget(lblCurrentStatus, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Current Progress:"), page), 1, 0);
    prgCurrent = named(new QProgressBar(page), "prgCurrent");
    grid->addWidget(prgCurrent, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Overall Progress:"), page), 2, 0);
    prgOverall = named(new QProgressBar(page), "prgOverall");
    grid->addWidget(prgOverall, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Import Results:"), page), 3, 0, Qt::AlignTop);
    txtResults = named(new QPlainTextEdit(page), "txtResults");
    txtResults->setReadOnly(true);
    txtResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(txtResults, 3, 1);
    cmdStopImport = named(new QPushButton(QStringLiteral("Stop Importing Audio "), page), "cmdStopImport");
    cmdStopImport->setEnabled(false);
    grid->addWidget(cmdStopImport, 4, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    connect(cmdStopImport, &QPushButton::clicked, this, [this] {
        // This only asks the run to stop. The click gets through during the run because the
        // listener's yield processes events, and runImport carries on once the run returns.
        if (m_run)
            m_run->requestStop();
    });
    return page;
}

QWidget* frmImportAudio::buildFinish()
{
    auto* page = named(new QWidget(this), "fraFinish");
    auto* column = new QVBoxLayout(page);
    lblFinish = named(new QLabel(page), "lblFinish");
    lblFinish->setWordWrap(true);
    column->addWidget(lblFinish);
    column->addStretch();
    return page;
}

void frmImportAudio::setInitialChoices()
{
    comboFilesTitleProcessing->setCurrentIndex(ImportFileList::UseEmbedded);
    optImportFiles->setChecked(true);
    optAssignHDRefs->setChecked(true);
    // The proposal uses the logged-on user's cart range when there is one, and the station's range
    // otherwise.
    txtInitialHDRef->setText(ImportWizardSettings::proposedStartCart(
        *m_context.store, m_context.general, m_context.user ? &*m_context.user : nullptr));
    optAudioFormatDefault->setChecked(true);
    const double level = m_context.general->normaliseLevel();
    // A station level of 1 or more ticks normalise and is shown in the field. Below 1, the box
    // starts clear and the field shows 63.
    chkNormalise->setChecked(level >= 1);
    txtNormalise->setText(QString::number(level < 1 ? 63 : level));
    // Hidden when the station does not allow links; state() and options() then treat linking as
    // off even if the box was ticked.
    chkFilesCreateLink->setVisible(m_context.general->linkAllowed());
    const std::optional<double> loudness = m_context.general->loudnessTarget();
    chkLoudness->setChecked(loudness.has_value());
    // With no station target the box starts clear, but the field still holds the default target in
    // case the user turns it on.
    txtLoudness->setText(ImportLevels::text(loudness.value_or(PlayoutGeneral::DefaultLoudnessTarget)));
    chkLoudness->setToolTip(QStringLiteral("Integrated loudness by EBU R 128; the true peak is kept at or below %1 dBTP")
                                .arg(ImportLevels::text(m_context.general->truePeakCeiling())));
    lblAudioFormatConvert->setText(ImportRun::formatText(options().stationFormat));
    // Applies the initial separators and titling mode to the list, which may still be empty.
    interpretAgain();
}

// Mode 1 tells the user CD ripping is unavailable and then opens like mode 0. Mode 2 picks the
// files source, lists the '|'-separated paths (folders are scanned) and opens on the files page.
// Any other mode opens on the welcome page, or on the choose page when skip-intro is set. For
// example, "a.wav||b.wav" adds a.wav and b.wav, and the empty part is skipped.
void frmImportAudio::DisplayWizard(int Mode, const QString& Files)
{
    if (Mode == 1) {
        // CD ripping is not built yet: the wizard opens at the start.
        prompter().message(ImportWizardLogic::cdNotAvailable(), PromptButtons::Ok, PromptIcon::Information);
        showPageDirectly(ImportWizardSettings::skipIntro() ? Page::Choose : Page::Welcome);
        return;
    }
    if (Mode == 2) {
        optImportFiles->setChecked(true);
        addPaths(Files.split(u'|', Qt::SkipEmptyParts));
        showPageDirectly(Page::ImportFiles);
        return;
    }
    showPageDirectly(ImportWizardSettings::skipIntro() ? Page::Choose : Page::Welcome);
}

void frmImportAudio::showPageDirectly(int page)
{
    // While m_jumping is set, pageChanging lets the move through unchecked, so a direct jump is
    // not redirected by next or back. It is cleared at once so the user's own moves are checked
    // again.
    m_jumping = true;
    goToPage(page);
    m_jumping = false;
}

void frmImportAudio::setStartingCart(int cart)
{
    // An invalid number leaves the controls unchanged. A valid one also switches to sequential
    // numbering starting from that cart.
    if (CartStore::isValidCartNumber(cart)) {
        optAssignHDRefs->setChecked(true);
        txtInitialHDRef->setText(QString::number(cart));
    }
}

// closeEvent and reject use this to refuse closing while a run is in progress.
bool frmImportAudio::isImporting() const { return m_run && m_run->isRunning(); }

// Non-null from addFolderPath until the worker's finished handler clears it.
bool frmImportAudio::isReadingFolder() const { return m_folderReader != nullptr; }

ImportWizardLogic::State frmImportAudio::state() const
{
    ImportWizardLogic::State s;
    // The first checked option wins. With none checked the source is None, and that is passed to
    // ImportWizardLogic::next as it is.
    s.source = optImportFiles->isChecked()     ? ImportWizardLogic::Source::Files
               : optRipCD->isChecked()         ? ImportWizardLogic::Source::CD
               : optCopyAudiowall->isChecked() ? ImportWizardLogic::Source::CopyReredurid
               : optDownloadAudio->isChecked() ? ImportWizardLogic::Source::Download
                                               : ImportWizardLogic::Source::None;
    for (const ImportFileRow& row : m_files.rows()) {
        s.listedFiles << row.fileName;
        if (row.ticked)
            s.tickedFiles << row.fileName;
    }
    // A hidden link box counts as unticked, the same way options() treats it.
    s.link = !chkFilesCreateLink->isHidden() && chkFilesCreateLink->isChecked();
    s.sequential = optAssignHDRefs->isChecked();
    s.initialCart = txtInitialHDRef->text();
    s.leaveFormat = optAudioFormatLeave->isChecked();
    s.normalise = chkNormalise->isChecked();
    // The typed text goes in unparsed, and loudness stays absent when the box is clear.
    if (chkLoudness->isChecked())
        s.loudness = txtLoudness->text();
    return s;
}

// Reads the controls afresh on every call. The summary plan, the run, the format menu and
// chooseFormat all call it, so each sees the choices as they are at that moment.
ImportOptions frmImportAudio::options() const
{
    ImportOptions o;
    o.sequential = optAssignHDRefs->isChecked();
    o.initialCart = txtInitialHDRef->text();
    o.overwrite = chkOverwriteHDItems->isChecked();
    if (m_context.general) {
        o.numberFromDigits = m_context.general->numberFromFileNameDigits();
        // Without station settings, stationFormat keeps ImportOptions's default, and chosenFormat
        // falls back to that value as well.
        o.stationFormat = converterFormat(m_context.general->mainAudioFormat());
        o.truePeakCeiling = m_context.general->truePeakCeiling();
    }
    // With neither leave nor convert checked, the format is Default.
    o.format = optAudioFormatLeave->isChecked()     ? ImportOptions::Format::Leave
               : optAudioFormatConvert->isChecked() ? ImportOptions::Format::Convert
                                                    : ImportOptions::Format::Default;
    // Until a format is picked from the menu, converting uses the station format.
    o.chosenFormat = m_chosenFormat.value_or(o.stationFormat);
    o.normalise = chkNormalise->isChecked();
    // toFloat gives 0 for text that is not a number.
    o.normalisePercent = txtNormalise->text().toFloat();
    if (chkLoudness->isChecked())
        o.loudness = ImportLevels::loudnessTarget(txtLoudness->text());
    o.link = !chkFilesCreateLink->isHidden() && chkFilesCreateLink->isChecked();
    o.deleteOriginal = chkFilesDeleteOriginal->isChecked();
    return o;
}

void frmImportAudio::chooseFormat(int index)
{
    const QList<OfferedFormat> offered = offeredFormats(options().stationFormat);
    // An index outside the offered list is ignored, and the previous choice stays.
    if (index < 0 || index >= offered.size())
        return;
    m_chosenFormat = offered[index].format;
    optAudioFormatConvert->setChecked(true);
    lblAudioFormatConvert->setText(offered[index].text);
}

void frmImportAudio::pageChanging(int from, int to, bool& cancel, int& redirect)
{
    if (m_jumping)
        return;
    // On a forward move, a refusal sets cancel and leaves redirect at from; otherwise redirect is
    // the page next() picked, which need not be from + 1. A backward move is never cancelled, and
    // back() picks the page.
    if (to > from) {
        const std::optional<int> next = ImportWizardLogic::next(from, state());
        cancel = !next.has_value();
        redirect = next.value_or(from);
    } else {
        redirect = ImportWizardLogic::back(from, state());
    }
}

void frmImportAudio::pageChanged(int index)
{
    switch (index) {
    case Page::AudioFormat: {
        const ImportWizardLogic::State s = state();
        // Leave is greyed out for a CD source. When linking, every conversion and normalising
        // control is greyed out and forced to leave with no normalising, so options() then reports
        // Leave with normalising off.
        optAudioFormatLeave->setEnabled(ImportWizardLogic::leaveAllowed(s));
        lblAudioFormatLeave->setEnabled(ImportWizardLogic::leaveAllowed(s));
        const bool convert = ImportWizardLogic::conversionAllowed(s);
        for (QWidget* w : std::initializer_list<QWidget*>{optAudioFormatDefault, optAudioFormatConvert,
                                                          cmdAudioFormatConvert, lblAudioFormatConvert, chkNormalise,
                                                          txtNormalise, cmdNormaliseDefault, chkLoudness, txtLoudness})
            w->setEnabled(convert);
        if (!convert) {
            optAudioFormatLeave->setChecked(true);
            chkNormalise->setChecked(false);
            chkLoudness->setChecked(false);
        }
        break;
    }
    case Page::Summary:
        // The plan is rebuilt each time the summary page is shown, so going back, changing choices
        // and returning replaces it. runImport imports this m_summary.
        fillSummary();
        break;
    case Page::Results:
        // Reaching the results page starts the import at once. runImport returns only when the run
        // ends, processing events meanwhile.
        runImport();
        break;
    case Page::Finish:
        // With Back and Cancel off, the only way out of the finish page is the frame's own finish
        // control.
        cmdBack->setEnabled(false);
        cmdCancel->setEnabled(false);
        break;
    default:
        break;
    }
}

void frmImportAudio::closeEvent(QCloseEvent* event)
{
    // The window refuses to close while an import runs.
    if (isImporting()) {
        event->ignore();
        return;
    }
    WizardFrame::closeEvent(event);
}

void frmImportAudio::reject()
{
    // Cancel does nothing during an import. A running match search is stopped before the dialog
    // closes.
    if (isImporting())
        return;
    if (m_matches && m_matches->isRunning())
        m_matches->stop();
    WizardFrame::reject();
}

void frmImportAudio::addFiles()
{
    const DirectoryUser* user = m_context.user ? &*m_context.user : nullptr;
    FilePrompt prompt;
    prompt.title = QStringLiteral("Select the files to import...");
    prompt.folder = ImportWizardSettings::wizardPath(user);
    prompt.filter = ImportWizardLogic::addFilesFilter();
    // An empty list means the prompt was cancelled or nothing was picked; the remembered folder
    // then stays as it was.
    const QStringList files = prompter().openFiles(prompt, true);
    if (files.isEmpty())
        return;
    // The folder of the first picked file becomes the remembered folder for the next prompt.
    ImportWizardSettings::setWizardPath(QFileInfo(files.first()).absolutePath(), user);
    addPaths(files);
}

void frmImportAudio::addFolder()
{
    const DirectoryUser* user = m_context.user ? &*m_context.user : nullptr;
    const QString folder =
        prompter().folder(FolderPrompt{QStringLiteral("Select the folder to import..."), ImportWizardSettings::wizardPath(user)});
    if (folder.isEmpty())
        return;
    ImportWizardSettings::setWizardPath(folder, user);
    addFolderPath(folder);
}

void frmImportAudio::addFolderPath(const QString& folder)
{
    // Only one folder scan runs at a time. Another folder that arrives while one is being read,
    // for example a second folder in the same path list, is ignored.
    if (m_folderReader)
        return;
    // The files are read on a worker; each row comes back to this thread as it is read, so
    // the list fills while the window stays responsive.
    m_folderCancelled = std::make_shared<std::atomic_bool>(false);
    // The worker and each queued row hold their own share of the flag, so it stays valid for them
    // whatever happens to the window.
    const auto cancelled = m_folderCancelled;
    QPointer<frmImportAudio> self(this);
    cmdFilesAddFolder->setEnabled(false);
    m_folderReader = QThread::create([self, folder, cancelled] {
        for (const QString& file : ImportFileInfo::acceptedFilesOf(folder)) {
            if (*cancelled)
                return;
            ImportFileRow row = ImportFileInfo::read(file);
            // Posted to qApp as a queued call, so addRow runs on the GUI thread that owns the
            // widgets. The flag is checked again because a row can arrive after the destructor has
            // set it.
            QMetaObject::invokeMethod(
                qApp, [self, row, cancelled]() mutable {
                    if (self && !*cancelled)
                        self->addRow(std::move(row));
                },
                Qt::QueuedConnection);
        }
    });
    // deleteLater rather than delete, because this runs while that thread object's finished signal
    // is still being delivered.
    connect(m_folderReader, &QThread::finished, this, [this] {
        m_folderReader->deleteLater();
        m_folderReader = nullptr;
        cmdFilesAddFolder->setEnabled(true);
    });
    m_folderReader->start();
}

void frmImportAudio::addPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        // A folder is scanned in the background and a file not yet listed is read here, on this
        // thread. A file already listed goes to addFile, which tells the user. Empty paths are
        // skipped.
        if (QFileInfo(path).isDir())
            addFolderPath(path);
        else if (!path.isEmpty() && !m_files.contains(path))
            addRow(ImportFileInfo::read(path));
        else if (!path.isEmpty())
            m_files.addFile(path);  // tells the user it is listed already
    }
}

// Shared by direct adds and folder scans, so the fast path below keeps large folders cheap.
void frmImportAudio::addRow(ImportFileRow row)
{
    // A new row goes at the end of the list: only its item is added, so a folder of many
    // files does not rebuild the list once a file.
    const qsizetype before = m_files.size();
    // When add refuses the row, the view is left as it is.
    if (!m_files.add(std::move(row)))
        return;
    // If add changed the list other than by appending one row, or the view was already out of
    // step, the whole view is rebuilt. For example, 10 rows before, 11 after and 10 items shown
    // appends just one item.
    if (m_files.size() != before + 1 || lvwFiles->topLevelItemCount() != before) {
        showFiles();
        return;
    }
    // m_filling stops the new item's check state from feeding back into m_files through
    // itemChanged.
    m_filling = true;
    lvwFiles->addTopLevelItem(itemFor(m_files.rows().constLast()));
    m_filling = false;
}

QTreeWidgetItem* frmImportAudio::itemFor(const ImportFileRow& row)
{
    auto* item = new QTreeWidgetItem(QStringList{row.raw, row.fileName, row.title, row.artist, row.desc, row.length});
    item->setData(ColRaw, Qt::UserRole, row.key);
    item->setCheckState(ColRaw, row.ticked ? Qt::Checked : Qt::Unchecked);
    // A transport file's length is not read when it is listed; the tooltip says it is read during
    // the import.
    if (row.isTransport())
        item->setToolTip(ColLength, QStringLiteral("This will be read when the file is imported"));
    if (!row.problem.isEmpty())
        item->setToolTip(ColFileName, QStringLiteral("This file cannot be imported: ") + row.problem);
    return item;
}

void frmImportAudio::showFiles()
{
    m_filling = true;
    // Rebuilding from m_files keeps view row i equal to list row i, which the tick handler and
    // removeSelectedFiles rely on.
    lvwFiles->clear();
    for (const ImportFileRow& row : m_files.rows())
        lvwFiles->addTopLevelItem(itemFor(row));
    m_filling = false;
}

void frmImportAudio::interpretAgain()
{
    // Separators and titling mode go to m_files first, and the redraw shows the titles, artists
    // and descriptions m_files works out from them.
    m_files.setSeparators(comboFileNameSeparator1->currentText(), comboFileNameSeparator2->currentText());
    m_files.setTitleProcessing(comboFilesTitleProcessing->currentIndex());
    showFiles();
}

void frmImportAudio::removeSelectedFiles()
{
    // Selected items map to m_files indexes because the view mirrors the list in order.
    QList<int> rows;
    for (QTreeWidgetItem* item : lvwFiles->selectedItems())
        rows << lvwFiles->indexOfTopLevelItem(item);
    m_files.remove(rows);
    showFiles();
}

void frmImportAudio::setWizardButtons(bool enabled)
{
    cmdBack->setEnabled(enabled);
    cmdNext->setEnabled(enabled);
    cmdCancel->setEnabled(enabled);
}

void frmImportAudio::searchForMatches()
{
    if (!m_matches)
        return;
    // The Search button also acts as Stop while a search runs. endMatchSearch restores it once
    // ended fires.
    if (m_matches->isRunning()) {
        m_matches->stop();
        return;
    }
    const QList<ImportFileRow> ticked = m_files.tickedRows();
    // Only ticked rows are searched; with none ticked, the user gets a message and no search
    // starts.
    if (ticked.isEmpty()) {
        prompter().message(QStringLiteral("You must select at least 1 item to be imported before you can search for "
                                          "existing matching items on the Reredurid"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    // One top-level row is added per ticked file, in the same order as items, so each matchFound
    // index lands on the right file.
    treeMatches->clear();
    QList<ImportMatchSearch::Item> items;
    for (const ImportFileRow& row : ticked) {
        treeMatches->addTopLevelItem(new QTreeWidgetItem(QStringList{QFileInfo(row.fileName).fileName()}));
        items << ImportMatchSearch::Item{row.title, row.artist, row.desc};
    }
    // The search is also given the number of carts the store lists over its full cart range.
    const int carts = int(m_context.store->cartNumbers(CartStore::firstCartNumber(), CartStore::lastCartNumber()).size());
    // If the search does not start, the button keeps its search state and navigation stays
    // enabled.
    if (!m_matches->start(*m_context.general, items, carts))
        return;
    cmdSearchForMatches->setProperty("key", QStringLiteral("stop"));
    cmdSearchForMatches->setToolTip(QStringLiteral("Stop Searching"));
    // Navigation stays locked until endMatchSearch re-enables it.
    setWizardButtons(false);
}

// Connected to the search's ended signal, which follows both a finished search and a stopped one.
void frmImportAudio::endMatchSearch()
{
    cmdSearchForMatches->setProperty("key", QStringLiteral("searchaudiowall"));
    cmdSearchForMatches->setToolTip(QStringLiteral("Search for matching items on the Reredurid"));
    treeMatches->expandAll();
    setWizardButtons(true);
}

void frmImportAudio::fillSummary()
{
    // The plan covers the ticked rows only and uses the options as they are at this moment.
    m_summary = ImportPlan::allocate(m_files.tickedRows(), options(), *m_context.store);
    lvwSummary->clear();
    for (const SummaryRow& row : m_summary)
        lvwSummary->addTopLevelItem(
            new QTreeWidgetItem(QStringList{row.source, row.dest(), row.title, row.artist, row.desc, row.length}));
}

void frmImportAudio::runImport()
{
    // All navigation is locked for the whole run; only Stop is live.
    setWizardButtons(false);
    prgCurrent->setValue(0);
    prgOverall->setValue(0);
    lblCurrentStatus->clear();
    txtResults->clear();
    // A ticked link box clears delete-the-original before options() is read for the run, so the
    // run never gets both.
    if (chkFilesCreateLink->isChecked())
        chkFilesDeleteOriginal->setChecked(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ImportRun::Listener listener;
    listener.status = [this](const QString& text) { lblCurrentStatus->setText(text); };
    listener.addResult = [this](const QString& text) { txtResults->appendPlainText(text); };
    listener.appendResult = [this](const QString& text) {
        QTextCursor end = txtResults->textCursor();
        end.movePosition(QTextCursor::End);
        end.insertText(u' ' + text);
    };
    listener.currentProgress = [this](int percent) { prgCurrent->setValue(percent); };
    listener.overallProgress = [this](int percent) { prgOverall->setValue(percent); };
    // yield pumps the event loop during the run, which keeps the window painted and Stop
    // clickable. closeEvent and reject refuse while isImporting is true.
    listener.yield = [] { QCoreApplication::processEvents(); };
    // Each imported row is unticked by key and the list redrawn, so after a stopped run only the
    // rows not yet imported stay ticked.
    listener.rowImported = [this](const QString& key) {
        m_files.untick(key);
        showFiles();
    };
    cmdStopImport->setEnabled(true);
    // Runs on this thread and returns when the import ends or is stopped.
    const ImportRun::Outcome outcome = m_run->run(m_summary, m_files.size(), options(), listener);
    cmdStopImport->setEnabled(false);
    QApplication::restoreOverrideCursor();
    // Only a complete import moves on, by a direct jump, to the finish page. Any other outcome
    // re-enables Back and Cancel but leaves Next off.
    if (outcome == ImportRun::Outcome::Imported) {
        setBanner(Page::Finish, QStringLiteral("Finished Importing"), QString());
        lblFinish->setText(ImportWizardLogic::finishText(false));
        showPageDirectly(Page::Finish);
        return;
    }
    setWizardButtons(true);
    cmdNext->setEnabled(false);
}
