/*
 * Builds the play logs report's options dialog from three framed sections plus a collate box,
 * fills it from a settings string through PlayLogsOptions, and turns the widgets back into a
 * PlayLogsOptions whenever it is asked. Judging the choice is left to PlayLogsOptions: accept asks
 * it for a refusal, and the Add button asks it before listing a computer. The section builders
 * have to run before load, because load fills the widgets they create. The static ask runs the
 * dialog modally and hands back the new settings string only when OK is accepted.
 */
#include "reports/ui/frmPlayLogsOptions.h"

#include "components/PlayoutGeneral.h"
#include "components/ui/dlgPickCart.h"
#include "core/Prompter.h"
#include "core/ui/DialogButtons.h"
#include "reports/ui/ctlDateRange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QPushButton* namedButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLineEdit* cartBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // A cart box takes at most 18 characters; nothing here checks that they are digits, and
    // options() passes the text on as typed.
    box->setMaxLength(18);
    return box;
}

QGroupBox* framed(const QString& title, QLayout* content, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    // The group box takes over the layout it is given, which is why each section builder returns a
    // new layout with no parent.
    box->setLayout(content);
    return box;
}

}  // namespace

frmPlayLogsOptions::frmPlayLogsOptions(const QString& settings, const PlayoutGeneral* general,
                                       const QString& stationDatabaseName, QWidget* parent)
    : QDialog(parent), m_general(general), m_stationDatabaseName(stationDatabaseName)
{
    setObjectName(QStringLiteral("frmPlayLogsOptions"));
    setWindowTitle(QStringLiteral("Play Logs Report Options"));
    chkCollate = new QCheckBox(QStringLiteral("Collate the plays (one line per cart, most played first)"), this);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    auto* layout = new QVBoxLayout(this);
    // Each section builder creates its widgets as a side effect; all of them must exist before the
    // load at the end of the constructor reads into them.
    layout->addWidget(framed(QStringLiteral("Carts"), cartRange(), this));
    layout->addWidget(framed(QStringLiteral("Played"), period(), this));
    layout->addWidget(chkCollate);
    layout->addWidget(framed(QStringLiteral("Played on these Computers (none: any Computer)"), computers(), this));
    layout->addWidget(OkCancelButtons(*this));
    // Loading comes last, once every widget exists; the current date is handed to fromSettings
    // along with the settings text.
    load(PlayLogsOptions::fromSettings(settings, QDate::currentDate()));
}

QLayout* frmPlayLogsOptions::cartRange()
{
    txtStartCart = cartBox(QStringLiteral("txtStartCart"), this);
    txtEndCart = cartBox(QStringLiteral("txtEndCart"), this);
    cmdBrowseCartStart = namedButton(QStringLiteral("cmdBrowseCartStart"), QStringLiteral("..."), this);
    cmdBrowseCartEnd = namedButton(QStringLiteral("cmdBrowseCartEnd"), QStringLiteral("..."), this);
    cmdBrowseCartStart->setToolTip(QStringLiteral("Choose the first cart from the Reredurid"));
    cmdBrowseCartEnd->setToolTip(QStringLiteral("Choose the last cart from the Reredurid"));
    // Each browse button fills only its own box, with the number of the cart picked.
    connect(cmdBrowseCartStart, &QPushButton::clicked, this,
            [this] { browseCart(txtStartCart, QStringLiteral("Which cart does the report start at?")); });
    connect(cmdBrowseCartEnd, &QPushButton::clicked, this,
            [this] { browseCart(txtEndCart, QStringLiteral("Which cart does the report end at?")); });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("From cart"), this));
    // A stretch factor of 1 gives the two cart boxes all the spare width, so the labels and browse
    // buttons keep their natural size.
    row->addWidget(txtStartCart, 1);
    row->addWidget(cmdBrowseCartStart);
    row->addWidget(new QLabel(QStringLiteral("to cart"), this));
    row->addWidget(txtEndCart, 1);
    row->addWidget(cmdBrowseCartEnd);
    return row;
}

QLayout* frmPlayLogsOptions::period()
{
    optPlayedRecently = new QRadioButton(QStringLiteral("Played"), this);
    optPlayedRecently->setObjectName(QStringLiteral("optPlayedRecently"));
    comboPlayedRecently = new QComboBox(this);
    comboPlayedRecently->setObjectName(QStringLiteral("comboPlayedRecently"));
    for (const PlayLogsOptions::Period& choice : PlayLogsOptions::periods())
        comboPlayedRecently->addItem(choice.text, choice.hours);
    optPlayedRange = new QRadioButton(QStringLiteral("Played between"), this);
    optPlayedRange->setObjectName(QStringLiteral("optPlayedRange"));
    dateRange = new ctlDateRange(this);
    // Both radio buttons share this dialog as parent and are auto-exclusive, so a change to either
    // toggles optPlayedRecently as well and one connection covers both.
    connect(optPlayedRecently, &QRadioButton::toggled, this, &frmPlayLogsOptions::showPeriodChoice);
    auto* grid = new QGridLayout;
    grid->addWidget(optPlayedRecently, 0, 0);
    grid->addWidget(comboPlayedRecently, 0, 1, Qt::AlignLeft);
    grid->addWidget(optPlayedRange, 1, 0);
    grid->addWidget(dateRange, 1, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

QLayout* frmPlayLogsOptions::computers()
{
    listComputers = new QListWidget(this);
    listComputers->setObjectName(QStringLiteral("listComputers"));
    comboComputers = new QComboBox(this);
    comboComputers->setObjectName(QStringLiteral("comboComputers"));
    // With no general the combo stays empty and the Add button below is disabled.
    if (m_general) {
        for (const StationComputer& computer : m_general->computers())
            comboComputers->addItem(computer.Name, computer.Number);
    }
    cmdAddComputer = namedButton(QStringLiteral("cmdAddComputer"), QStringLiteral("Add"), this);
    cmdRemoveComputer = namedButton(QStringLiteral("cmdRemoveComputer"), QStringLiteral("Remove"), this);
    // This is decided once, when the dialog is built; the combo's contents do not change
    // afterwards.
    cmdAddComputer->setEnabled(comboComputers->count() > 0);
    connect(cmdAddComputer, &QPushButton::clicked, this, &frmPlayLogsOptions::addComputer);
    connect(cmdRemoveComputer, &QPushButton::clicked, this, &frmPlayLogsOptions::removeComputer);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(comboComputers);
    buttons->addWidget(cmdAddComputer);
    buttons->addWidget(cmdRemoveComputer);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(listComputers, 1);
    row->addLayout(buttons);
    return row;
}

void frmPlayLogsOptions::load(const PlayLogsOptions& options)
{
    txtStartCart->setText(options.startCart);
    txtEndCart->setText(options.endCart);
    // Both buttons are set explicitly so that the range button ends up checked when playedRecently
    // is false.
    optPlayedRecently->setChecked(options.playedRecently);
    optPlayedRange->setChecked(!options.playedRecently);
    // The saved period index is used only in recent mode; otherwise the combo falls back to its
    // first entry.
    comboPlayedRecently->setCurrentIndex(options.playedRecently ? options.period : 0);
    dateRange->setPeriod(options.startDay, options.startTime, options.endDay, options.endTime);
    chkCollate->setChecked(options.collate);
    // Computers are appended to what the list already holds; load runs once, from the constructor,
    // while the list is still empty.
    for (int number : options.computers)
        addComputerItem(number);
    // Called directly because the toggled signal may not fire: when playedRecently is false,
    // optPlayedRecently stays unchecked, never changes state, and the combo would otherwise stay
    // enabled.
    showPeriodChoice();
}

void frmPlayLogsOptions::showPeriodChoice()
{
    comboPlayedRecently->setEnabled(optPlayedRecently->isChecked());
    dateRange->setEnabled(!optPlayedRecently->isChecked());
}

PlayLogsOptions frmPlayLogsOptions::options() const
{
    PlayLogsOptions options;
    options.startCart = txtStartCart->text();
    options.endCart = txtEndCart->text();
    options.playedRecently = optPlayedRecently->isChecked();
    // The period index and the date range are both read whichever mode is chosen, so the settings
    // keep both.
    options.period = comboPlayedRecently->currentIndex();
    options.startDay = dateRange->startDay();
    options.startTime = dateRange->startTime();
    options.endDay = dateRange->endDay();
    options.endTime = dateRange->endTime();
    options.collate = chkCollate->isChecked();
    for (int row = 0; row < listComputers->count(); ++row)
        options.computers << listComputers->item(row)->data(Qt::UserRole).toInt();
    return options;
}

QString frmPlayLogsOptions::settings() const { return options().toSettings(); }

void frmPlayLogsOptions::accept()
{
    const PlayLogsOptions chosen = options();
    // The period control is asked only when its period is the one chosen: it tells the user
    // itself what is wrong with it.
    const bool rangeAccepted = chosen.playedRecently || dateRange->validate();
    // Any refusal keeps the dialog open; its message is shown only when it has text, so a refusal
    // without text stops OK silently.
    if (const auto refusal = chosen.refusalOnOk(rangeAccepted)) {
        if (!refusal->text.isEmpty())
            prompter().message(refusal->text, PromptButtons::Ok, refusal->icon);
        return;
    }
    QDialog::accept();
}

void frmPlayLogsOptions::browseCart(QLineEdit* box, const QString& question)
{
    // pick gives nothing when the user cancels, and the box then keeps what it held.
    const std::optional<int> cart =
        dlgPickCart::pick(QStringLiteral("Play Logs Report - Choose a Cart"), question, m_general, m_stationDatabaseName, this);
    if (cart)
        box->setText(QString::number(*cart));
}

void frmPlayLogsOptions::addComputerItem(int number)
{
    QString name = m_general ? m_general->computerName(number) : QString();
    // A number the station gives no name, or any number when there is no general, is listed as,
    // for example, "Computer 7" for number 7.
    if (name.isEmpty())
        name = QStringLiteral("Computer %1").arg(number);
    // Passing listComputers to the constructor appends the item to that list and makes the list
    // its owner.
    auto* item = new QListWidgetItem(name, listComputers);
    item->setData(Qt::UserRole, number);
}

void frmPlayLogsOptions::addComputer()
{
    if (comboComputers->currentIndex() < 0)
        return;
    const int number = comboComputers->currentData().toInt();
    // The check runs on a snapshot of the dialog as it stands; on a refusal its message is shown
    // and nothing is listed, and the snapshot is then thrown away.
    PlayLogsOptions listed = options();
    if (const auto refusal = listed.addComputer(number)) {
        prompter().message(refusal->text, PromptButtons::Ok, refusal->icon);
        return;
    }
    addComputerItem(number);
    // The new item is made current so Remove acts on it straight away.
    listComputers->setCurrentRow(listComputers->count() - 1);
}

void frmPlayLogsOptions::removeComputer()
{
    // Deleting the item removes it from the list; with no current item this deletes a null
    // pointer, which does nothing.
    delete listComputers->currentItem();
}

std::optional<QString> frmPlayLogsOptions::ask(const QString& settings, const PlayoutGeneral* general,
                                               const QString& stationDatabaseName, QWidget* parent)
{
    // The dialog lives on the stack only for this call, so its settings are read before it is
    // destroyed.
    frmPlayLogsOptions dialog(settings, general, stationDatabaseName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}
