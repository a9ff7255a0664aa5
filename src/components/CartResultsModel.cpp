/*
 * Holds the rows of a cart search for a table view, sorted by a chosen column, and keeps that
 * order as results arrive, change or are removed. Every ordering goes through one comparator that
 * breaks ties by cart number, so sorting, merging and lookup agree on where a row belongs. Changes
 * that move rows go through reorder, which remaps persistent indexes by cart number so that
 * selections follow their carts. Dragged rows become a cart reference text.
 */
#include "components/CartResultsModel.h"

#include "components/CartReference.h"

#include <QLocale>
#include <QMimeData>

#include <algorithm>

namespace {

template <typename T>
int compareValues(const T& a, const T& b)
{
    // A three-way result built from operator< alone, so ints, floats and date-times all compare
    // the same way.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Case is ignored, so "abc" and "ABC" tie and fall back to cart number order.
int compareText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

int compareColumn(const CartSearchRow& a, const CartSearchRow& b, int column)
{
    switch (column) {
    case CartResultsModel::CartColumn:
        return compareValues(a.CartNumber, b.CartNumber);
    case CartResultsModel::DescriptionColumn:
        return compareText(a.Description, b.Description);
    case CartResultsModel::Line2Column:
        return compareText(a.DescriptionLine2, b.DescriptionLine2);
    case CartResultsModel::Line3Column:
        return compareText(a.DescriptionLine3, b.DescriptionLine3);
    case CartResultsModel::LengthColumn:
        return compareValues(a.Length, b.Length);
    case CartResultsModel::IntroColumn:
        return compareValues(a.IntroEnd, b.IntroEnd);
    case CartResultsModel::ExtroColumn:
        return compareValues(a.Extro, b.Extro);
    case CartResultsModel::CopyrightCodeColumn:
        return compareText(a.CopyrightCode, b.CopyrightCode);
    case CartResultsModel::CategoryColumn:
        return compareText(a.Category, b.Category);
    // LastPlayedColumn, and any column number not listed, compares by LastPlayedDay.
    default:
        return compareValues(a.LastPlayedDay, b.LastPlayedDay);
    }
}

// Equal values keep a predictable order: by cart number.
struct RowOrder {
    int column;
    Qt::SortOrder order;
    bool operator()(const CartSearchRow& a, const CartSearchRow& b) const
    {
        int c = compareColumn(a, b, column);
        if (c == 0)
            c = compareValues(a.CartNumber, b.CartNumber);
        // Descending order reverses the whole result, tie-break included, so equal values then run
        // in descending cart number order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
};

}  // namespace

CartResultsModel::CartResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int CartResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CartResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString CartResultsModel::formatSeconds(double seconds)
{
    if (seconds < 0)
        return {};
    // The value is rounded to tenths before it is split, so 59.96 gives 600 tenths and shows as
    // 1:00.0, not 0:60.0. For 3725.26, 37253 tenths give 3725 seconds and show as 1:02:05.3; 75.04
    // shows as 1:15.0. A negative value means no audio and shows blank.
    const qint64 tenths = qint64(seconds * 10 + 0.5);
    const qint64 totalSeconds = tenths / 10;
    const QString tail = QStringLiteral("%1.%2").arg(totalSeconds % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
    if (totalSeconds >= 3600)
        return QStringLiteral("%1:%2:").arg(totalSeconds / 3600).arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0')) + tail;
    return QString::number(totalSeconds / 60) + u':' + tail;
}

QVariant CartResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CartSearchRow& row = m_rows[index.row()];
    // UserRole gives the cart number in every column, so callers can find the cart without parsing
    // display text.
    if (role == Qt::UserRole)
        return row.CartNumber;
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == CartColumn || index.column() == LengthColumn ||
                            index.column() == IntroColumn || index.column() == ExtroColumn;
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    // Tooltips repeat the display text.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case CartColumn:
        return row.CartNumber;
    case DescriptionColumn:
        return row.Description;
    case Line2Column:
        return row.DescriptionLine2;
    case Line3Column:
        return row.DescriptionLine3;
    case LengthColumn:
        return formatSeconds(row.Length);
    case IntroColumn:
        // A marker at 0 or below shows blank rather than 0:00.0.
        return row.IntroEnd > 0 ? formatSeconds(row.IntroEnd) : QString();
    case ExtroColumn:
        return row.Extro > 0 ? formatSeconds(row.Extro) : QString();
    case CopyrightCodeColumn:
        return row.CopyrightCode;
    case CategoryColumn:
        return row.Category;
    case LastPlayedColumn: {
        const QDateTime played = row.lastPlayed();
        // The display uses the full last-play time in the user's short locale format, while
        // sorting uses LastPlayedDay.
        return played.isValid() ? QLocale().toString(played, QLocale::ShortFormat) : QString();
    }
    default:
        return {};
    }
}

QVariant CartResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles must follow the column enumeration and number exactly ColumnCount.
    static const char* const titles[ColumnCount] = {"Cart",   "Description", "Description 2", "Description 3",
                                                    "Length", "Intro",       "Extro",         "Copyright Code",
                                                    "Category", "Last Played"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

void CartResultsModel::sort(int column, Qt::SortOrder order)
{
    // A column out of range, such as the -1 a view passes for no sorting, is ignored and the
    // current order is kept.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    reorder([this] { sortRows(); });
}

void CartResultsModel::reorder(const std::function<void()>& change)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Selections and the current row follow their carts.
    const QModelIndexList before = persistentIndexList();
    // Cart numbers are taken before 'change' runs, because the rows behind the old indexes move.
    QList<int> carts;
    for (const QModelIndex& index : before)
        carts << m_rows[index.row()].CartNumber;
    change();
    QModelIndexList after;
    // rowOf already sees the new order; a cart no longer found gives row -1 and so an invalid
    // index.
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf(carts[i]), before[i].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CartResultsModel::sortRows() { std::sort(m_rows.begin(), m_rows.end(), RowOrder{m_sortColumn, m_sortOrder}); }

void CartResultsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CartResultsModel::append(const QList<CartSearchRow>& rows)
{
    if (rows.isEmpty())
        return;
    // The batch is sorted with the model's order. If its first row does not sort before the
    // current last row, it is simply appended at the end.
    const RowOrder order{m_sortColumn, m_sortOrder};
    QList<CartSearchRow> batch = rows;
    std::sort(batch.begin(), batch.end(), order);
    if (m_rows.isEmpty() || !order(batch.constFirst(), m_rows.constLast())) {
        // The usual case: the search returns carts in the list's order.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + batch.size() - 1));
        m_rows.append(batch);
        endInsertRows();
        return;
    }
    const qsizetype middle = m_rows.size();
    beginInsertRows({}, int(middle), int(middle + batch.size() - 1));
    // Otherwise the batch is appended first, so views see an insert, and then merged in place
    // inside reorder. inplace_merge needs both halves sorted by the same order, which holds
    // because the batch was sorted above.
    m_rows.append(batch);
    endInsertRows();
    reorder([this, middle, order] { std::inplace_merge(m_rows.begin(), m_rows.begin() + middle, m_rows.end(), order); });
}

void CartResultsModel::updateRows(const QList<CartSearchRow>& rows)
{
    bool updated = false;
    // Rows whose cart is not in the list are skipped, not added.
    for (const CartSearchRow& row : rows) {
        const int at = rowOf(row.CartNumber);
        if (at < 0)
            continue;
        m_rows[at] = row;
        updated = true;
        Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
    // The cart number never changes; any other column the list is sorted by may have.
    if (updated && !sortedByCartNumber())
        reorder([this] { sortRows(); });
}

// Each cart is removed with its own begin/end pair, so views see one removal per cart; carts not
// found are skipped.
void CartResultsModel::removeCarts(const QList<int>& carts)
{
    for (const int cart : carts) {
        const int at = rowOf(cart);
        if (at < 0)
            continue;
        beginRemoveRows({}, at, at);
        m_rows.removeAt(at);
        endRemoveRows();
    }
}

int CartResultsModel::cartAt(int row) const
{
    // A row out of range gives 0, the "no cart" number.
    return row >= 0 && row < m_rows.size() ? m_rows[row].CartNumber : 0;
}

int CartResultsModel::rowOf(int cart) const
{
    // In cart number order the lookup is a binary search; otherwise every row is scanned. -1 means
    // the cart is not listed.
    if (sortedByCartNumber()) {
        const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), cart,
                                         [](const CartSearchRow& r, int c) { return r.CartNumber < c; });
        return it != m_rows.cend() && it->CartNumber == cart ? int(it - m_rows.cbegin()) : -1;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].CartNumber == cart)
            return int(i);
    return -1;
}

Qt::ItemFlags CartResultsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList CartResultsModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* CartResultsModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> carts;
    QList<int> rows;
    // The indexes of one row, one per column, collapse to that row, and rows are sorted so the
    // carts are dragged in list order. Nothing valid gives null and no drag data.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        carts << cartAt(row);
    if (carts.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(CartReference::Format(carts, m_stationDatabase));
    return data;
}
