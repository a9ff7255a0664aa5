// The Directory interface: contacts and the users among them.

#include "components/DirectoryInterface.h"

#include "components/DirectoryChanges.h"
#include "components/DirectorySchema.h"
#include "components/DirectoryStatements.h"
#include "components/PasswordHash.h"

using namespace DirectoryStatements;

namespace {
// Shown when the contact being saved stays personal to the saving user and that user lacks the
// right to save personal contacts.
const QString kNoPersonalRight =
    QStringLiteral("You do not have the nescessary Security Permissions to save Personal Contacts into the Directory");
const QString kNoDeleteRight = QStringLiteral("You do not have the correct permissions to delete Contacts");

// The thirteen columns that contactFrom reads by position. The left join on Users gives a user's
// login name and, through COALESCE, an empty string for any other contact. saveContact reads that
// empty name as "not a user".
const QString kContactColumns = QStringLiteral(
    "SELECT c.ContactID, c.OwnerID, c.FullName, c.JobTitle, c.Company, c.Category, c.Address, c.PhoneNumbers,"
    " c.FaxNumber, c.MobileNumber, c.EMailAddresses, c.WebSites, COALESCE(u.LoginName, '')"
    " FROM Contacts c LEFT JOIN Users u ON u.UserID = c.ContactID");

// Reads the row by column index, so the order here must match kContactColumns exactly.
DirectoryContact contactFrom(const QSqlQuery& q)
{
    DirectoryContact c;
    c.id = q.value(0).toInt();
    c.ownerId = q.value(1).toInt();
    c.fullName = q.value(2).toString();
    c.jobTitle = q.value(3).toString();
    c.company = q.value(4).toString();
    c.category = q.value(5).toString();
    c.address = q.value(6).toString();
    c.phoneNumbers = q.value(7).toString();
    c.faxNumber = q.value(8).toString();
    c.mobileNumber = q.value(9).toString();
    c.emailAddresses = q.value(10).toString();
    c.webSites = q.value(11).toString();
    c.loginName = q.value(12).toString();
    return c;
}

// Both carts at zero means the user has no personal edit area, and that passes. Otherwise the
// range must start at cart 1 or later and must not run backwards. For example, 5..5 and 5..9 pass,
// while 0..3 and 5..4 fail.
QString editAreaProblem(const DirectoryUser& user)
{
    if (user.firstCart == 0 && user.lastCart == 0)
        return {};
    if (user.firstCart < 1 || user.lastCart < user.firstCart)
        return QStringLiteral("The personal edit area must run from a first cart to the same or a later last cart");
    return {};
}

// Reads any contact by id with no check on who owns it. It is absent when the query fails or no
// row matches, and the query's error text is dropped.
std::optional<DirectoryContact> contactById(const QSqlDatabase& db, int id)
{
    QSqlQuery q(db);
    QString error;
    if (!run(q, kContactColumns + " WHERE c.ContactID = ?", {id}, error) || !q.next())
        return std::nullopt;
    return contactFrom(q);
}

// The id of the user holding a login name, other than 'exceptId'; 0 when none.
int userIdOfLogin(const QSqlDatabase& db, const QString& loginName, int exceptId)
{
    // Matches on LoginKey, so two login names that give the same key count as the same login. A
    // failed query also gives 0.
    QSqlQuery q(db);
    QString error;
    if (!run(q, QStringLiteral("SELECT UserID FROM Users WHERE LoginKey = ? AND UserID <> ?"),
             {loginKey(loginName), exceptId}, error) ||
        !q.next())
        return 0;
    return q.value(0).toInt();
}
}  // namespace

// Runs inside the caller's transaction and never commits. The new id comes from nextId over
// Contacts.ContactID and is used for both the shared contact row (OwnerID 0) and the Users row. An
// empty error text at the failure can only mean that nextId gave no id. On success the id is
// written back into 'user', and both tables are published with the transaction.
bool DirectoryInterface::insertUser(DirectoryTransaction& transaction, DirectoryUser& user, const QString& hash)
{
    const QSqlDatabase database = db();
    const int id = int(nextId(database, QStringLiteral("Contacts"), QStringLiteral("ContactID")));
    QSqlQuery q(database);
    QString error;
    if (id <= 0 ||
        !run(q, QStringLiteral("INSERT INTO Contacts (ContactID, OwnerID, FullName) VALUES (?, 0, ?)"), {id, user.fullName},
             error) ||
        !run(q,
             QStringLiteral("INSERT INTO Users (UserID, LoginName, LoginKey, PasswordHash, Rights, FirstCart, LastCart)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {id, user.loginName, loginKey(user.loginName), hash, user.rights, user.firstCart, user.lastCart}, error))
        return fail(error.isEmpty() ? QStringLiteral("No new identifier could be given") : error);
    user.id = id;
    transaction.publish(DirectoryChanges::contacts(), id);
    transaction.publish(DirectoryChanges::users(), id);
    return true;
}

// The login name, password, edit area and hash are all checked before the transaction opens. Only
// the rights check and the duplicate-login check run inside it, so they see the Directory as it is
// at the write.
bool DirectoryInterface::addUser(DirectoryUser& user, const QString& password)
{
    if (!isOpen())
        return fail(kNotOpen);
    // The trimmed name is written back into the caller's user, so the stored name and the checks
    // use the same spelling.
    user.loginName = user.loginName.trimmed();
    if (user.loginName.isEmpty())
        return fail(QStringLiteral("You must enter a login name."));
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return fail(problem);
    if (const QString problem = editAreaProblem(user); !problem.isEmpty())
        return fail(problem);
    // Hashing is slow on purpose: done before the write lock is taken.
    const QString hash = PasswordHash::hash(password);
    if (hash.isEmpty())
        return fail(QStringLiteral("The password could not be protected"));

    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    // Only the first administrator of an empty Directory is added without a logged-on
    // user allowed to save users.
    if (userCount() > 0 && (!requireLogon(QStringLiteral("save any Users")) || !requireRight(RightSaveUsers, kNoUserRight)))
        return false;
    // Passing 0 as the id to skip means every existing user is compared, since no user holds id 0
    // as an exception here.
    if (userIdOfLogin(db(), user.loginName, 0) != 0)
        return fail("The Login Name '" + user.loginName + "' is already used in the Directory");
    // The user rows and the history event are written in one transaction, and any failure returns
    // before commit().
    if (!insertUser(transaction, user, hash) ||
        !writeDirectoryEvent(transaction, DirectoryAction::UserSaved, "Added user '" + user.loginName + "'", true))
        return false;
    if (!transaction.commit())
        return fail(transaction.error());
    return true;
}

// Changes the login, rights, edit area and full name, but never the password (see resetPassword).
// A logged-on user with the right to save users is required, even on a Directory that has only one
// user.
bool DirectoryInterface::saveUser(const DirectoryUser& user)
{
    if (!requireLogon(QStringLiteral("save any Users")) || !requireRight(RightSaveUsers, kNoUserRight))
        return false;
    const QString login = user.loginName.trimmed();
    if (login.isEmpty())
        return fail(QStringLiteral("You must enter a login name."));
    if (const QString problem = editAreaProblem(user); !problem.isEmpty())
        return fail(problem);
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    // The existence check runs inside the transaction, so a user deleted by another workstation
    // since the caller read it is refused.
    if (!userById(user.id))
        return fail(QStringLiteral("The user cannot be found in the Directory"));
    if (userIdOfLogin(db(), login, user.id) != 0)
        return fail("The Login Name '" + login + "' is already used in the Directory");
    // Checked with the rights being saved. This stops an edit that would take the right to save
    // users from the last user who has it.
    if (!keepsAnAdministrator(user.id, user.rights))
        return fail(QStringLiteral("The Directory must keep at least one user who may save Users"));
    QSqlQuery q(db());
    QString error;
    if (!run(q,
             QStringLiteral("UPDATE Users SET LoginName = ?, LoginKey = ?, Rights = ?, FirstCart = ?, LastCart = ?"
                            " WHERE UserID = ?"),
             {login, loginKey(login), user.rights, user.firstCart, user.lastCart, user.id}, error) ||
        !run(q, QStringLiteral("UPDATE Contacts SET FullName = ? WHERE ContactID = ?"), {user.fullName, user.id}, error))
        return fail(error);
    transaction.publish(DirectoryChanges::users(), user.id);
    transaction.publish(DirectoryChanges::contacts(), user.id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::UserSaved, "Changed user '" + login + "'", true))
        return false;
    // fail() always returns false, so the result is whether the commit succeeded, with its error
    // recorded when it did not.
    return transaction.commit() || fail(transaction.error());
}

// The user is found by login key, so any spelling that gives the same key resets the same user.
// The stored spelling is the one written to the history notes.
bool DirectoryInterface::resetPassword(const QString& loginName, const QString& newPassword)
{
    if (!requireLogon(QStringLiteral("save any Users")) || !requireRight(RightSaveUsers, kNoUserRight))
        return false;
    const auto user = findUser(loginName);
    if (!user)
        return fail("The Login Name '" + loginName.trimmed() + "' cannot be found in the Directory");
    return storePassword(user->id, newPassword, DirectoryAction::PasswordReset,
                         "Password reset for '" + user->loginName + "'");
}

// Checks and hashes the password before the transaction opens. The hash is written, the user is
// published, and an event is written with the caller's action code and notes.
bool DirectoryInterface::storePassword(int userId, const QString& password, int actionCode, const QString& notes)
{
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return fail(problem);
    const QString hash = PasswordHash::hash(password);
    if (hash.isEmpty())
        return fail(QStringLiteral("The password could not be protected"));
    DirectoryTransaction transaction(db(), m_changes);
    QSqlQuery q(db());
    QString error;
    if (!transaction.started() ||
        !run(q, QStringLiteral("UPDATE Users SET PasswordHash = ? WHERE UserID = ?"), {hash, userId}, error))
        return fail(transaction.started() ? error : transaction.error());
    transaction.publish(DirectoryChanges::users(), userId);
    if (!writeDirectoryEvent(transaction, actionCode, notes, true))
        return false;
    return transaction.commit() || fail(transaction.error());
}

// Gives 0 when the Directory is closed or the count cannot be read. addUser and finishOpen both
// treat 0 as an empty Directory.
int DirectoryInterface::userCount() const
{
    if (!isOpen())
        return 0;
    QSqlQuery q(db());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM Users")) && q.next() ? q.value(0).toInt() : 0;
}

// Sorted by LoginKey; the list is empty when the Directory is closed or the query fails.
QList<DirectoryUser> DirectoryInterface::users() const
{
    QList<DirectoryUser> out;
    if (!isOpen())
        return out;
    QSqlQuery q(db());
    if (q.exec(kUserColumns + " ORDER BY u.LoginKey"))
        while (q.next())
            out.append(userFrom(q));
    return out;
}

std::optional<DirectoryUser> DirectoryInterface::findUser(const QString& loginName) const
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(db());
    QString error;
    if (!run(q, kUserColumns + " WHERE u.LoginKey = ?", {loginKey(loginName)}, error) || !q.next())
        return std::nullopt;
    return userFrom(q);
}

// Gives every shared contact (OwnerID 0) plus the logged-on user's personal ones. With nobody
// logged on, 'me' is 0 and both conditions pick only shared contacts. Contacts with the same full
// name are kept in ContactID order.
QList<DirectoryContact> DirectoryInterface::contacts() const
{
    QList<DirectoryContact> out;
    if (!isOpen())
        return out;
    QSqlQuery q(db());
    QString error;
    const int me = m_currentUser ? m_currentUser->id : 0;
    if (run(q, kContactColumns + " WHERE c.OwnerID = 0 OR c.OwnerID = ? ORDER BY c.FullName, c.ContactID", {me}, error))
        while (q.next())
            out.append(contactFrom(q));
    return out;
}

// Unlike contactById, this hides a personal contact from everyone but its owner, and hides every
// personal contact when nobody is logged on.
std::optional<DirectoryContact> DirectoryInterface::findContact(int id) const
{
    if (!isOpen())
        return std::nullopt;
    auto contact = contactById(db(), id);
    // Another user's personal contacts are his alone.
    if (contact && contact->ownerId != 0 && (!m_currentUser || contact->ownerId != m_currentUser->id))
        return std::nullopt;
    return contact;
}

// The steps run in this order inside one transaction: the stored row is found, ownership and
// rights are checked, login rules are applied, the contact is written, the Users row is written
// when the login changed, and an event is written. The caller's contact gets its id and trimmed
// login only after the commit succeeds.
bool DirectoryInterface::saveContact(DirectoryContact& contact)
{
    if (!requireLogon(QStringLiteral("save any Contacts")))
        return false;
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    // Read only after requireLogon has succeeded, and inside the transaction.
    const DirectoryUser me = *storedCurrentUser();
    std::optional<DirectoryContact> stored;
    if (contact.id != 0) {
        stored = contactById(db(), contact.id);
        if (!stored)
            return fail(QStringLiteral("The Contact cannot be found in the Directory"));
    }
    // For an existing contact this is its owner in the database; for a new contact it is the owner
    // being asked for.
    const int storedOwner = stored ? stored->ownerId : contact.ownerId;
    // Take the saving user to be 7. Owner 7 passes, and so does owner 0. An existing contact owned
    // by 9 that stays owned by 9 passes, because it equals storedOwner. Moving a shared contact to
    // owner 9 fails.
    if (contact.ownerId != 0 && contact.ownerId != me.id && contact.ownerId != storedOwner)
        return fail(QStringLiteral("A Contact can only be made personal to the user saving it"));
    // A save is personal only when the contact is the saver's own both before and after it. With
    // user 7, moving a shared contact to owner 7 gives storedOwner 0, so it is not personal and
    // needs the general right to save contacts.
    const bool personal = me.id != 0 && storedOwner == me.id && contact.ownerId == me.id;
    if (!requireRight(personal ? RightSavePersonalContacts : RightSaveContacts,
                      personal ? kNoPersonalRight : kNoContactRight))
        return false;

    const QString login = contact.loginName.trimmed();
    const QString storedLogin = stored ? stored->loginName : QString();
    // Any contact that has or gets a login is a user. That needs the right to save users, a login
    // that cannot be cleared, no personal owner, and a login key no other user holds.
    if (!login.isEmpty() || !storedLogin.isEmpty()) {
        if (!requireRight(RightSaveUsers, kNoUserRight))
            return false;
        if (login.isEmpty())
            return fail(QStringLiteral("A user's Login Name cannot be removed; delete the user instead"));
        if (contact.ownerId != 0)
            return fail(QStringLiteral("A user cannot be a Personal Contact"));
        if (userIdOfLogin(db(), login, contact.id) != 0)
            return fail("The Login Name '" + login + "' is already used in the Directory");
    }

    const QSqlDatabase database = db();
    // An existing contact keeps its id. A new one gets the next ContactID, and 0 or less means
    // none could be given.
    const int id = stored ? contact.id : int(nextId(database, QStringLiteral("Contacts"), QStringLiteral("ContactID")));
    if (id <= 0)
        return fail(QStringLiteral("No new identifier could be given"));
    // One list serves both statements: the id is last, as the WHERE value of the UPDATE and as the
    // ContactID column of the INSERT.
    const QVariantList fields{contact.ownerId,     contact.fullName,     contact.jobTitle,     contact.company,
                              contact.category,    contact.address,      contact.phoneNumbers, contact.faxNumber,
                              contact.mobileNumber, contact.emailAddresses, contact.webSites,   id};
    QSqlQuery q(database);
    QString error;
    const bool written =
        stored ? run(q,
                     QStringLiteral("UPDATE Contacts SET OwnerID = ?, FullName = ?, JobTitle = ?, Company = ?, Category = ?,"
                                    " Address = ?, PhoneNumbers = ?, FaxNumber = ?, MobileNumber = ?, EMailAddresses = ?,"
                                    " WebSites = ? WHERE ContactID = ?"),
                     fields, error)
               : run(q,
                     QStringLiteral("INSERT INTO Contacts (OwnerID, FullName, JobTitle, Company, Category, Address,"
                                    " PhoneNumbers, FaxNumber, MobileNumber, EMailAddresses, WebSites, ContactID)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     fields, error);
    if (!written)
        return fail(error);
    transaction.publish(DirectoryChanges::contacts(), id);
    // An unchanged login writes no Users row and publishes no users change. A first login inserts
    // the row; a renamed login updates it.
    if (!login.isEmpty() && login != storedLogin) {
        // A new user has no password: he logs on once an administrator has reset one.
        const bool userWritten =
            storedLogin.isEmpty()
                ? run(q, QStringLiteral("INSERT INTO Users (UserID, LoginName, LoginKey) VALUES (?, ?, ?)"),
                      {id, login, loginKey(login)}, error)
                : run(q, QStringLiteral("UPDATE Users SET LoginName = ?, LoginKey = ? WHERE UserID = ?"),
                      {login, loginKey(login), id}, error);
        if (!userWritten)
            return fail(error);
        transaction.publish(DirectoryChanges::users(), id);
    }
    if (!writeDirectoryEvent(transaction, DirectoryAction::ContactSaved, contact.fullName, true))
        return false;
    if (!transaction.commit())
        return fail(transaction.error());
    // Written back only after the commit, so a failed save leaves the caller's contact unchanged.
    contact.id = id;
    contact.loginName = login;
    return true;
}

// Removes a contact. When the contact is a user, its Users row and every contact personal to it
// are removed too, all in one transaction with the history event.
bool DirectoryInterface::deleteContact(int id)
{
    if (!requireLogon(QStringLiteral("delete any Contacts")))
        return false;
    DirectoryTransaction transaction(db(), m_changes);
    if (!transaction.started())
        return fail(transaction.error());
    const DirectoryUser me = *storedCurrentUser();
    const auto stored = contactById(db(), id);
    if (!stored)
        return fail(QStringLiteral("The Contact cannot be found in the Directory"));
    // Without the right to save contacts, a user may delete only contacts personal to himself. For
    // example, user 7 may delete a contact owned by 7, but not a shared one (owner 0).
    if (!me.has(RightSaveContacts) && stored->ownerId != me.id)
        return fail(kNoDeleteRight);
    QSqlQuery q(db());
    QString error;
    if (stored->isUser()) {
        if (!requireRight(RightSaveUsers, kNoUserRight))
            return false;
        if (stored->id == me.id)
            return fail(QStringLiteral("You cannot delete the user you are logged in as"));
        // Asked with rights 0, as if the user being deleted kept no rights at all.
        if (!keepsAnAdministrator(stored->id, 0))
            return fail(QStringLiteral("The Directory must keep at least one user who may save Users"));
        // A user's personal contacts are visible to nobody else: they go with him.
        if (!run(q, QStringLiteral("DELETE FROM Users WHERE UserID = ?"), {id}, error) ||
            !run(q, QStringLiteral("DELETE FROM Contacts WHERE OwnerID = ?"), {id}, error))
            return fail(error);
        transaction.publish(DirectoryChanges::users(), id);
    }
    // Runs for users and for other contacts alike, after any Users row and personal contacts are
    // gone.
    if (!run(q, QStringLiteral("DELETE FROM Contacts WHERE ContactID = ?"), {id}, error))
        return fail(error);
    transaction.publish(DirectoryChanges::contacts(), id);
    if (!writeDirectoryEvent(transaction, DirectoryAction::ContactDeleted, stored->fullName, true))
        return false;
    return transaction.commit() || fail(transaction.error());
}
