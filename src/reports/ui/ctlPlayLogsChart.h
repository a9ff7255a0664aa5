#pragma once

#include "reports/PlayLogsChartData.h"

#include <QList>
#include <QWidget>

class PlayLogsModel;
class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QAbstractBarSeries;
class QValueAxis;

// The play logs report's chart: plays per day (or per hour over one day) stacked by
// location, or a collated list's most played carts. It grows with the list: each batch of
// lines changes only the bars it counts in. Clicking a bar tells the rows it stands for.
class ctlPlayLogsChart : public QWidget {
    Q_OBJECT
public:
    explicit ctlPlayLogsChart(const PlayLogsModel& model, QWidget* parent = nullptr);

    PlayLogsChartData& chartData() { return m_data; }
    QChartView* view() const { return m_view; }
    QChart* chart() const;
    QAbstractBarSeries* series() const { return m_series; }
    // The bar set of a stacked part (a location, or the one set of the most played carts).
    QBarSet* barSet(int location) const;

Q_SIGNALS:
    // A bar (or its part) was clicked: the list's rows it stands for.
    void barClicked(const QList<int>& rows);

private:
    void rebuild();
    void addLocation(int location);
    void updateCells(const QList<PlayLogsChartData::Cell>& cells);
    void showTopCarts();
    void fitValueAxis();
    QBarSet* makeSet(const QString& label, int location);

    PlayLogsChartData m_data;
    QChartView* m_view = nullptr;
    QAbstractBarSeries* m_series = nullptr;
    QBarCategoryAxis* m_categories = nullptr;
    QValueAxis* m_values = nullptr;
    QList<QBarSet*> m_sets;
};
