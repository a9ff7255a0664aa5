/*
 * Counts the play logs list into chart bars and keeps those counts current from the model's
 * signals. A model reset, or a new period, runs restart, which recounts every line. Rows inserted
 * within the period only add to the existing counts and report the cells they touched; a row
 * outside the period widens it and restarts. In collated mode the counts give way to a ranking of
 * the top carts, redone on every insert and every dataChanged. m_counts holds one vector per entry
 * of m_locations, each sized to bucketCount() when that location is first met.
 */
#include "reports/PlayLogsChartData.h"

#include "components/DayNumber.h"
#include "reports/PlayLogsModel.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {
constexpr int kHoursOfDay = 24;
constexpr int kSecondsPerHour = 3600;
}  // namespace

PlayLogsChartData::PlayLogsChartData(const PlayLogsModel& model, QObject* parent) : QObject(parent), m_model(model)
{
    // Registers Cell with Qt's meta-type system before any signal carries it.
    qRegisterMetaType<PlayLogsChartData::Cell>();
    connect(&model, &QAbstractItemModel::modelReset, this, &PlayLogsChartData::restart);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &PlayLogsChartData::countRows);
    // A collated line's count grows in place.
    connect(&model, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_model.isCollated())
            rankCarts();
    });
    // Counts whatever the model already holds.
    restart();
}

void PlayLogsChartData::setPeriod(int firstDay, int lastDay)
{
    // Either order is accepted: setPeriod(10, 5) gives days 5 to 10.
    m_firstDay = std::min(firstDay, lastDay);
    m_lastDay = std::max(firstDay, lastDay);
    // restart keeps this period unless a line falls outside it, in which case widen stretches the
    // period.
    restart();
}

PlayLogsChartData::Kind PlayLogsChartData::kind() const
{
    if (m_model.isCollated())
        return Kind::MostPlayedCarts;
    return isPerHour() ? Kind::PlaysPerHour : Kind::PlaysPerDay;
}

int PlayLogsChartData::bucketCount() const
{
    switch (kind()) {
    case Kind::MostPlayedCarts:
        return int(m_topCarts.size());
    case Kind::PlaysPerHour:
        return kHoursOfDay;
    case Kind::PlaysPerDay:
        break;
    }
    // With no period yet (first day 0, last day -1) this gives 0 bars; days 5 to 10 give 6.
    return std::max(0, m_lastDay - m_firstDay + 1);
}

QString PlayLogsChartData::bucketLabel(int bucket) const
{
    switch (kind()) {
    case Kind::MostPlayedCarts:
        return bucket >= 0 && bucket < m_topCarts.size() ? QString::number(m_topCarts[bucket].cart) : QString();
    case Kind::PlaysPerHour:
        // Hours are zero-padded, so bucket 7 reads "07".
        return QStringLiteral("%1").arg(bucket, 2, 10, QLatin1Char('0'));
    case Kind::PlaysPerDay:
        break;
    }
    // Per-day labels use the locale's short day-and-month form.
    return QLocale().toString(DayNumber::toDate(m_firstDay + bucket), QStringLiteral("d MMM"));
}

QString PlayLogsChartData::locationName(int location) const
{
    return location >= 0 && location < m_locations.size() ? m_model.locationName(m_locations[location]) : QString();
}

int PlayLogsChartData::plays(int location, int bucket) const
{
    // An out-of-range location or bucket gives 0 rather than failing.
    if (location < 0 || std::size_t(location) >= m_counts.size() || bucket < 0 ||
        std::size_t(bucket) >= m_counts[std::size_t(location)].size())
        return 0;
    return m_counts[std::size_t(location)][std::size_t(bucket)];
}

int PlayLogsChartData::highestBar() const
{
    if (kind() == Kind::MostPlayedCarts)
        return m_topCarts.isEmpty() ? 0 : m_topCarts.first().count;
    int highest = 0;
    // A bar's height is its stacked total over all locations; for example, 3 plays on one computer
    // and 4 on another in hour 13 make a bar of 7.
    for (int bucket = 0; bucket < bucketCount(); ++bucket) {
        int total = 0;
        for (const std::vector<int>& counts : m_counts)
            total += counts[std::size_t(bucket)];
        highest = std::max(highest, total);
    }
    return highest;
}

QList<int> PlayLogsChartData::rowsOf(int location, int bucket) const
{
    QList<int> rows;
    if (kind() == Kind::MostPlayedCarts) {
        if (bucket >= 0 && bucket < m_topCarts.size()) {
            // Finds the cart's current row through the model's index; a result of -1 means the
            // cart has no indexed row, and no row is returned.
            if (const int row = m_model.rowOfCart(m_topCarts[bucket].cart); row >= 0)
                rows << row;
        }
        return rows;
    }
    if (location < 0 || location >= m_locations.size())
        return rows;
    const int computer = m_locations[location];
    // Scans the whole list on each call, so the row numbers match the list's current sort.
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.computerAt(row) == computer && bucketOf(row) == bucket)
            rows << row;
    }
    return rows;
}

void PlayLogsChartData::restart()
{
    // The period is not cleared here, so a period set through setPeriod survives a model reset.
    m_locations.clear();
    m_counts.clear();
    m_topCarts.clear();
    if (m_model.isCollated()) {
        rankCarts();
    } else if (m_model.rowCount() > 0) {
        // Recount what the list holds already (a new period over a filled list).
        for (int row = 0; row < m_model.rowCount(); ++row)
            widen(m_model.dayAt(row));
        // This second pass runs only after every day has been widened in. By then bucketCount is
        // final before locationIndex sizes any counts vector, so every bucket index fits inside
        // its vector.
        for (int row = 0; row < m_model.rowCount(); ++row)
            ++m_counts[std::size_t(locationIndex(m_model.computerAt(row)))][std::size_t(bucketOf(row))];
    }
    // Emitted in every mode, even when nothing was counted.
    Q_EMIT rebuilt();
}

void PlayLogsChartData::widen(int day)
{
    // With no period yet, the first day seen becomes a one-day period, so the chart starts per
    // hour. A later play on the next day widens the period to two days and switches the chart to
    // per day.
    if (m_lastDay < m_firstDay) {
        m_firstDay = m_lastDay = day;
    } else {
        m_firstDay = std::min(m_firstDay, day);
        m_lastDay = std::max(m_lastDay, day);
    }
}

int PlayLogsChartData::bucketOf(int row) const
{
    // Per hour: 13:45:10 is 49510 seconds, and 49510 / 3600 = 13. Per day: buckets count days from
    // m_firstDay, so day 12 in a period starting at day 10 is bucket 2.
    return isPerHour() ? m_model.secondsAt(row) / kSecondsPerHour : m_model.dayAt(row) - m_firstDay;
}

int PlayLogsChartData::locationIndex(int computer)
{
    const qsizetype known = m_locations.indexOf(computer);
    if (known >= 0)
        return int(known);
    m_locations << computer;
    // A new location's vector is sized to the current bucket count and filled with zeros.
    m_counts.emplace_back(std::size_t(bucketCount()), 0);
    return int(m_locations.size() - 1);
}

void PlayLogsChartData::countRows(const QModelIndex& parent, int first, int last)
{
    // Only top-level rows are counted.
    if (parent.isValid())
        return;
    if (m_model.isCollated()) {
        rankCarts();
        return;
    }
    for (int row = first; row <= last; ++row) {
        const int day = m_model.dayAt(row);
        // Every new row is checked before any counting starts, so a batch either fits the bars
        // entirely or triggers a full restart. Widening by this one day is enough, because restart
        // widens over every row, including the inserted ones the model already holds.
        if (m_lastDay < m_firstDay || day < m_firstDay || day > m_lastDay) {
            // A day beyond the bars: lay them out again around it, counting every line.
            widen(day);
            restart();
            return;
        }
    }
    // Locations that locationIndex appends below are announced only after counting.
    const qsizetype locationsBefore = m_locations.size();
    QList<Cell> changed;
    QSet<qint64> seen;
    for (int row = first; row <= last; ++row) {
        const Cell cell{locationIndex(m_model.computerAt(row)), bucketOf(row)};
        ++m_counts[std::size_t(cell.location)][std::size_t(cell.bucket)];
        // The location goes in the high 32 bits and the bucket in the low bits, so each key is
        // unique to one cell. Each touched cell is therefore reported once, however many rows land
        // in it.
        if (const qint64 key = (qint64(cell.location) << 32) | quint32(cell.bucket); !seen.contains(key)) {
            seen.insert(key);
            changed << cell;
        }
    }
    // New locations are announced before cellsChanged refers to them.
    for (qsizetype location = locationsBefore; location < m_locations.size(); ++location)
        Q_EMIT locationAdded(int(location));
    Q_EMIT cellsChanged(changed);
}

void PlayLogsChartData::rankCarts()
{
    QList<CartBar> all;
    all.reserve(m_model.rowCount());
    for (int row = 0; row < m_model.rowCount(); ++row)
        all << CartBar{m_model.cartAt(row), m_model.countAt(row)};
    const auto morePlayed = [](const CartBar& a, const CartBar& b) {
        // Higher count comes first, and ties go to the lower cart number: counts of 3 for cart 5,
        // 3 for cart 2 and 7 for cart 9 rank as 9, 2, 5.
        return a.count != b.count ? a.count > b.count : a.cart < b.cart;
    };
    // partial_sort orders only the top TopCarts entries; the rest are then dropped.
    const qsizetype top = std::min<qsizetype>(TopCarts, all.size());
    std::partial_sort(all.begin(), all.begin() + top, all.end(), morePlayed);
    all.resize(top);
    // An unchanged ranking emits nothing, so repeated dataChanged signals cause no redraw.
    if (all == m_topCarts)
        return;
    m_topCarts = std::move(all);
    Q_EMIT topCartsChanged();
}
