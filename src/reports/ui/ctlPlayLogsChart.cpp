/*
 * Draws the play logs report as a bar chart from a PlayLogsChartData member built from the model,
 * and four signals of that data drive all redrawing. rebuild discards every series and axis, then
 * makes one new series: plain bars with a single set for most played carts, or stacked bars with
 * one set per location otherwise. Later, locationAdded appends one location's set, cellsChanged
 * replaces single bar values, and topCartsChanged refills the cart bars; the last two then refit
 * the value axis. m_sets is indexed by location, and each set's click lambda captures that same
 * index, so both must stay in step.
 */
#include "reports/ui/ctlPlayLogsChart.h"

#include "reports/PlayLogsModel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Beyond this many bars their labels would overlap: the axis title names the period instead.
constexpr int kMostLabelledBars = 31;
}  // namespace

ctlPlayLogsChart::ctlPlayLogsChart(const PlayLogsModel& model, QWidget* parent)
    : QWidget(parent), m_data(model), m_view(new QChartView(new QChart, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setAnimationOptions(QChart::NoAnimation);

    // Each data signal goes to the slot that redraws only its own part, so a batch of lines
    // touches only the bars it counts in.
    connect(&m_data, &PlayLogsChartData::rebuilt, this, &ctlPlayLogsChart::rebuild);
    connect(&m_data, &PlayLogsChartData::locationAdded, this, &ctlPlayLogsChart::addLocation);
    connect(&m_data, &PlayLogsChartData::cellsChanged, this, &ctlPlayLogsChart::updateCells);
    connect(&m_data, &PlayLogsChartData::topCartsChanged, this, &ctlPlayLogsChart::showTopCarts);
    // Called once after the connections, so the chart starts from whatever the data already holds,
    // and the signals keep it current from then on.
    rebuild();
}

QChart* ctlPlayLogsChart::chart() const { return m_view->chart(); }

QBarSet* ctlPlayLogsChart::barSet(int location) const
{
    // A negative index or one with no set yet gives nullptr; updateCells relies on this to skip
    // cells of locations that are not drawn yet.
    return location >= 0 && location < m_sets.size() ? m_sets[location] : nullptr;
}

void ctlPlayLogsChart::rebuild()
{
    // Series and axes are removed before new ones are made, so a change of kind never leaves the
    // old axes attached; m_sets is emptied below so that no pointer into the removed series stays
    // in use.
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
        chart()->removeAxis(axis);
        delete axis;
    }
    m_sets.clear();

    const bool carts = m_data.kind() == PlayLogsChartData::Kind::MostPlayedCarts;
    // Most played carts compare single counts side by side; plays per day or hour stack one part
    // per location on each bucket.
    m_series = carts ? static_cast<QAbstractBarSeries*>(new QBarSeries) : new QStackedBarSeries;
    chart()->addSeries(m_series);
    m_categories = new QBarCategoryAxis;
    m_values = new QValueAxis;
    // The label format keeps value labels as whole numbers.
    m_values->setLabelFormat(QStringLiteral("%d"));
    chart()->addAxis(m_categories, Qt::AlignBottom);
    chart()->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);

    if (carts) {
        chart()->setTitle(QStringLiteral("Most played carts"));
        // The one "Plays" set takes location 0, so clicking cart bar n reports m_data.rowsOf(0,
        // n); showTopCarts then fills the set and puts it in the series.
        makeSet(QStringLiteral("Plays"), 0);
        showTopCarts();
        return;
    }
    const bool perHour = m_data.kind() == PlayLogsChartData::Kind::PlaysPerHour;
    chart()->setTitle(perHour ? QStringLiteral("Plays per hour") : QStringLiteral("Plays per day"));
    QStringList labels;
    for (int bucket = 0; bucket < m_data.bucketCount(); ++bucket)
        labels << m_data.bucketLabel(bucket);
    m_categories->setCategories(labels);
    // With 31 buckets (a month of days) every label shows; with 32 the labels hide and the axis
    // title reads the first label, " to ", then the last. An empty list gets no title.
    const bool labelled = labels.size() <= kMostLabelledBars;
    m_categories->setLabelsVisible(labelled);
    m_categories->setTitleText(labelled || labels.isEmpty() ? QString()
                                                            : labels.first() + QStringLiteral(" to ") + labels.last());
    // Locations are added in index order, which keeps each set's position in m_sets equal to its
    // location.
    for (int location = 0; location < m_data.locations().size(); ++location)
        addLocation(location);
    fitValueAxis();
}

QBarSet* ctlPlayLogsChart::makeSet(const QString& label, int location)
{
    auto* set = new QBarSet(label);
    // location is captured by value and the signal gives the bucket index, so each part of a
    // stacked bar reports the rows of its own location and bucket.
    connect(set, &QBarSet::clicked, this, [this, location](int bucket) { Q_EMIT barClicked(m_data.rowsOf(location, bucket)); });
    m_sets << set;
    return set;
}

void ctlPlayLogsChart::addLocation(int location)
{
    // A location below m_sets.size() already has a set (rebuild may have made it), so a repeated
    // signal changes nothing.
    if (location < m_sets.size())
        return;
    QBarSet* set = makeSet(m_data.locationName(location), location);
    QList<qreal> values;
    values.reserve(m_data.bucketCount());
    for (int bucket = 0; bucket < m_data.bucketCount(); ++bucket)
        values << m_data.plays(location, bucket);
    set->append(values);
    m_series->append(set);
}

void ctlPlayLogsChart::updateCells(const QList<PlayLogsChartData::Cell>& cells)
{
    for (const PlayLogsChartData::Cell& cell : cells) {
        if (QBarSet* set = barSet(cell.location))
            set->replace(cell.bucket, m_data.plays(cell.location, cell.bucket));
    }
    fitValueAxis();
}

void ctlPlayLogsChart::showTopCarts()
{
    // Only the carts kind draws top carts, and only once rebuild has made its single set.
    if (m_data.kind() != PlayLogsChartData::Kind::MostPlayedCarts || m_sets.isEmpty())
        return;
    QBarSet* set = m_sets.first();
    const QList<PlayLogsChartData::CartBar>& top = m_data.topCarts();
    QStringList labels;
    // Bars are reused in place: when the set held 20 values and 15 carts come in, bars 0 to 14 are
    // replaced and the 5 left over are removed below; with 25 carts, 5 are appended.
    for (int bar = 0; bar < top.size(); ++bar) {
        labels << m_data.bucketLabel(bar);
        if (bar < set->count())
            set->replace(bar, top[bar].count);
        else
            set->append(top[bar].count);
    }
    if (set->count() > top.size())
        set->remove(int(top.size()), int(set->count() - top.size()));
    m_categories->setCategories(labels);
    // Twenty cart numbers side by side only fit standing up.
    m_categories->setLabelsAngle(-90);
    // makeSet does not put the set into a series, so it is appended here the first time only.
    if (!m_series->barSets().contains(set))
        m_series->append(set);
    fitValueAxis();
}

void ctlPlayLogsChart::fitValueAxis()
{
    // Whole plays on whole ticks: a step of 1, 2 or 5 times a power of ten giving at most six
    // intervals, the top rounded up to a step (ticks spread evenly over 0 to 9 would read
    // 0, 2, 4, 6, 9 once written as whole numbers).
    const int highest = std::max(1, m_data.highestBar());
    // Worked example: with a highest bar of 9, step 1 gives 6 < 9, so the loop tries 1, then 2 (12
    // >= 9) and stops; the top is (9 + 1) / 2 * 2 = 10. With 130 it tries 1, 2, 5, 10, 20, then 50
    // (300 >= 130), and the top is 150. When no bar exists, highest is 1 and the axis runs 0 to 1.
    int step = 1;
    for (int power = 1; step * 6 < highest; power *= 10) {
        for (int factor : {1, 2, 5}) {
            step = factor * power;
            if (step * 6 >= highest)
                break;
        }
    }
    // Dynamic ticks anchored at 0 fall on each multiple of step, so every tick sits on a whole
    // number of plays.
    m_values->setTickType(QValueAxis::TicksDynamic);
    m_values->setTickAnchor(0);
    m_values->setTickInterval(step);
    m_values->setRange(0, double((highest + step - 1) / step * step));
}
