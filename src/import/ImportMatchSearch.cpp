#include "import/ImportMatchSearch.h"

#include <algorithm>

ImportMatchSearch::ImportMatchSearch(QObject* parent) : QObject(parent)
{
    connect(&m_search, &CartSearch::rowsFound, this, &ImportMatchSearch::take);
    connect(&m_search, &CartSearch::finished, this, [this] {
        Q_EMIT progress(100);
        Q_EMIT ended();
    });
    connect(&m_search, &CartSearch::stopped, this, &ImportMatchSearch::ended);
    connect(&m_search, &CartSearch::failed, this, &ImportMatchSearch::ended);
}

bool ImportMatchSearch::start(const PlayoutGeneral& general, const QList<Item>& items, int cartCount)
{
    if (!m_search.setStation(general))
        return false;
    m_items = items;
    m_walked = 0;
    m_cartCount = cartCount;
    Q_EMIT progress(0);
    return m_search.start(CartSearchCriteria{});
}

void ImportMatchSearch::stop() { m_search.stop(); }

bool ImportMatchSearch::fieldMatches(const QString& cartField, const QString& value)
{
    return !value.isEmpty() && cartField.left(value.size()).contains(value, Qt::CaseInsensitive);
}

bool ImportMatchSearch::cartMatches(const CartSearchRow& cart, const Item& item)
{
    return fieldMatches(cart.Description, item.title) || fieldMatches(cart.DescriptionLine2, item.artist) ||
           fieldMatches(cart.DescriptionLine3, item.desc);
}

QString ImportMatchSearch::matchText(const CartSearchRow& cart)
{
    return QString::number(cart.CartNumber) + QStringLiteral(" : ") +
           QStringList{cart.Description, cart.DescriptionLine2, cart.DescriptionLine3}.join(u'-');
}

void ImportMatchSearch::take(const QList<CartSearchRow>& rows)
{
    for (const CartSearchRow& cart : rows) {
        if (cart.Length < 0)
            continue;
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (cartMatches(cart, m_items[i]))
                Q_EMIT matchFound(int(i), matchText(cart));
    }
    m_walked += rows.size();
    if (m_cartCount > 0)
        Q_EMIT progress(int(std::clamp<qint64>(m_walked * 100 / m_cartCount, 0, 100)));
}
