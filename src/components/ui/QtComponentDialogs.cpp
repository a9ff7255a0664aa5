/*
 * Builds each component dialog as a modal window on a stack-held DialogFrame, which lays out an
 * optional explanation, a red problem line, the caller's controls and OK/Cancel, in that order.
 * Each public method adds its controls and hands exec a check that returns the problem text, empty
 * when the dialog may close. It reads the controls back only after exec confirms. The controls are
 * created without a parent and become children of the dialog through its layout, so they live
 * exactly as long as the frame, and every read happens before the method returns. Cancel leaves
 * the caller's values untouched.
 */
#include "components/ui/QtComponentDialogs.h"

#include "components/AudioSettings.h"
#include "components/ImportLevels.h"
#include "components/PlayoutGeneral.h"
#include "components/hardware/ui/HardwareCardFields.h"
#include "components/ui/PlayerKeyFields.h"
#include "core/Prompter.h"
#include "core/ui/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace {

// A dialog with an explanation, a line for the last problem (lblProblem), the caller's
// controls and OK/Cancel (cmdOK/cmdCancel). OK closes it only when the check passes.
class DialogFrame {
public:
    // The QDialog is held by value, so the window and every control laid into it are destroyed
    // when the frame goes out of scope at the end of the calling method.
    DialogFrame(QWidget* parent, const QString& title, const QString& explanation) : m_dialog(parent)
    {
        m_dialog.setWindowTitle(title);
        // Installing the layout on the dialog here makes each widget later added to it a child of
        // the dialog.
        m_layout = new QVBoxLayout(&m_dialog);
        // An empty explanation adds no label, so the problem line comes first.
        if (!explanation.isEmpty()) {
            auto* label = new QLabel(explanation);
            label->setWordWrap(true);
            m_layout->addWidget(label);
        }
        m_problem = new QLabel;
        m_problem->setObjectName(QStringLiteral("lblProblem"));
        m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
        m_problem->setWordWrap(true);
        m_layout->addWidget(m_problem);
        // Starts hidden. A problem passed in by the caller, such as one from an earlier failed
        // attempt, is shown by calling showProblem again before exec.
        showProblem({});
    }

    QDialog& dialog() { return m_dialog; }
    QVBoxLayout* layout() { return m_layout; }

    void showProblem(const QString& text)
    {
        m_problem->setText(text);
        // The line takes no space when empty, so the dialog does not reserve a blank row for it.
        m_problem->setVisible(!text.isEmpty());
    }

    // Shows the dialog until OK passes 'check' (which answers the problem, empty when
    // none) or the user cancels. True when confirmed.
    bool exec(std::function<QString()> check)
    {
        // The buttons are added after the caller's controls, so they sit at the bottom of the
        // layout.
        QDialogButtonBox* buttons = NamedOkCancelButtons();
        QObject::connect(buttons, &QDialogButtonBox::rejected, &m_dialog, &QDialog::reject);
        // OK does not close by itself: the check runs on each press, its answer replaces the shown
        // problem, and only an empty answer accepts. An empty std::function counts as passing,
        // which is how askLogon and editDirectorySettings get a plain OK.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &m_dialog, [this, check] {
            const QString problem = check ? check() : QString();
            showProblem(problem);
            if (problem.isEmpty())
                m_dialog.accept();
        });
        m_layout->addWidget(buttons);
        // exec blocks in a local event loop until the lambda accepts or Cancel rejects.
        return m_dialog.exec() == QDialog::Accepted;
    }

private:
    QDialog m_dialog;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_problem = nullptr;
};

// Named fields let window tests find them; a password field masks its text.
QLineEdit* lineEdit(const char* name, const QString& text = {}, bool password = false)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Takes the already trimmed name. It rejects empty names, any slash or backslash, and a leading
// dot: "Studio 1" passes, while "a/b" and ".hidden" fail.
bool usableProfileName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.startsWith('.');
}

// A login name and password pair of fields, with a confirmation field when asked.
struct CredentialFields {
    QLineEdit* login;
    QLineEdit* password;
    // Stays null when no confirmation is asked for, so only callers that pass withConfirmation may
    // read it.
    QLineEdit* confirm = nullptr;

    // Focus goes to the password when a login name is given and to the login field otherwise, so
    // the user starts on the first field that is empty.
    CredentialFields(QVBoxLayout* layout, const QString& loginName, bool withConfirmation)
    {
        auto* form = new QFormLayout;
        login = lineEdit("txtLoginName", loginName);
        password = lineEdit("txtPassword", {}, true);
        form->addRow(QStringLiteral("&Login name:"), login);
        form->addRow(QStringLiteral("&Password:"), password);
        if (withConfirmation) {
            confirm = lineEdit("txtConfirmPassword", {}, true);
            form->addRow(QStringLiteral("&Confirm password:"), confirm);
        }
        layout->addLayout(form);
        (loginName.isEmpty() ? login : password)->setFocus();
    }

    // The login name is trimmed, but the password is taken exactly as typed, spaces included.
    Credentials value() const { return {login->text().trimmed(), password->text()}; }
};

}  // namespace

// Returns an empty string on cancel; since usableProfileName rejects empty names, an empty result
// never means a chosen profile.
QString QtComponentDialogs::chooseProfile(const QStringList& existing, const QString& suggested)
{
    DialogFrame frame(m_parent, QStringLiteral("Choose Settings Profile"),
                      QStringLiteral("Choose the settings profile for this workstation, or type a name for a new one."));
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("comboProfile"));
    // Editable so the user can type a name that is not in 'existing'; the suggested text is shown
    // even when the list lacks it.
    combo->setEditable(true);
    combo->addItems(existing);
    combo->setCurrentText(suggested);
    frame.layout()->addWidget(combo);
    // The check and the result both trim, so " Studio " is accepted and returned as "Studio".
    const bool ok = frame.exec([combo] {
        return usableProfileName(combo->currentText().trimmed())
                   ? QString()
                   : QStringLiteral("Enter a name for the profile (without slashes).");
    });
    return ok ? combo->currentText().trimmed() : QString();
}

bool QtComponentDialogs::editDataLocation(QString& dataLocation)
{
    DialogFrame frame(m_parent, QStringLiteral("Havrel Settings"),
                      QStringLiteral("The data location holds the Station Database, the reports and the commands of "
                                     "this workstation."));
    auto* row = new QHBoxLayout;
    auto* edit = lineEdit("txtDataLocation", dataLocation);
    auto* browse = button("cmdBrowse", QStringLiteral("&Browse..."));
    row->addWidget(new QLabel(QStringLiteral("&Data location:")));
    row->addWidget(edit, 1);
    row->addWidget(browse);
    frame.layout()->addLayout(row);
    // Browsing starts at whatever the field holds; an empty answer from the folder prompt leaves
    // the text as it was.
    QObject::connect(browse, &QPushButton::clicked, edit, [edit] {
        const QString chosen = prompter().folder({QStringLiteral("Choose the Data Location"), edit->text()});
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    // Widens the dialog to 520 pixels for long paths but keeps the height the layout asks for.
    frame.dialog().resize(520, frame.dialog().sizeHint().height());
    if (!frame.exec([edit] {
            return edit->text().trimmed().isEmpty() ? QStringLiteral("Enter the folder of the data location.") : QString();
        }))
        return false;
    // Written back only on OK, trimmed the same way the check tested it.
    dataLocation = edit->text().trimmed();
    return true;
}

bool QtComponentDialogs::editAudioLocations(QStringList& locations)
{
    DialogFrame frame(m_parent, QStringLiteral("Reredurid Locations"),
                      QStringLiteral("The folders that hold the carts' audio. New audio goes to the first one."));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("lstLocations"));
    // Every entry, whether starting or added, is editable in place, so a path can be corrected
    // without removing it.
    for (const QString& folder : locations) {
        auto* item = new QListWidgetItem(folder, list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    auto* add = button("cmdAdd", QStringLiteral("&Add..."));
    auto* remove = button("cmdRemove", QStringLiteral("&Remove"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    frame.layout()->addWidget(list);
    frame.layout()->addLayout(buttons);
    QObject::connect(add, &QPushButton::clicked, list, [list] {
        const QString chosen = prompter().folder({QStringLiteral("Add a Reredurid Location"), {}});
        if (!chosen.isEmpty()) {
            auto* item = new QListWidgetItem(chosen, list);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    });
    // Removes the current item only; with no current item this deletes a null pointer, which does
    // nothing.
    QObject::connect(remove, &QPushButton::clicked, list, [list] { delete list->currentItem(); });
    // Blank and whitespace-only entries are dropped and the rest are trimmed, in list order, so
    // the first folder (where new audio goes) stays first. Both the check and the result use it,
    // so what passed the check is what is returned.
    const auto folders = [list] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->text().trimmed().isEmpty())
                out << list->item(i)->text().trimmed();
        return out;
    };
    if (!frame.exec([folders] {
            return folders().isEmpty() ? QStringLiteral("Add at least one folder for the audio.") : QString();
        }))
        return false;
    locations = folders();
    return true;
}

std::optional<Credentials> QtComponentDialogs::askFirstAdministrator(const QString& problem)
{
    DialogFrame frame(m_parent, QStringLiteral("Create the Directory Administrator"),
                      QStringLiteral("This Directory has no users yet. Choose the login name and password of its "
                                     "first administrator."));
    // Shows the problem from the caller's previous attempt until OK is pressed again.
    frame.showProblem(problem);
    // The confirmation field is requested, so fields.confirm is not null in the check below.
    CredentialFields fields(frame.layout(), {}, true);
    // Only the two passwords are compared here, exactly as typed.
    if (!frame.exec([&fields] {
            return fields.password->text() == fields.confirm->text() ? QString()
                                                                     : QStringLiteral("The passwords do not match.");
        }))
        return std::nullopt;
    return fields.value();
}

std::optional<Credentials> QtComponentDialogs::askLogon(const QString& loginName, const QString& problem)
{
    DialogFrame frame(m_parent, QStringLiteral("Logon to Havrel"), {});
    frame.showProblem(problem);
    CredentialFields fields(frame.layout(), loginName, false);
    // No check: OK always closes, and the caller judges the credentials and may call again with a
    // problem.
    if (!frame.exec({}))
        return std::nullopt;
    return fields.value();
}

namespace {

// The station's import levels in the Audio Settings dialog: the peak normalise level, and
// loudness normalisation with its target and true-peak ceiling.
class ImportLevelFields {
public:
    // The target field falls back to the default loudness target when none is set, so ticking the
    // box starts from a usable value.
    ImportLevelFields(QVBoxLayout* layout, const ImportLevelsChoice& levels)
    {
        auto* group = new QGroupBox(QStringLiteral("Imported audio (for the whole station)"));
        group->setObjectName(QStringLiteral("fraImportLevels"));
        auto* form = new QFormLayout(group);
        normalise = lineEdit("txtNormaliseLevel", ImportLevels::text(levels.normaliseLevel));
        normalise->setToolTip(QStringLiteral("The peak level the import normalises to, in percent (0: off)"));
        loudness = new QCheckBox(QStringLiteral("Normalise the &loudness in place of the peak"));
        loudness->setObjectName(QStringLiteral("chkLoudness"));
        loudness->setChecked(levels.loudnessTarget.has_value());
        target = lineEdit("txtLoudnessTarget",
                          ImportLevels::text(levels.loudnessTarget.value_or(PlayoutGeneral::DefaultLoudnessTarget)));
        target->setToolTip(QStringLiteral("Integrated loudness by EBU R 128, from -70 to 0 LUFS"));
        ceiling = lineEdit("txtTruePeakCeiling", ImportLevels::text(levels.truePeakCeiling));
        ceiling->setToolTip(QStringLiteral("The gain never lifts the true peak above this, from -20 to 0 dBTP"));
        form->addRow(QStringLiteral("Peak &normalise level (%):"), normalise);
        form->addRow(loudness);
        form->addRow(QStringLiteral("Loudness &target (LUFS):"), target);
        form->addRow(QStringLiteral("True-peak &ceiling (dBTP):"), ceiling);
        // Target and ceiling apply only to loudness normalisation, so they are enabled with the
        // box. Calling follow once sets the starting state, since toggled fires only on changes.
        const auto follow = [this] {
            target->setEnabled(loudness->isChecked());
            ceiling->setEnabled(loudness->isChecked());
        };
        // The group is the connection's context, so the connection ends with the group. The lambda
        // captures this, which the caller keeps alive in an optional for the dialog's life.
        QObject::connect(loudness, &QCheckBox::toggled, group, follow);
        follow();
        layout->addWidget(group);
    }

    // The problem with the typed levels (empty when none); 'levels' gets them when none.
    QString read(ImportLevelsChoice& levels) const
    {
        return ImportLevels::fromTexts(normalise->text(), loudness->isChecked(), target->text(), ceiling->text(),
                                       levels);
    }

private:
    QLineEdit* normalise;
    QCheckBox* loudness;
    QLineEdit* target;
    QLineEdit* ceiling;
};

}  // namespace

bool QtComponentDialogs::editAudioSettings(AudioSettingsChoice& settings)
{
    DialogFrame frame(m_parent, QStringLiteral("Audio Settings"),
                      QStringLiteral("The cart players of this workstation and the audio engine's diagnostics."));
    auto* form = new QFormLayout;
    auto* players = new QSpinBox;
    players->setObjectName(QStringLiteral("txtNumberPlayers"));
    // QSpinBox clamps setValue into this range, so a stored count outside 1..MaximumPlayers shows
    // as the nearest bound.
    players->setRange(1, AudioSettings::MaximumPlayers);
    players->setValue(settings.numberPlayers);
    auto* debug = new QComboBox;
    debug->setObjectName(QStringLiteral("cmbEngineDebug"));
    debug->addItems({QStringLiteral("Off"), QStringLiteral("Normal"), QStringLiteral("Medium"), QStringLiteral("Full")});
    // Clamped to the four entries' indexes, so a stored 7 shows as Full and -1 as Off.
    debug->setCurrentIndex(std::clamp(settings.engineDebug, 0, 3));
    form->addRow(QStringLiteral("Number of cart &players:"), players);
    form->addRow(QStringLiteral("Audio engine &diagnostics:"), debug);
    frame.layout()->addLayout(form);
    // The import level fields appear only when the caller passes import levels; otherwise 'levels'
    // stays a default and is never written back.
    std::optional<ImportLevelFields> levelFields;
    if (settings.importLevels)
        levelFields.emplace(frame.layout(), *settings.importLevels);
    ImportLevelsChoice levels = settings.importLevels.value_or(ImportLevelsChoice{});
    // Given the player spin box so that the standard keys follow the number of players while the
    // dialog is open.
    auto* keys = new PlayerKeyFields(settings.playerKeys, players);
    frame.layout()->addWidget(keys);
    const HardwareCardFields cards(frame.layout(), settings.hardwareCards);
    std::optional<HardwareCards> chosenCards;
    std::optional<PlayerKeyMap> chosenKeys;
    // Checks run in order (import levels, player keys, hardware cards) and stop at the first
    // problem. chosenKeys and chosenCards are assigned inside the check, so after a confirmed exec
    // they hold the values from the pass that closed the dialog.
    if (!frame.exec([&] {
            if (levelFields)
                if (QString problem = levelFields->read(levels); !problem.isEmpty())
                    return problem;
            QString problem;
            chosenKeys = keys->value(problem);
            if (!chosenKeys)
                return problem;
            // cards.value writes its problem into the same string; the dialog closes only when
            // that string stays empty.
            chosenCards = cards.value(problem);
            return problem;
        }))
        return false;
    // Everything is read back here, after exec and before the frame and its controls are
    // destroyed.
    settings.numberPlayers = players->value();
    settings.engineDebug = debug->currentIndex();
    if (settings.importLevels)
        settings.importLevels = levels;
    settings.hardwareCards = *chosenCards;
    settings.playerKeys = *chosenKeys;
    return true;
}

bool QtComponentDialogs::editDirectorySettings(DirectorySettingsChoice& settings, const QString& problem)
{
    DialogFrame frame(m_parent, QStringLiteral("Brindle Directory Settings"),
                      QStringLiteral("Where this workstation finds the Directory of contacts and users: a folder, or "
                                     "the station's database server. Changes take effect the next time you start."));
    // Shows why the caller came back to these settings, until OK is pressed.
    frame.showProblem(problem);
    auto* form = new QFormLayout;
    QLineEdit* folder = lineEdit("txtDirectoryFolder", settings.folder);
    // The placeholders say what an empty field means, so blanks are kept and returned as empty
    // strings.
    folder->setPlaceholderText(QStringLiteral("(the data location)"));
    QLineEdit* server = lineEdit("txtDirectoryServer", settings.serverConnect);
    server->setPlaceholderText(QStringLiteral("(none: the Directory file in the folder)"));
    QLineEdit* name = lineEdit("txtDirectoryDatabase", settings.databaseName);
    form->addRow(QStringLiteral("&Folder:"), folder);
    form->addRow(QStringLiteral("&Server connection:"), server);
    form->addRow(QStringLiteral("Database &name:"), name);
    frame.layout()->addLayout(form);
    // No check: any text, blanks included, is accepted.
    if (!frame.exec({}))
        return false;
    // Assigned in the order folder, server connection, database name, each trimmed.
    settings = {folder->text().trimmed(), server->text().trimmed(), name->text().trimmed()};
    return true;
}

std::optional<PasswordChange> QtComponentDialogs::askPasswordChange(const QString& problem)
{
    DialogFrame frame(m_parent, QStringLiteral("Change Password"), {});
    frame.showProblem(problem);
    auto* form = new QFormLayout;
    QLineEdit* old = lineEdit("txtOldPassword", {}, true);
    QLineEdit* fresh = lineEdit("txtNewPassword", {}, true);
    QLineEdit* confirm = lineEdit("txtConfirmPassword", {}, true);
    form->addRow(QStringLiteral("&Old password:"), old);
    form->addRow(QStringLiteral("&New password:"), fresh);
    form->addRow(QStringLiteral("&Confirm new password:"), confirm);
    frame.layout()->addLayout(form);
    // The old password is only collected here, not checked; the caller judges it.
    old->setFocus();
    if (!frame.exec([fresh, confirm] {
            return fresh->text() == confirm->text() ? QString() : QStringLiteral("The new passwords do not match.");
        }))
        return std::nullopt;
    // Both passwords are returned untrimmed, exactly as the check compared them.
    return PasswordChange{old->text(), fresh->text()};
}
