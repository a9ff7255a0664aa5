/*
 * Declares the Qt wizard window that sets a workstation up for a profile. It runs through a
 * general page, a data and Reredurid location page, a role page, a summary page and a finished
 * page, each made by its own build helper. Answers pass between the widgets and the SetupWizard
 * logic object through showAnswers and readAnswers. The WizardFrame base calls pageChanging and
 * pageChanged as the user moves between pages. finishing and applied both report m_applied, and
 * DisplaySetupWizard's result tells whether Finish applied the settings or the wizard was
 * cancelled.
 */
#pragma once

#include "core/ui/WizardFrame.h"
#include "setup/SetupWizard.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The setup wizard: sets a workstation up from one of the pre-defined roles.
class frmSetupWizard : public WizardFrame {
    Q_OBJECT
public:
    explicit frmSetupWizard(QWidget* parent = nullptr);

    // Runs the wizard for a profile; true when Finish applied the settings, false when
    // it was cancelled (nothing written).
    bool DisplaySetupWizard(const QString& profileName);

    bool applied() const { return m_applied; }
    const SetupWizard& logic() const { return m_logic; }

    // General Information
    QLabel* lblWelcome = nullptr;
    QLineEdit* txtStationName = nullptr;
    QLineEdit* txtComputerName = nullptr;
    // Data Location
    QLineEdit* txtDataLocation = nullptr;
    QPushButton* cmdBrowseData = nullptr;
    QLineEdit* txtDirectoryLocation = nullptr;
    QPushButton* cmdBrowseDirectory = nullptr;
    QLineEdit* txtRereduridLocation = nullptr;
    QPushButton* cmdBrowseReredurid = nullptr;
    QPushButton* cmdAdvanced = nullptr;
    QWidget* fraAdvanced = nullptr;
    QListWidget* lstRereduridLocations = nullptr;
    QPushButton* cmdBrowseRereduridLocation = nullptr;
    // Role Selection
    QRadioButton* optOnAirExclusive = nullptr;
    QRadioButton* optOnAirShared = nullptr;
    QRadioButton* optProduction = nullptr;
    QRadioButton* optAdministration = nullptr;
    QLabel* lblRoleDescription = nullptr;
    QRadioButton* optSingleStation = nullptr;
    QRadioButton* optMultiStation = nullptr;
    // Summary and the end
    QPlainTextEdit* txtSummary = nullptr;
    QLabel* lblFinished = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void pageChanging(int from, int to, bool& cancel, int& redirect) override;
    void pageChanged(int index) override;
    // Returns m_applied unchanged, so finishing reports true only once the settings have been
    // applied.
    bool finishing() override { return m_applied; }

private:
    QWidget* buildGeneralPage();
    QWidget* buildDataPage();
    QWidget* buildRolePage();
    QWidget* buildSummaryPage();
    QWidget* buildFinishedPage();
    void showAnswers();
    void readAnswers();
    void browse(QLineEdit* edit, const QString& title);
    void browseAdvancedLocation();
    void toggleAdvanced();
    void showRoleDescription();

    // The logic object is constructed with an empty profile name.
    SetupWizard m_logic{QString()};
    // Holds the role radio buttons as one group.
    QButtonGroup* m_roles = nullptr;
    bool m_applied = false;
    bool m_built = false;
};
