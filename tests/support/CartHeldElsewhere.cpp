/*
 * Opens its own named connection and holds a lock on it. On a server it starts a transaction and
 * locks the cart's row with FOR UPDATE. On a SQLite file it takes the write lock with BEGIN
 * IMMEDIATE. The destructor rolls back the matching way and removes the connection.
 */
#include "support/CartHeldElsewhere.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Counter that keeps connection names unique across instances.
QAtomicInt g_count;
}

CartHeldElsewhere::CartHeldElsewhere(const QString& connect, bool server, int cart)
    : m_name(QStringLiteral("cart-held-elsewhere-%1").arg(g_count.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(server ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(connect);
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    QSqlQuery q(db);
    m_held = server ? db.transaction()
                          && q.exec(QStringLiteral("SELECT * FROM \"Carts\" WHERE \"CartNumber\" = %1 FOR UPDATE").arg(cart))
                    : q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Both error texts are joined, so error() is empty only when neither the query nor the
    // connection reported one.
    m_error = q.lastError().text() + db.lastError().text();
}

CartHeldElsewhere::~CartHeldElsewhere()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            // The SQLite lock was taken by a plain statement, so it is released with a ROLLBACK
            // statement rather than the driver's rollback.
            if (db.driverName() == QLatin1String("QSQLITE"))
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            else
                db.rollback();
        }
        db.close();
    }
    // Removed after the inner scope, so no QSqlDatabase handle still refers to it.
    QSqlDatabase::removeDatabase(m_name);
}
