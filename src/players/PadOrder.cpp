/*
 * Stores each user's pad order as a comma-separated list in a per-user registry value under the
 * program's key. Every way into m_carts, whether loading, append, replace or setCart, filters
 * through validOnly or isValidCartNumber, so the list holds only valid cart numbers.
 */
#include "players/PadOrder.h"

#include "core/ProgramIdentity.h"
#include "core/Registry.h"
#include "components/CartRecord.h"

#include <QStringList>

namespace {

const QString kPadKey = ProgramIdentity::kProgramKey + QStringLiteral("\\Pad");

// Each user's order is a value of its own, named by his login (case does not matter, as
// log-ins do not).
QString valueFor(const QString& loginName)
{
    const QString login = loginName.trimmed().toLower();
    // The lower-cased login's UTF-8 bytes are hex-encoded, so the value name is plain ASCII
    // whatever the login contains, and "Ab" and "ab" share one value. An empty login uses one
    // fixed name.
    return login.isEmpty() ? QStringLiteral("(nobody)") : QStringLiteral("Carts_") + QString::fromLatin1(login.toUtf8().toHex());
}

}  // namespace

PadOrder PadOrder::load(const QString& loginName)
{
    QList<int> carts;
    const QString stored = Registry::readText(Hive::CurrentUser, kPadKey, valueFor(loginName));
    // Empty parts are skipped. A part that is not a number reads as 0 and then goes through
    // validOnly like any other.
    for (const QString& part : stored.split(u',', Qt::SkipEmptyParts))
        carts << part.trimmed().toInt();
    return PadOrder(validOnly(carts));
}

bool PadOrder::save(const QString& loginName) const
{
    QStringList parts;
    for (int cart : m_carts)
        parts << QString::number(cart);
    // The result is the registry write's own success flag.
    return Registry::writeText(Hive::CurrentUser, kPadKey, valueFor(loginName), parts.join(u','));
}

void PadOrder::append(const QList<int>& carts) { m_carts += validOnly(carts); }

void PadOrder::replace(const QList<int>& carts) { m_carts = validOnly(carts); }

void PadOrder::setCart(int index, int cart)
{
    // A negative index or an invalid cart number leaves the order unchanged.
    if (index < 0 || !CartRecord::isValidCartNumber(cart))
        return;
    // Any index at or past the end appends, so with 3 carts, index 7 becomes the 4th button.
    if (index < m_carts.size())
        m_carts[index] = cart;
    else
        m_carts << cart;
}

void PadOrder::remove(int index)
{
    if (index >= 0 && index < m_carts.size())
        m_carts.removeAt(index);
}

QList<int> PadOrder::validOnly(const QList<int>& carts)
{
    QList<int> valid;
    for (int cart : carts)
        if (CartRecord::isValidCartNumber(cart))
            valid << cart;
    return valid;
}
