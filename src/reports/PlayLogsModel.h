#pragma once

#include "reports/PlayLogsLineBlocks.h"
#include "reports/PlayLogsTextPool.h"
#include "reports/PlaySearch.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

// The columns of the play logs list, in their order there.
namespace PlayLogsColumn {
enum : int {
    Date,
    Time,
    Count,
    CountNumbers,
    Duration,
    DurationSecs,
    Played,
    PlayedSecs,
    Cart,
    Description,
    Location,
    Login,
    Reference,
    LogReference,
    Player,
    Hardware,
    ColumnCount
};
}  // namespace PlayLogsColumn

// The lines of the play logs report: one per play, or, collated, one per cart with the
// number of its plays and the date and time of the last one counted. Plays are added as the
// search hands them over; the lines are kept as a few numbers each with their texts in
// shared pools (no object per cell), so a year of a busy station's plays fits.
class PlayLogsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The text of a column that does not apply to the line.
    static const QString NotApplicable;

    explicit PlayLogsModel(QObject* parent = nullptr);

    static const QStringList& headings();
    static const QStringList& keys();
    // The column of a key ("COUNTNUMBERS"), or -1.
    static int columnOfKey(const QString& key);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A dragged line offers its cart to the suite's drop targets as a cart reference.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Numbers, dates, times and durations by their values, "Count Numbers" by the count;
    // lines that compare equal keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Empties the list and says how the next plays are listed. A collated list is kept
    // sorted by "Count Numbers", most played first.
    void reset(bool collated);
    bool isCollated() const { return m_collated; }
    // The names the Location column shows for computer numbers (else the number).
    void setComputerNames(const QHash<int, QString>& names);
    // Only plays this accepts are listed; none set: every play.
    void setFilter(std::function<bool(const FoundPlay&)> keep);
    void addPlays(const PlayBatch& batch);
    // Puts a collated list whose counts changed since its last sort in order again. While
    // plays arrive it is sorted at most every ResortIntervalMs, so that a long run does not
    // sort every cart at every batch; the run's end settles it.
    void settle();
    static constexpr int ResortIntervalMs = 250;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // What a line shows and holds.
    QString text(int row, int column) const;
    QStringList lineTexts(int row) const;
    // The key of a line: its cart number followed by "c" for a collated line; empty for a
    // play's line.
    QString lineKey(int row) const;
    int cartAt(int row) const;
    int dayAt(int row) const;
    // A play's line: its time of day in whole seconds and its played length in seconds.
    int secondsAt(int row) const;
    double playedSecondsAt(int row) const;
    int countAt(int row) const;
    // A play's line: the computer it was played on.
    int computerAt(int row) const;
    // What the Location column shows for a computer: its name, else its number.
    QString locationName(int computer) const;
    // The row of a cart's collated line; -1 when none.
    int rowOfCart(int cart) const;

    // What the status bar says of the selected lines: plays, or carts in a collated list.
    static QString selectionText(bool collated, int selected);

    // Bytes held for the lines and their texts.
    std::size_t memoryUsed() const;

private:
    struct Line {
        std::uint32_t cartSlot = 0;
        std::int32_t day = 0;
        std::int32_t timeMs = 0;
        std::int32_t playedMs = 0;
        std::int32_t count = 0;  // collated lines
        std::int32_t computer = 0;
        PlayLogsTextPool::Id login = PlayLogsTextPool::Empty;
        PlayLogsTextPool::Id reference = PlayLogsTextPool::Empty;
        PlayLogsTextPool::Id logReference = PlayLogsTextPool::Empty;
        PlayLogsTextPool::Id player = PlayLogsTextPool::Empty;
        PlayLogsTextPool::Id hardware = PlayLogsTextPool::Empty;
    };
    struct CartSlot {
        int number = 0;
        PlayLogsTextPool::Id description = PlayLogsTextPool::Empty;
        float length = -1.0f;
    };

    void addCarts(const QList<PlayedCart>& carts);
    Line lineOf(const FoundPlay& play);
    void addPlayLines(const QList<FoundPlay>& plays);
    void countPlays(const QList<FoundPlay>& plays);
    bool lessThan(const Line& a, const Line& b, int column) const;
    // Puts the lines in the order of the sort column, moving the views' persistent indexes;
    // the lines before 'sortedUpTo' are in that order already.
    void applySort(std::size_t sortedUpTo);
    void indexCollatedLines();

    PlayLogsLineBlocks<Line> m_lines;
    std::vector<CartSlot> m_carts;
    QHash<int, std::uint32_t> m_slotOfCart;
    QHash<int, int> m_rowOfCart;  // collated lines
    QHash<int, QString> m_computerNames;
    PlayLogsTextPool m_descriptions;
    PlayLogsTextPool m_logins;
    PlayLogsTextPool m_references;
    PlayLogsTextPool m_logReferences;
    PlayLogsTextPool m_players;
    PlayLogsTextPool m_hardware;
    std::function<bool(const FoundPlay&)> m_keep;
    bool m_collated = false;
    bool m_unsorted = false;  // counts changed since the last sort
    QElapsedTimer m_sinceSort;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
