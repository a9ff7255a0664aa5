/*
 * Shows the setup wizard's logic as a five-page WizardFrame whose pages are built in Page order,
 * each with its heading and question. DisplaySetupWizard loads a SetupWizard for a profile, copies
 * its answers into the controls and runs the dialog modally. On every page move, pageChanging
 * copies the controls back into the answers. Moving forward, it checks the page being left, fills
 * the summary and, on the move to Finished, calls apply(). m_applied carries the outcome to the
 * caller and decides what closing the window means.
 */
#include "setup/ui/frmSetupWizard.h"

#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "core/ui/StationNameKeyFilter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

const QString kDataTitle = QStringLiteral("Select the Data Location folder");
const QString kDirectoryTitle = QStringLiteral("Select the Brindle Directory's folder");
const QString kRereduridTitle = QStringLiteral("Select the Reredurid Location folder");

// Creates a word-wrapped label, used for the longer texts on the pages.
QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

frmSetupWizard::frmSetupWizard(QWidget* parent) : WizardFrame(parent)
{
    setObjectName(QStringLiteral("frmSetupWizard"));
    setWindowTitle(QStringLiteral("Havrel v3 Setup Wizard"));
    setMinimumSize(560, 440);
    // The array must follow the Page enum, because page i is given pageHeading(i) and
    // pageQuestion(i).
    QWidget* pages[] = {buildGeneralPage(), buildDataPage(), buildRolePage(), buildSummaryPage(), buildFinishedPage()};
    // pageChanged does nothing until this flag is set, so no page change during construction can
    // reach the navigation buttons.
    m_built = true;
    for (int i = 0; i < SetupWizard::PageCount; ++i)
        addPage(pages[i], SetupWizard::pageHeading(i), SetupWizard::pageQuestion(i));
}

QWidget* frmSetupWizard::buildGeneralPage()
{
    auto* page = new QWidget(this);
    lblWelcome = named(wrapped(SetupWizard::welcomeText(), page), "lblWelcome");
    txtStationName = named(new QLineEdit(page), "txtStationName");
    // The filter is parented to the line edit, so it is destroyed along with the edit.
    txtStationName->installEventFilter(new StationNameKeyFilter(txtStationName));
    txtComputerName = named(new QLineEdit(page), "txtComputerName");
    auto* grid = new QGridLayout;
    auto* station = new QLabel(QStringLiteral("&Station Name:"), page);
    // The buddy lets the label's access key (Alt+S) move focus to the edit. The other labels on
    // these pages are set up the same way.
    station->setBuddy(txtStationName);
    auto* computer = new QLabel(QStringLiteral("&Computer Location:"), page);
    computer->setBuddy(txtComputerName);
    grid->addWidget(station, 0, 0);
    grid->addWidget(txtStationName, 0, 1);
    grid->addWidget(computer, 1, 0);
    grid->addWidget(txtComputerName, 1, 1);
    auto* column = new QVBoxLayout(page);
    column->addWidget(lblWelcome);
    column->addSpacing(12);
    column->addLayout(grid);
    column->addStretch();
    return page;
}

QWidget* frmSetupWizard::buildDataPage()
{
    auto* page = new QWidget(this);
    txtDataLocation = named(new QLineEdit(page), "txtDataLocation");
    cmdBrowseData = named(new QPushButton(QStringLiteral("Browse..."), page), "cmdBrowseData");
    txtDirectoryLocation = named(new QLineEdit(page), "txtDirectoryLocation");
    cmdBrowseDirectory = named(new QPushButton(QStringLiteral("Browse..."), page), "cmdBrowseDirectory");
    txtRereduridLocation = named(new QLineEdit(page), "txtRereduridLocation");
    cmdBrowseReredurid = named(new QPushButton(QStringLiteral("Browse..."), page), "cmdBrowseReredurid");
    cmdAdvanced = named(new QPushButton(QStringLiteral("&Advanced..."), page), "cmdAdvanced");

    auto* grid = new QGridLayout;
    const auto row = [&](int r, const QString& caption, QLineEdit* edit, QPushButton* button) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(button, r, 2);
    };
    row(0, QStringLiteral("&Data location:"), txtDataLocation, cmdBrowseData);
    row(1, QStringLiteral("Brindle D&irectory:"), txtDirectoryLocation, cmdBrowseDirectory);
    row(2, QStringLiteral("&Reredurid:"), txtRereduridLocation, cmdBrowseReredurid);

    // The full list of Reredurid locations stays hidden until Advanced is clicked.
    fraAdvanced = named(new QWidget(page), "fraAdvanced");
    lstRereduridLocations = named(new QListWidget(fraAdvanced), "lstRereduridLocations");
    cmdBrowseRereduridLocation = named(new QPushButton(QStringLiteral("Browse..."), fraAdvanced), "cmdBrowseRereduridLocation");
    auto* advancedRow = new QHBoxLayout(fraAdvanced);
    advancedRow->setContentsMargins(0, 0, 0, 0);
    advancedRow->addWidget(lstRereduridLocations, 1);
    advancedRow->addWidget(cmdBrowseRereduridLocation, 0, Qt::AlignTop);
    fraAdvanced->hide();

    auto* advancedButton = new QHBoxLayout;
    advancedButton->addStretch();
    advancedButton->addWidget(cmdAdvanced);
    auto* column = new QVBoxLayout(page);
    column->addLayout(grid);
    column->addLayout(advancedButton);
    column->addWidget(fraAdvanced, 1);
    column->addStretch();

    connect(cmdBrowseData, &QPushButton::clicked, this, [this] { browse(txtDataLocation, kDataTitle); });
    connect(cmdBrowseDirectory, &QPushButton::clicked, this, [this] { browse(txtDirectoryLocation, kDirectoryTitle); });
    connect(cmdBrowseReredurid, &QPushButton::clicked, this, [this] { browse(txtRereduridLocation, kRereduridTitle); });
    connect(cmdBrowseRereduridLocation, &QPushButton::clicked, this, &frmSetupWizard::browseAdvancedLocation);
    connect(cmdAdvanced, &QPushButton::clicked, this, &frmSetupWizard::toggleAdvanced);
    // The primary location is the first entry of the full list.
    connect(txtRereduridLocation, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Until showAnswers fills the list there is no row 0, and the edit changes nothing.
        if (QListWidgetItem* first = lstRereduridLocations->item(0); first && first->text() != text)
            first->setText(text);
    });
    // Only edits to row 0 reach the single edit. Extra locations exist only in the list.
    connect(lstRereduridLocations, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (lstRereduridLocations->row(item) == 0 && txtRereduridLocation->text() != item->text())
            txtRereduridLocation->setText(item->text());
    });
    return page;
}

QWidget* frmSetupWizard::buildRolePage()
{
    auto* page = new QWidget(this);
    optOnAirExclusive = named(new QRadioButton(SetupWizard::roleCaption(1), page), "optOnAirExclusive");
    optOnAirShared = named(new QRadioButton(SetupWizard::roleCaption(2), page), "optOnAirShared");
    optProduction = named(new QRadioButton(SetupWizard::roleCaption(3), page), "optProduction");
    optAdministration = named(new QRadioButton(SetupWizard::roleCaption(4), page), "optAdministration");
    // The button ids are the role numbers, so checkedId() is the role directly. It is -1 when
    // nothing is checked.
    m_roles = new QButtonGroup(this);
    m_roles->addButton(optOnAirExclusive, 1);
    m_roles->addButton(optOnAirShared, 2);
    m_roles->addButton(optProduction, 3);
    m_roles->addButton(optAdministration, 4);
    lblRoleDescription = named(wrapped(QString(), page), "lblRoleDescription");
    // Keeps room for two lines of text whichever description is shown.
    lblRoleDescription->setMinimumHeight(lblRoleDescription->fontMetrics().height() * 2);

    // A separate group makes the two station options exclusive of each other without affecting the
    // role buttons.
    auto* stations = new QButtonGroup(this);
    optSingleStation = named(new QRadioButton(SetupWizard::singleStationCaption(), page), "optSingleStation");
    optMultiStation = named(new QRadioButton(SetupWizard::multiStationCaption(), page), "optMultiStation");
    stations->addButton(optSingleStation);
    stations->addButton(optMultiStation);

    auto* column = new QVBoxLayout(page);
    for (QRadioButton* option : {optOnAirExclusive, optOnAirShared, optProduction, optAdministration})
        column->addWidget(option);
    column->addWidget(lblRoleDescription);
    column->addSpacing(8);
    column->addWidget(wrapped(SetupWizard::singleStationQuestion(), page));
    column->addWidget(optSingleStation);
    column->addWidget(optMultiStation);
    column->addStretch();
    // Acts only on the button being checked. The toggle of the button being unchecked carries on =
    // false and is ignored.
    connect(m_roles, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            showRoleDescription();
    });
    return page;
}

QWidget* frmSetupWizard::buildSummaryPage()
{
    auto* page = new QWidget(this);
    txtSummary = named(new QPlainTextEdit(page), "txtSummary");
    txtSummary->setReadOnly(true);
    auto* column = new QVBoxLayout(page);
    column->addWidget(txtSummary);
    return page;
}

QWidget* frmSetupWizard::buildFinishedPage()
{
    auto* page = new QWidget(this);
    lblFinished = named(wrapped(SetupWizard::finishedText(), page), "lblFinished");
    auto* column = new QVBoxLayout(page);
    column->addWidget(lblFinished);
    column->addStretch();
    return page;
}

bool frmSetupWizard::DisplaySetupWizard(const QString& profileName)
{
    // A fresh logic object each time, so no answers from an earlier run of the dialog carry over.
    m_logic = SetupWizard(profileName);
    m_applied = false;
    if (!m_logic.load()) {
        // The error is reported and the dialog never opens, so the caller gets false.
        brGeneral::ErrorText("starting the Setup Wizard for the profile '" + profileName + "'",
                             QStringLiteral("Not a usable profile name"));
        return false;
    }
    showAnswers();
    // A dialog shown again after an earlier run starts back on the first page.
    if (currentPage() != SetupWizard::GeneralInformation)
        goToPage(SetupWizard::GeneralInformation);
    exec();
    // True only if apply() succeeded during this run.
    return m_applied;
}

void frmSetupWizard::showAnswers()
{
    const SetupAnswers& a = m_logic.answers();
    txtStationName->setText(a.stationName);
    txtComputerName->setText(a.computerName);
    txtDataLocation->setText(a.dataLocation);
    txtDirectoryLocation->setText(a.directoryLocation);
    {
        // Signals are blocked so that filling the list sends no itemChanged into the edit. Setting
        // the edit afterwards writes row 0's own text back to it, which changes nothing.
        const QSignalBlocker blocker(lstRereduridLocations);
        lstRereduridLocations->clear();
        for (const QString& location : a.rereduridLocations) {
            auto* item = new QListWidgetItem(location, lstRereduridLocations);
            // Entries can be edited in place as well as browsed.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    txtRereduridLocation->setText(a.rereduridLocations.value(0));
    // An exclusive group will not let its checked button be unchecked. Exclusivity is turned off
    // so that role 0 can leave every role button clear.
    m_roles->setExclusive(false);
    for (QAbstractButton* option : m_roles->buttons())
        option->setChecked(m_roles->id(option) == a.role);
    m_roles->setExclusive(true);
    // With no role checked, checkedId() is -1, so the description is empty.
    showRoleDescription();
    (a.singleStation ? optSingleStation : optMultiStation)->setChecked(true);
}

void frmSetupWizard::readAnswers()
{
    SetupAnswers& a = m_logic.answers();
    a.stationName = txtStationName->text();
    a.computerName = txtComputerName->text();
    a.dataLocation = txtDataLocation->text();
    a.directoryLocation = txtDirectoryLocation->text();
    a.rereduridLocations.clear();
    // The list is the source of the locations. The single edit is used only when the list has no
    // rows.
    for (int i = 0; i < lstRereduridLocations->count(); ++i)
        a.rereduridLocations << lstRereduridLocations->item(i)->text();
    if (a.rereduridLocations.isEmpty())
        a.rereduridLocations << txtRereduridLocation->text();
    // -1 (no role checked) becomes 0, the value the logic treats as not chosen.
    a.role = qMax(0, m_roles->checkedId());
    // Anything other than a checked multi-station option counts as a single station.
    a.singleStation = !optMultiStation->isChecked();
}

void frmSetupWizard::browse(QLineEdit* edit, const QString& title)
{
    const QString folder = prompter().folder({title, edit->text()});
    // An empty folder result leaves the edit unchanged.
    if (!folder.isEmpty())
        edit->setText(folder);
}

void frmSetupWizard::browseAdvancedLocation()
{
    QListWidgetItem* item = lstRereduridLocations->currentItem();
    // Browsing needs a selected row. Without one the button does nothing.
    if (!item)
        return;
    const QString folder = prompter().folder({kRereduridTitle, item->text()});
    if (!folder.isEmpty())
        item->setText(folder);
}

void frmSetupWizard::toggleAdvanced()
{
    fraAdvanced->setVisible(!fraAdvanced->isVisible());
    // Selects the first row when the list opens with none selected, so Browse has a target at
    // once.
    if (fraAdvanced->isVisible() && !lstRereduridLocations->currentItem())
        lstRereduridLocations->setCurrentRow(0);
}

void frmSetupWizard::showRoleDescription() { lblRoleDescription->setText(SetupWizard::roleDescription(m_roles->checkedId())); }

void frmSetupWizard::pageChanging(int from, int to, bool& cancel, int&)
{
    // The answers are read on every move, backwards too, so they always hold what is on screen.
    readAnswers();
    // Moving back never checks the page being left.
    if (to < from)
        return;
    if (const QString problem = m_logic.pageProblem(from); !problem.isEmpty()) {
        prompter().message(problem, PromptButtons::Ok, PromptIcon::Exclamation);
        cancel = true;
        return;
    }
    // The summary is rebuilt every time the Summary page is entered, so it shows the latest
    // answers.
    if (to == SetupWizard::Summary)
        txtSummary->setPlainText(m_logic.summaryText());
    if (to == SetupWizard::Finished) {
        // Applied with messages shown. On failure the move is cancelled, so the user stays on
        // Summary to correct the answers.
        m_applied = m_logic.apply(false);
        cancel = !m_applied;
    }
}

void frmSetupWizard::pageChanged(int index)
{
    if (!m_built)
        return;
    // Once applied there is nothing to go back to or to cancel.
    const bool done = index == SetupWizard::Finished;
    // After the Finish the settings are written, so Cancel and Back are turned off on the last
    // page.
    cmdCancel->setEnabled(!done);
    if (done)
        cmdBack->setEnabled(false);
}

void frmSetupWizard::reject()
{
    // Once apply() has succeeded, closing the window counts as accepting it.
    if (m_applied)
        accept();
    else
        WizardFrame::reject();
}
