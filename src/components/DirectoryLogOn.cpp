// The Directory interface: who is logged on, what he may do, and his own password.

#include "components/DirectoryInterface.h"

#include "core/Prompter.h"
#include "components/ComponentDialogs.h"
#include "components/DirectoryChanges.h"
#include "components/DirectorySchema.h"
#include "components/DirectoryStatements.h"
#include "components/PasswordHash.h"
#include "components/SettingsProfile.h"

#include <pwd.h>
#include <unistd.h>

using namespace DirectoryStatements;

namespace {
const QString kWrongLogon = QStringLiteral("The login name or password is not correct.");
const QString kNoPasswordRight =
    QStringLiteral("You do not have the nescessary Security Permissions to change your password");
}  // namespace

// Reads the user row of that id through the shared user query and builds the record from it;
// nullopt when the Directory is closed, when the query fails, or when no row has that id.
std::optional<DirectoryUser> DirectoryInterface::userById(int id) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(db());
    QString error;
    if (!run(q, kUserColumns + " WHERE u.UserID = ?", {id}, error) || !q.next())
        return std::nullopt;
    return userFrom(q);
}

// Reads the logged-on user again by id, so that rights changed or a user deleted since the log-on
// take effect at once. Nullopt when nobody is logged on or when the record is gone.
std::optional<DirectoryUser> DirectoryInterface::storedCurrentUser() const
{
    return m_currentUser ? userById(m_currentUser->id) : std::nullopt;
}

// A user deleted since logging on counts as not logged on. On refusal the reason goes to
// lastError() and the caller gets false.
bool DirectoryInterface::requireLogon(const QString& what)
{
    if (!isOpen())
        return fail(kNotOpen);
    if (!storedCurrentUser())
        return fail("You must be logged in to the Brindle Directory before you can " + what);
    return true;
}

// Checks the rights the database holds now, not the copy kept at log-on. has() needs every bit of
// 'right': with stored rights 3 and RightSaveUsers (4), 3 & 4 is 0, so the call is refused.
bool DirectoryInterface::requireRight(unsigned right, const QString& refusal)
{
    const auto me = storedCurrentUser();
    if (me && me->has(right))
        return true;
    return fail(refusal);
}

// True at once when the changed user keeps RightSaveUsers. Otherwise another user must hold that
// right and have a non-empty password hash, because a user without a password cannot log on to use
// it. A failed query gives false, so the change is refused.
bool DirectoryInterface::keepsAnAdministrator(int changedUserId, unsigned newRights) const
{
    if ((newRights & RightSaveUsers) != 0)
        return true;
    QSqlQuery q(db());
    QString error;
    if (!run(q, QStringLiteral("SELECT Rights FROM Users WHERE UserID <> ? AND PasswordHash <> ''"), {changedUserId},
             error))
        return false;
    while (q.next())
        if ((q.value(0).toUInt() & RightSaveUsers) != 0)
            return true;
    return false;
}

// The hash is looked up by the login key, not the name as typed. An unknown name, a wrong password
// and a failed query all give the same nullopt, so the caller cannot tell them apart.
std::optional<DirectoryUser> DirectoryInterface::authenticate(const QString& loginName, const QString& password) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(db());
    QString error;
    if (!run(q, QStringLiteral("SELECT PasswordHash FROM Users WHERE LoginKey = ?"), {loginKey(loginName)}, error) ||
        !q.next() || !PasswordHash::verify(q.value(0).toString(), password))
        return std::nullopt;
    return findUser(loginName);
}

bool DirectoryInterface::logon()
{
    // The administrator just created is taken and cleared before logging on, so this shortcut is
    // used once only.
    if (m_newAdministrator) {
        const DirectoryUser admin = *m_newAdministrator;
        m_newAdministrator.reset();
        return logonAs(admin);
    }
    QString problem;
    QString loginName;
    // Each round shows the last name typed and the reason for the last refusal; only cancelling
    // the dialog ends the loop.
    for (;;) {
        const std::optional<Credentials> answer = m_dialogs.askLogon(loginName, problem);
        if (!answer)
            return false;
        loginName = answer->loginName;
        if (const auto user = authenticate(answer->loginName, answer->password))
            return logonAs(*user);
        // The name goes into the history only when it is a user's: a password typed into
        // the name box must not end up there.
        const auto known = findUser(answer->loginName);
        writeEvent(m_application, DirectoryAction::LogIn,
                   known ? QStringLiteral("Wrong password") : QStringLiteral("Unknown login name"), false, false,
                   known ? known->loginName : QString());
        problem = kWrongLogon;
    }
}

// Both conditions must hold: the profile loads, and its flag reads true.
bool DirectoryInterface::logonAsSystemUser()
{
    SettingsProfile profile;
    if (!profile.load(m_profileName) || !profile.value(QStringLiteral("Havrel"), QStringLiteral("LogonWithSystemUser")).toBool())
        return false;
    const auto user = findUser(systemUserName());
    return user && logonAs(*user);
}

// An empty name when the account has no entry; findUser then finds nobody.
QString DirectoryInterface::systemUserName()
{
    // The account's entry, not $USER, which any caller can set.
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
}

bool DirectoryInterface::logonAs(const DirectoryUser& user)
{
    // The stored record, not the caller's copy, says who this is and what he may do.
    const auto stored = findUser(user.loginName);
    if (!stored)
        return fail("The Login Name '" + user.loginName + "' cannot be found in the Directory");
    // The previous user's log-out is recorded and signalled before the new log-in, so the history
    // shows both events in order.
    logUserOut();
    m_currentUser = stored;
    writeEvent(m_application, DirectoryAction::LogIn, {}, true, false, stored->loginName);
    Q_EMIT contactLoggedIn(stored->loginName, stored->fullName);
    return true;
}

void DirectoryInterface::logUserOut()
{
    if (!m_currentUser)
        return;
    const QString name = m_currentUser->loginName;
    writeEvent(m_application, DirectoryAction::LogOut, {}, true, false, name);
    m_currentUser.reset();
    Q_EMIT contactLoggedOut(name);
}

bool DirectoryInterface::changePasswordDialog()
{
    // Checked first so that a refusal appears as a message rather than as a dialog that cannot
    // succeed; changePassword checks again on each attempt.
    if (!requireLogon(QStringLiteral("change your password")) || !requireRight(RightChangePassword, kNoPasswordRight)) {
        prompter().message(m_lastError, PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    QString problem;
    while (const std::optional<PasswordChange> change = m_dialogs.askPasswordChange(problem)) {
        if (changePassword(change->oldPassword, change->newPassword)) {
            prompter().message(QStringLiteral("Your password has been changed"), PromptButtons::Ok,
                               PromptIcon::Information);
            return true;
        }
        problem = m_lastError;
    }
    return false;
}

bool DirectoryInterface::changePassword(const QString& oldPassword, const QString& newPassword)
{
    if (!requireLogon(QStringLiteral("change your password")) || !requireRight(RightChangePassword, kNoPasswordRight))
        return false;
    // requireLogon has just found the stored record. The login name is taken from it, so a rename
    // made since log-on is used when checking the old password.
    const DirectoryUser me = *storedCurrentUser();
    if (!authenticate(me.loginName, oldPassword))
        return fail(QStringLiteral("The old password is not correct."));
    return storePassword(me.id, newPassword, DirectoryAction::PasswordChanged,
                         "Password changed by '" + me.loginName + "'");
}
