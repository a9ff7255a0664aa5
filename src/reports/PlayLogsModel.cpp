/*
 * Holds the play logs report's lines for a Qt table view, either one line per play or, when
 * collated, one line per cart with its play count. Plays arrive in batches through addPlays. Carts
 * are registered first in m_carts with their descriptions pooled; plays of unknown carts, or plays
 * the filter rejects, are dropped, and the rest become compact Line records whose texts are ids
 * into text pools. Display text is built on demand by text(). While a sort column is set, new
 * lines are sorted into place: per-play lines are merged in at once, collated counts resort at
 * most once per ResortIntervalMs, and settle() applies any pending sort.
 */
#include "reports/PlayLogsModel.h"

#include "components/CartReference.h"
#include "components/CartResultsModel.h"
#include "components/DayNumber.h"

#include <QLocale>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

using namespace PlayLogsColumn;

namespace {

constexpr long long kLastMillisecond = 86399999;

// A time of day to the millisecond, never past the day's last.
std::int32_t timeOfDay(double seconds)
{
    // Rounds to the millisecond and clamps: 86400.0 seconds would be 86400000 ms and becomes
    // 86399999, shown as 23:59:59; a negative time becomes 0.
    return std::int32_t(std::clamp(std::llround(seconds * 1000.0), 0LL, kLastMillisecond));
}

// A negative duration counts as 0; there is no upper clamp.
std::int32_t milliseconds(double seconds) { return std::int32_t(std::llround(std::max(0.0, seconds) * 1000.0)); }

QString timeText(std::int32_t ms)
{
    // For example, 3723500 ms is 3723 seconds, shown as "01:02:03"; the milliseconds are dropped,
    // not rounded.
    const int seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A negative length shows as empty; 12.34 shows as "12.3".
QString secondsText(double seconds) { return seconds < 0 ? QString() : QString::number(seconds, 'f', 1); }

QString descriptionOf(const PlayedCart& cart)
{
    // Trimmed so that an empty second line leaves no trailing space.
    return QString(cart.Description + QLatin1Char(' ') + cart.DescriptionLine2).trimmed();
}

}  // namespace

const QString PlayLogsModel::NotApplicable = QStringLiteral("n/a");

PlayLogsModel::PlayLogsModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& PlayLogsModel::headings()
{
    static const QStringList list{"Date",     "Time",        "Count",    "Count Numbers", "Duration",  "Duration (Secs)",
                                  "Played",   "Played (Secs)", "Cart",   "Description",   "Location",  "Login",
                                  "Reference", "Log Reference", "Player", "Active Hardware"};
    return list;
}

const QStringList& PlayLogsModel::keys()
{
    static const QStringList list{"PLAYDATE",      "PLAYTIME",   "COUNT",         "COUNTNUMBERS", "DURATION",
                                  "DURATIONSECS",  "PLAYLENGTH", "PLAYLENGTHSECS", "HDREF",       "DESCRIPTION",
                                  "LOCATION",      "LOGIN",      "PLAYREFERENCE", "LOGREFERENCE", "PLAYER",
                                  "HARDWARE"};
    return list;
}

// The match ignores case: "playdate" gives 0, and an unknown key gives -1.
int PlayLogsModel::columnOfKey(const QString& key) { return int(keys().indexOf(key.toUpper())); }

int PlayLogsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

int PlayLogsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PlayLogsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // UserRole gives the row's cart number.
    if (role == Qt::UserRole)
        return cartAt(index.row());
    if (role == Qt::TextAlignmentRole) {
        static const QList<int> numbers{Count, CountNumbers, Duration, DurationSecs, Played, PlayedSecs, Cart};
        return numbers.contains(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    // Display and tooltip show the same text; every other role gets nothing.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return text(index.row(), index.column());
}

QVariant PlayLogsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return headings().at(section);
}

Qt::ItemFlags PlayLogsModel::flags(const QModelIndex& index) const
{
    // Any valid cell can be dragged; mimeData turns the dragged cells into cart references.
    return index.isValid() ? QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList PlayLogsModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* PlayLogsModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rowCount())
            rows << index.row();
    // Sorted and deduplicated, so several cells of one row count once and the carts are offered in
    // row order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Lines of one cart (its plays) offer it once.
    QList<int> carts;
    QSet<int> offered;
    for (int row : std::as_const(rows)) {
        const int cart = cartAt(row);
        if (!offered.contains(cart)) {
            offered.insert(cart);
            carts << cart;
        }
    }
    // With no valid row there is no drag data; the caller owns any QMimeData returned.
    if (carts.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(CartReference::Format(carts));
    return data;
}

QString PlayLogsModel::locationName(int computer) const
{
    const auto name = m_computerNames.constFind(computer);
    // A computer without a name shows its number.
    return name != m_computerNames.cend() ? *name : QString::number(computer);
}

QString PlayLogsModel::text(int row, int column) const
{
    const Line& line = m_lines[std::size_t(row)];
    const CartSlot& cart = m_carts[line.cartSlot];
    // Collated lines carry no per-play data, so those columns show n/a, except PlayedSecs, which
    // shows "0".
    const bool perPlay = !m_collated;
    switch (column) {
    case Date:
        return QLocale().toString(DayNumber::toDate(line.day), QLocale::LongFormat);
    case Time:
        return timeText(line.timeMs);
    case Count:
        return perPlay ? NotApplicable : QString::number(line.count);
    case CountNumbers:
        // Zero-padded to five digits, so 42 reads "00042".
        return perPlay ? NotApplicable : QStringLiteral("%1").arg(line.count, 5, 10, QLatin1Char('0'));
    case Duration:
        return CartResultsModel::formatSeconds(cart.length);
    case DurationSecs:
        return secondsText(cart.length);
    case Played:
        return perPlay ? CartResultsModel::formatSeconds(line.playedMs / 1000.0) : NotApplicable;
    case PlayedSecs:
        return perPlay ? secondsText(line.playedMs / 1000.0) : QStringLiteral("0");
    case Cart:
        return QString::number(cart.number);
    case Description:
        return m_descriptions.text(cart.description);
    case Location:
        return perPlay ? locationName(line.computer) : NotApplicable;
    case Login:
        return perPlay ? m_logins.text(line.login) : NotApplicable;
    case Reference:
        return perPlay ? m_references.text(line.reference) : NotApplicable;
    case LogReference:
        return perPlay ? m_logReferences.text(line.logReference) : NotApplicable;
    case Player:
        return perPlay ? m_players.text(line.player) : NotApplicable;
    case Hardware:
        return perPlay ? m_hardware.text(line.hardware) : NotApplicable;
    default:
        return {};
    }
}

QStringList PlayLogsModel::lineTexts(int row) const
{
    QStringList texts;
    texts.reserve(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        texts << text(row, column);
    return texts;
}

QString PlayLogsModel::lineKey(int row) const
{
    // A collated line's key is its cart number followed by "c", for example "123c"; per-play lines
    // have no key.
    return m_collated ? QString::number(cartAt(row)) + QLatin1Char('c') : QString();
}

int PlayLogsModel::cartAt(int row) const { return m_carts[m_lines[std::size_t(row)].cartSlot].number; }
int PlayLogsModel::dayAt(int row) const { return m_lines[std::size_t(row)].day; }
int PlayLogsModel::secondsAt(int row) const { return m_lines[std::size_t(row)].timeMs / 1000; }
double PlayLogsModel::playedSecondsAt(int row) const { return m_lines[std::size_t(row)].playedMs / 1000.0; }
int PlayLogsModel::countAt(int row) const { return m_lines[std::size_t(row)].count; }
int PlayLogsModel::computerAt(int row) const { return m_lines[std::size_t(row)].computer; }
// Gives -1 for a cart with no indexed collated line, which includes every cart in per-play mode.
int PlayLogsModel::rowOfCart(int cart) const { return m_rowOfCart.value(cart, -1); }

QString PlayLogsModel::selectionText(bool collated, int selected)
{
    if (selected <= 0)
        return collated ? QStringLiteral("No carts selected") : QStringLiteral("No plays selected");
    return QString::number(selected) + (collated ? QStringLiteral(" cart(s) selected.") : QStringLiteral(" play(s) selected."));
}

std::size_t PlayLogsModel::memoryUsed() const
{
    // Counts capacity rather than size: whole blocks of lines and the cart table's spare room,
    // plus each pool's byteSize.
    std::size_t bytes = m_lines.capacity() * sizeof(Line) + m_carts.capacity() * sizeof(CartSlot);
    for (const PlayLogsTextPool* pool :
         {&m_descriptions, &m_logins, &m_references, &m_logReferences, &m_players, &m_hardware})
        bytes += pool->byteSize();
    return bytes;
}

void PlayLogsModel::reset(bool collated)
{
    // All storage is cleared between the begin and end of the reset, so views never see a
    // half-cleared model.
    beginResetModel();
    m_lines.clear();
    m_carts = {};
    m_slotOfCart.clear();
    m_rowOfCart.clear();
    for (PlayLogsTextPool* pool : {&m_descriptions, &m_logins, &m_references, &m_logReferences, &m_players, &m_hardware})
        pool->clear();
    m_collated = collated;
    m_unsorted = false;
    // An invalid timer makes the first collated count sort straight away.
    m_sinceSort.invalidate();
    // A collated list starts sorted by count, highest first; a per-play list starts unsorted (-1).
    m_sortColumn = collated ? CountNumbers : -1;
    m_sortOrder = Qt::DescendingOrder;
    endResetModel();
}

void PlayLogsModel::setComputerNames(const QHash<int, QString>& names) { m_computerNames = names; }

void PlayLogsModel::setFilter(std::function<bool(const FoundPlay&)> keep) { m_keep = std::move(keep); }

void PlayLogsModel::addCarts(const QList<PlayedCart>& carts)
{
    for (const PlayedCart& cart : carts) {
        // The first entry for a cart number wins; later copies, in this batch or a later one, are
        // ignored.
        if (m_slotOfCart.contains(cart.CartNumber))
            continue;
        // The slot is the cart's index in m_carts.
        m_slotOfCart.insert(cart.CartNumber, std::uint32_t(m_carts.size()));
        m_carts.push_back({cart.CartNumber, m_descriptions.add(descriptionOf(cart)), cart.Length});
    }
}

PlayLogsModel::Line PlayLogsModel::lineOf(const FoundPlay& play)
{
    Line line;
    // addPlays keeps only plays whose cart has a slot, so this lookup always finds one.
    line.cartSlot = m_slotOfCart.value(play.CartNumber);
    line.day = play.DayNumber;
    line.timeMs = timeOfDay(play.TimeOfDay);
    if (m_collated) {
        // A collated line is created from a cart's first play, so its count starts at 1;
        // countPlays adds later plays onto it.
        line.count = 1;
        return line;
    }
    line.playedMs = milliseconds(play.PlayedDuration);
    line.computer = play.ComputerNumber;
    line.login = m_logins.add(play.User);
    line.reference = m_references.add(play.PlayReference);
    line.logReference = m_logReferences.add(play.LogReference);
    line.player = m_players.add(play.Player);
    line.hardware = m_hardware.add(play.Hardware);
    return line;
}

void PlayLogsModel::addPlays(const PlayBatch& batch)
{
    addCarts(batch.carts);
    QList<FoundPlay> kept;
    kept.reserve(batch.plays.size());
    for (const FoundPlay& play : batch.plays) {
        // Drops plays of carts that have no slot and plays the filter rejects; with no filter set,
        // every play of a known cart is kept.
        if (m_slotOfCart.contains(play.CartNumber) && (!m_keep || m_keep(play)))
            kept << play;
    }
    if (kept.isEmpty())
        return;
    if (m_collated)
        countPlays(kept);
    else
        addPlayLines(kept);
}

void PlayLogsModel::addPlayLines(const QList<FoundPlay>& plays)
{
    const int first = rowCount();
    // kept is never empty here, so the inserted range holds at least one row.
    beginInsertRows({}, first, first + int(plays.size()) - 1);
    for (const FoundPlay& play : plays)
        m_lines.push_back(lineOf(play));
    endInsertRows();
    // The earlier lines are already in order, so only the lines from 'first' onward need sorting
    // before the merge.
    if (m_sortColumn >= 0)
        applySort(std::size_t(first));
}

void PlayLogsModel::countPlays(const QList<FoundPlay>& plays)
{
    // Plays of listed carts count on their lines; the carts new to the list get lines after them.
    std::vector<Line> added;
    QHash<int, std::size_t> addedOfCart;
    // Tracks the smallest and largest existing rows touched; the range stays empty (from greater
    // than to) when no listed cart was played.
    int changedFrom = rowCount();
    int changedTo = -1;
    for (const FoundPlay& play : plays) {
        Line* line = nullptr;
        // Relies on m_rowOfCart matching the current rows.
        if (const int row = rowOfCart(play.CartNumber); row >= 0) {
            line = &m_lines[std::size_t(row)];
            changedFrom = std::min(changedFrom, row);
            changedTo = std::max(changedTo, row);
        } else if (const auto at = addedOfCart.constFind(play.CartNumber); at != addedOfCart.cend()) {
            line = &added[*at];
        } else {
            // This is the cart's first play in the batch: its new line starts at count 1, with no
            // increment. A second play of the same cart takes the branch above and raises the
            // count to 2.
            addedOfCart.insert(play.CartNumber, added.size());
            added.push_back(lineOf(play));
            continue;
        }
        // Day and time follow the last play in batch order.
        line->day = play.DayNumber;
        line->timeMs = timeOfDay(play.TimeOfDay);
        ++line->count;
    }
    if (changedTo >= 0)
        Q_EMIT dataChanged(index(changedFrom, 0), index(changedTo, ColumnCount - 1));
    if (!added.empty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + int(added.size()) - 1);
        for (const Line& line : added)
            m_lines.push_back(line);
        endInsertRows();
    }
    // Resorting is throttled: it runs only when the timer has not started or ResortIntervalMs has
    // passed. applySort(0) then sorts every line and reindexes.
    if (m_sortColumn >= 0 && (!m_sinceSort.isValid() || m_sinceSort.elapsed() >= ResortIntervalMs)) {
        applySort(0);
        return;
    }
    // Otherwise the sort is left pending for settle() or a later batch. Only the appended lines
    // are indexed, since existing rows have not moved.
    m_unsorted = m_sortColumn >= 0;
    for (std::size_t row = m_lines.size() - added.size(); row < m_lines.size(); ++row)
        m_rowOfCart.insert(m_carts[m_lines[row].cartSlot].number, int(row));
}

void PlayLogsModel::settle()
{
    // Runs any sort that countPlays put off.
    if (m_unsorted)
        applySort(0);
}

void PlayLogsModel::indexCollatedLines()
{
    if (!m_collated)
        return;
    // Rebuilt from scratch after a sort, since any row may have moved.
    m_rowOfCart.clear();
    m_rowOfCart.reserve(qsizetype(m_lines.size()));
    for (std::size_t row = 0; row < m_lines.size(); ++row)
        m_rowOfCart.insert(m_carts[m_lines[row].cartSlot].number, int(row));
}

bool PlayLogsModel::lessThan(const Line& a, const Line& b, int column) const
{
    const CartSlot& cartA = m_carts[a.cartSlot];
    const CartSlot& cartB = m_carts[b.cartSlot];
    switch (column) {
    case Date:
        // Date breaks ties by time of day.
        return std::tie(a.day, a.timeMs) < std::tie(b.day, b.timeMs);
    case Time:
        return a.timeMs < b.timeMs;
    case Count:
    case CountNumbers:
        return a.count < b.count;
    case Duration:
    case DurationSecs:
        return cartA.length < cartB.length;
    case Played:
    case PlayedSecs:
        return a.playedMs < b.playedMs;
    case Cart:
        return cartA.number < cartB.number;
    case Description:
        // Text columns compare the pools' stored bytes, not locale order.
        return m_descriptions.bytes(cartA.description) < m_descriptions.bytes(cartB.description);
    case Location:
        // Location compares names as shown, so an unnamed computer sorts by the text of its
        // number.
        return locationName(a.computer) < locationName(b.computer);
    case Login:
        return m_logins.bytes(a.login) < m_logins.bytes(b.login);
    case Reference:
        return m_references.bytes(a.reference) < m_references.bytes(b.reference);
    case LogReference:
        return m_logReferences.bytes(a.logReference) < m_logReferences.bytes(b.logReference);
    case Player:
        return m_players.bytes(a.player) < m_players.bytes(b.player);
    case Hardware:
        return m_hardware.bytes(a.hardware) < m_hardware.bytes(b.hardware);
    default:
        return false;
    }
}

void PlayLogsModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the range is ignored, and the previous sort stays.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    applySort(0);
}

void PlayLogsModel::applySort(std::size_t sortedUpTo)
{
    const int column = m_sortColumn;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const auto before = [this, column, descending](std::uint32_t a, std::uint32_t b) {
        // Descending order swaps the arguments rather than reversing the result, so equal lines
        // keep their stable order.
        return descending ? lessThan(m_lines[b], m_lines[a], column) : lessThan(m_lines[a], m_lines[b], column);
    };
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<std::uint32_t> order(m_lines.size());
    std::iota(order.begin(), order.end(), 0u);
    // The new lines are sorted and merged into those in order already.
    const auto tail = order.begin() + std::ptrdiff_t(sortedUpTo);
    // Requires the lines before sortedUpTo to be ordered already by the current column and order.
    // For example, with 3 sorted lines and 2 new ones, only the 2 are sorted and then merged into
    // the 3; among equal lines, the earlier ones stay first.
    std::stable_sort(tail, order.end(), before);
    std::inplace_merge(order.begin(), tail, order.end(), before);

    // Lines are copied into a new block store in their new order and then swapped in; newRow maps
    // each old row to its new one.
    PlayLogsLineBlocks<Line> sorted;
    std::vector<std::uint32_t> newRow(m_lines.size());
    for (std::size_t row = 0; row < order.size(); ++row) {
        sorted.push_back(m_lines[order[row]]);
        newRow[order[row]] = std::uint32_t(row);
    }
    m_lines.swap(sorted);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    // Persistent indexes, such as the selection and the current cell, are moved to the new rows of
    // their lines.
    for (const QModelIndex& old : persistent)
        moved << index(int(newRow[std::size_t(old.row())]), old.column());
    changePersistentIndexList(persistent, moved);
    // Has an effect only in collated mode.
    indexCollatedLines();
    m_unsorted = false;
    // Restarts the clock that throttles collated resorting.
    m_sinceSort.start();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
