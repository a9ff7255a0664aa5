#include "reports/CopyrightReportModel.h"

#include "components/CartResultsModel.h"
#include "components/DayNumber.h"
#include "reports/CopyrightPlayFile.h"

#include <QTime>

namespace {

// A duration text that stands for no time at all: empty, or no digit other than 0.
bool isZeroDuration(const QString& text)
{
    // For example, "00:00" and "" count as no time, while "00:30" does not.
    for (const QChar c : text)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

QString lengthText(float length) { return CartResultsModel::formatSeconds(length); }

// A text made only of spaces also falls back.
QString orElse(const QString& text, const QString& fallback) { return text.trimmed().isEmpty() ? fallback : text; }

}  // namespace

CopyrightReportModel::CopyrightReportModel(CopyrightPlayFile& plays, QObject* parent)
    : QAbstractTableModel(parent), m_plays(plays)
{
}

QString CopyrightReportModel::dateText(int day) { return DayNumber::toDate(day).toString(QStringLiteral("dd/MM/yyyy")); }

QString CopyrightReportModel::timeText(double secondsAfterMidnight)
{
    // The seconds are truncated and clamped to one day: 3661.9 gives "01:01:01", a negative value
    // gives "00:00:00", and 90000 gives "23:59:59".
    const int seconds = qBound(0, int(secondsAfterMidnight), 86399);
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

void CopyrightReportModel::setComputerNames(const QHash<int, QString>& names) { m_computerNames = names; }

void CopyrightReportModel::addCarts(const QList<PlayedCart>& carts)
{
    // insert replaces an existing entry, so a later batch's details for the same cart are the ones
    // kept.
    for (const PlayedCart& cart : carts)
        m_carts.insert(cart.CartNumber, cart);
}

void CopyrightReportModel::setRows(QList<Row> rows, bool collated)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_collated = collated;
    // A new run writes the plays file again from record 1, so a cached record number could name a
    // different play.
    m_cachedRecord = 0;
    endResetModel();
}

void CopyrightReportModel::clear()
{
    beginResetModel();
    m_rows.clear();
    // Unlike setRows, clearing also drops the cart details, so the next run's addCarts starts from
    // an empty set.
    m_carts.clear();
    m_cachedRecord = 0;
    endResetModel();
}

std::optional<PlayedCart> CopyrightReportModel::cartOf(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    const auto it = m_carts.constFind(m_rows.at(index).cart);
    if (it == m_carts.cend())
        return std::nullopt;
    return *it;
}

std::optional<FoundPlay> CopyrightReportModel::playOf(int index) const
{
    // Record 0 marks a collated row, which has no play to read.
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).record == 0)
        return std::nullopt;
    const int record = m_rows.at(index).record;
    if (record != m_cachedRecord) {
        const std::optional<FoundPlay> play = m_plays.read(record);
        // A failed read leaves the cache as it was.
        if (!play)
            return std::nullopt;
        m_cachedPlay = *play;
        m_cachedRecord = record;
    }
    return m_cachedPlay;
}

QString CopyrightReportModel::cartCell(const PlayedCart& cart, int column) const
{
    switch (column) {
    // For example, a cart with no product title shows its description in this column.
    case CopyrightColumn::ProductTitle: return orElse(cart.ProductTitle, cart.Description);
    case CopyrightColumn::MusicTitle: return orElse(cart.MusicTitle, cart.Description);
    case CopyrightColumn::Code: return cart.CopyrightCode;
    case CopyrightColumn::Performer: return orElse(cart.Performer, cart.DescriptionLine2);
    case CopyrightColumn::Composer: return cart.Composer;
    case CopyrightColumn::Publisher: return cart.Publisher;
    case CopyrightColumn::RecordLabel: return cart.RecordLabel;
    case CopyrightColumn::RecordNumber: return cart.RecordNumber;
    case CopyrightColumn::MusicDuration:
        return isZeroDuration(cart.MusicDuration) ? lengthText(cart.Length) : cart.MusicDuration;
    // Rows that hold a play answer this column in cell() before reaching here. A collated row
    // shows the cart's total duration, else its length.
    case CopyrightColumn::PlayedDuration:  // of a collated row
        return isZeroDuration(cart.TotalDuration) ? lengthText(cart.Length) : cart.TotalDuration;
    default: return {};
    }
}

QString CopyrightReportModel::cell(int index, int column) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index);
    switch (column) {
    case CopyrightColumn::CartNumber: return QString::number(row.cart);
    case CopyrightColumn::PlayCount: return QString::number(row.plays);
    case CopyrightColumn::AirDate:
    case CopyrightColumn::AirTime:
    case CopyrightColumn::AirLocation: {
        // A collated row has no single play, so its air date, time and location read "n/a".
        if (row.record == 0)
            return notApplicable();
        const std::optional<FoundPlay> play = playOf(index);
        if (!play)
            return {};
        if (column == CopyrightColumn::AirDate)
            return dateText(play->DayNumber);
        if (column == CopyrightColumn::AirTime)
            return timeText(play->TimeOfDay);
        // A computer with no known name shows its number.
        return m_computerNames.value(play->ComputerNumber, QString::number(play->ComputerNumber));
    }
    case CopyrightColumn::PlayedDuration:
        // A row that holds a play shows how long that play ran. A collated row breaks out of the
        // switch to the cart's durations.
        if (row.record != 0) {
            const std::optional<FoundPlay> play = playOf(index);
            return play ? lengthText(float(play->PlayedDuration)) : QString();
        }
        break;
    default: break;
    }
    const std::optional<PlayedCart> cart = cartOf(index);
    return cart ? cartCell(*cart, column) : QString();
}

CopyrightRow CopyrightReportModel::copyrightRow(int index) const
{
    CopyrightRow out;
    for (int column = 0; column < CopyrightColumn::Count; ++column)
        out.cells << cell(index, column);
    if (const std::optional<FoundPlay> play = playOf(index))
        out.airDay = play->DayNumber;
    return out;
}

QList<CopyrightRow> CopyrightReportModel::copyrightRows() const
{
    QList<CopyrightRow> rows;
    rows.reserve(m_rows.size());
    for (int index = 0; index < m_rows.size(); ++index)
        rows << copyrightRow(index);
    return rows;
}

int CopyrightReportModel::removeListRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return -1;
    beginRemoveRows({}, index, index);
    m_rows.removeAt(index);
    m_cachedRecord = 0;
    endRemoveRows();
    // For example, with 5 rows, removing index 4 returns 3, and removing the only row returns -1.
    if (index < m_rows.size())
        return index;
    return int(m_rows.size()) - 1;
}

bool CopyrightReportModel::setPlayCount(int index, const QString& text)
{
    // Only a collated row's count can be edited, because a per-play row stands for one play.
    if (index < 0 || index >= m_rows.size() || !m_collated)
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Checking each character refuses signs, inner spaces and decimal points. toInt still fails on
    // a value too large for an int, such as "99999999999".
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const int plays = trimmed.toInt(&ok);
    if (!ok)
        return false;
    m_rows[index].plays = plays;
    const QModelIndex at = this->index(index, CopyrightColumn::PlayCount);
    Q_EMIT dataChanged(at, at);
    return true;
}

bool CopyrightReportModel::updateCart(const PlayedCart& cart)
{
    // A cart the list has never met is not added, so updates for unrelated carts leave the list
    // untouched.
    if (!m_carts.contains(cart.CartNumber))
        return false;
    m_carts.insert(cart.CartNumber, cart);
    for (int index = 0; index < m_rows.size(); ++index)
        if (m_rows.at(index).cart == cart.CartNumber)
            Q_EMIT dataChanged(this->index(index, 0), this->index(index, CopyrightColumn::Count - 1));
    return true;
}

int CopyrightReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CopyrightReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CopyrightColumn::Count;
}

QVariant CopyrightReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return cell(index.row(), index.column());
}

QVariant CopyrightReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // value() gives an empty heading for a section past the known headings.
    return CopyrightReturn::columnHeadings().value(section);
}
