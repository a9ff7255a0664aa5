#pragma once

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QString>

#include <vector>

class PlayLogsModel;

// What the play logs report's chart shows of its list, kept up to date as lines arrive.
//
// A list of plays is counted per day of its period, or per hour when the period is one day,
// each bar stacked by the plays' locations (computers, in the order first met). A collated
// list shows its most played carts, most played first. Every count grows from the lines
// added since the last one; only a reset of the list starts the counts again.
class PlayLogsChartData : public QObject {
    Q_OBJECT
public:
    enum class Kind { PlaysPerDay, PlaysPerHour, MostPlayedCarts };
    static constexpr int TopCarts = 20;

    // One stacked part of a bar: a location's plays in one day or hour.
    struct Cell {
        int location = 0;  // index into locations()
        int bucket = 0;
        bool operator==(const Cell&) const = default;
    };
    struct CartBar {
        int cart = 0;
        int count = 0;
        bool operator==(const CartBar&) const = default;
    };

    explicit PlayLogsChartData(const PlayLogsModel& model, QObject* parent = nullptr);

    // The days the list covers (day numbers, inclusive). Plays outside it widen it.
    void setPeriod(int firstDay, int lastDay);

    Kind kind() const;
    // The bars of a list of plays: days from firstDay(), or the 24 hours of the one day.
    int bucketCount() const;
    int firstDay() const { return m_firstDay; }
    QString bucketLabel(int bucket) const;
    // Computer numbers of the stacked parts, in the order first met.
    const QList<int>& locations() const { return m_locations; }
    QString locationName(int location) const;
    int plays(int location, int bucket) const;
    // The plays of the fullest bar.
    int highestBar() const;

    // A collated list's most played carts, most played first (equal counts by cart number).
    const QList<CartBar>& topCarts() const { return m_topCarts; }

    // The rows of the list a bar's part stands for: a location's plays in a day or hour, or
    // a top cart's line (the location is not used then). Read from the list as it is now,
    // so a sorted list gives its current rows.
    QList<int> rowsOf(int location, int bucket) const;

Q_SIGNALS:
    // The kind, the bars or the locations changed as a whole: show everything afresh.
    void rebuilt();
    void locationAdded(int location);
    void cellsChanged(const QList<PlayLogsChartData::Cell>& cells);
    void topCartsChanged();

private:
    void restart();
    void countRows(const QModelIndex& parent, int first, int last);
    void rankCarts();
    int bucketOf(int row) const;
    int locationIndex(int computer);
    bool isPerHour() const { return m_firstDay == m_lastDay; }
    void widen(int day);

    const PlayLogsModel& m_model;
    int m_firstDay = 0;
    int m_lastDay = -1;  // before the first: no period yet
    QList<int> m_locations;
    // Plays per location, per bucket.
    std::vector<std::vector<int>> m_counts;
    QList<CartBar> m_topCarts;
};

Q_DECLARE_METATYPE(PlayLogsChartData::Cell)
