#pragma once

#include "components/DirectoryRecords.h"
#include "core/ui/WizardFrame.h"
#include "import/ImportFileList.h"
#include "import/ImportOptions.h"
#include "import/ImportWizardLogic.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CartStore;
class ImportMatchSearch;
class ImportRun;
class PlayoutGeneral;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

// The import wizard: where the audio comes from, the files, the carts, the format, the
// summary, the import and its outcome. The page rules are ImportWizardLogic's, the list's
// rules ImportFileList's, the import ImportRun's; the window shows what they decide.
class frmImportAudio : public WizardFrame {
    Q_OBJECT
public:
    struct Context {
        CartStore* store = nullptr;             // absent: the Reredurid is not initialised
        const PlayoutGeneral* general = nullptr;
        std::optional<DirectoryUser> user;      // the logged-on Directory user
        std::function<void()> selectCart;       // cmdSelectHDRef: pick a cart with the browser
    };

    explicit frmImportAudio(Context context, QWidget* parent = nullptr);
    ~frmImportAudio() override;

    // Mode 1: the CD page; mode 2: the files page with Files ("|" between paths); else the start.
    void DisplayWizard(int Mode, const QString& Files = {});
    // A cart chosen elsewhere (the browser's import request) becomes the starting cart.
    void setStartingCart(int cart);
    bool isImporting() const;
    // Files added by the add-folder command arrive from a worker; true while it reads.
    bool isReadingFolder() const;

    // Page 2's commands, as the buttons call them.
    void addFiles();
    void addFolder();
    void addFolderPath(const QString& folder);
    void removeSelectedFiles();
    void searchForMatches();
    // Page 5's format choice, by its place in offeredFormats().
    void chooseFormat(int index);

    // Controls by their names.
    QRadioButton* optImportFiles = nullptr;
    QRadioButton* optRipCD = nullptr;
    QRadioButton* optCopyAudiowall = nullptr;
    QRadioButton* optDownloadAudio = nullptr;
    QTreeWidget* lvwFiles = nullptr;
    QPushButton* cmdFilesAddFiles = nullptr;
    QPushButton* cmdFilesAddFolder = nullptr;
    QPushButton* cmdFileRemove = nullptr;
    QPushButton* cmdSearchForMatches = nullptr;
    QProgressBar* progScanForMatch = nullptr;
    QTreeWidget* treeMatches = nullptr;
    QComboBox* comboFilesTitleProcessing = nullptr;
    QComboBox* comboFileNameSeparator1 = nullptr;
    QComboBox* comboFileNameSeparator2 = nullptr;
    QCheckBox* chkFilesDeleteOriginal = nullptr;
    QCheckBox* chkFilesCreateLink = nullptr;
    QRadioButton* optAssignHDRefs = nullptr;
    QLineEdit* txtInitialHDRef = nullptr;
    QPushButton* cmdSelectHDRef = nullptr;
    QRadioButton* optReadHDRefs = nullptr;
    QCheckBox* chkOverwriteHDItems = nullptr;
    QRadioButton* optAudioFormatDefault = nullptr;
    QRadioButton* optAudioFormatConvert = nullptr;
    QPushButton* cmdAudioFormatConvert = nullptr;
    QLabel* lblAudioFormatConvert = nullptr;
    QRadioButton* optAudioFormatLeave = nullptr;
    QLabel* lblAudioFormatLeave = nullptr;
    QCheckBox* chkNormalise = nullptr;
    QLineEdit* txtNormalise = nullptr;
    QPushButton* cmdNormaliseDefault = nullptr;
    QCheckBox* chkLoudness = nullptr;
    QLineEdit* txtLoudness = nullptr;
    QTreeWidget* lvwSummary = nullptr;
    QLabel* lblSummaryNotes = nullptr;
    QLabel* lblCurrentStatus = nullptr;
    QProgressBar* prgCurrent = nullptr;
    QProgressBar* prgOverall = nullptr;
    QPlainTextEdit* txtResults = nullptr;
    QPushButton* cmdStopImport = nullptr;
    QCheckBox* chkSkipIntro = nullptr;
    QLabel* lblFinish = nullptr;

protected:
    void pageChanging(int from, int to, bool& cancel, int& redirect) override;
    void pageChanged(int index) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildWelcome();
    QWidget* buildChoose();
    QWidget* buildFiles();
    QWidget* buildCompactDisc();
    QWidget* buildCarts();
    QWidget* buildFormat();
    QWidget* buildSummary();
    QWidget* buildResults();
    QWidget* buildFinish();
    void setInitialChoices();
    // Shows the page without the page rules (opening, and after the import).
    void showPageDirectly(int page);

    ImportWizardLogic::State state() const;
    ImportOptions options() const;
    void addPaths(const QStringList& paths);
    void addRow(ImportFileRow row);
    void showFiles();
    static QTreeWidgetItem* itemFor(const ImportFileRow& row);
    void interpretAgain();
    void fillSummary();
    void runImport();
    void endMatchSearch();
    void setWizardButtons(bool enabled);

    Context m_context;
    bool m_initialised = false;
    ImportFileList m_files;
    QList<SummaryRow> m_summary;
    std::optional<AudioFormatNCT> m_chosenFormat;
    std::unique_ptr<ImportRun> m_run;
    ImportMatchSearch* m_matches = nullptr;
    QThread* m_folderReader = nullptr;
    std::shared_ptr<std::atomic_bool> m_folderCancelled;
    bool m_filling = false;
    bool m_jumping = false;
};
