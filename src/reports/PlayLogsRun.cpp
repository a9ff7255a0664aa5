/*
 * Builds a PlayLogsRequest from the settings string: the search criteria, the collation, the
 * computers and any problem that stops the run. PlayLogsRun then drives a PlaySearch with it.
 * start stops any running search, resets the model, installs the computer filter and starts the
 * search. take feeds each batch to the model. On finish or stop, settle puts a collated list in
 * order before the run passes the signal on.
 */
#include "reports/PlayLogsRun.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "core/SettingsString.h"
#include "reports/PlayLogsModel.h"

#include <QLocale>

namespace {

using SettingsString::ReadSettingInt;
using SettingsString::ReadSettingNumber;
using SettingsString::ReadSettingValue;

constexpr int kSecondsPerHour = 3600;

void setStart(PlaySearchCriteria& criteria, const QDateTime& when)
{
    criteria.startDay = DayNumber::fromDate(when.date());
    criteria.startTime = DayNumber::secondsOfDay(when.time());
}

void setEnd(PlaySearchCriteria& criteria, const QDateTime& when)
{
    criteria.endDay = DayNumber::fromDate(when.date());
    criteria.endTime = DayNumber::secondsOfDay(when.time());
}

// PlayedRec takes priority over a start day. With neither, the search covers all of yesterday.
void setPeriod(PlaySearchCriteria& criteria, const QString& settings, const QDateTime& now)
{
    const int hours = ReadSettingInt(settings, QStringLiteral("PlayedRec"));
    const int startDay = ReadSettingInt(settings, QStringLiteral("PlayedStartD"));
    if (hours >= 1) {
        // Real hours back from the midnight that began today where 'now' is: across a change
        // of the clocks the day before is 23 or 25 hours long, and the hours stay hours.
        QDateTime midnight = now;
        midnight.setTime(QTime(0, 0));
        // For 24 hours at 14:30, the start is 00:00 yesterday and the end is now, so the period
        // covers yesterday and today so far.
        setStart(criteria, midnight.addSecs(-qint64(hours) * kSecondsPerHour));
        setEnd(criteria, now);
    } else if (startDay >= 1) {
        criteria.startDay = startDay;
        criteria.startTime = ReadSettingNumber(settings, QStringLiteral("PlayedStartT"));
        const int endDay = ReadSettingInt(settings, QStringLiteral("PlayedEndD"));
        if (endDay >= 1) {
            criteria.endDay = endDay;
            criteria.endTime = ReadSettingNumber(settings, QStringLiteral("PlayedEndT"));
        } else {
            // A range with no end runs up to the present moment.
            setEnd(criteria, now);
        }
    } else {
        criteria.startDay = criteria.endDay = DayNumber::fromDate(now.date()) - 1;
        criteria.startTime = 0.0;
        criteria.endTime = PlaySearchCriteria::EndOfDay;
    }
}

// One end of the cart range: absent is open; otherwise a cart number.
bool readCartBound(const QString& settings, const QString& key, int& bound, QString& problem)
{
    // An empty or missing key leaves 'bound' at its criteria default, so that end of the range is
    // open.
    const QString text = ReadSettingValue(settings, key).trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Values beyond the int range fail isValidCartNumber before the cast below, assuming it checks
    // that range.
    if (!ok || !CartRecord::isValidCartNumber(number)) {
        problem = QStringLiteral("'%1' is not a cart number (%2)").arg(text, key);
        return false;
    }
    bound = int(number);
    return true;
}

}  // namespace

qint64 cartBoxValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    // At most 18 digits are read, so the value fits in qint64. For example, "00123abc" gives 123,
    // while "" or "abc" gives 0.
    while (digits < trimmed.size() && digits < 18 && trimmed.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : trimmed.left(digits).toLongLong();
}

PlayLogsRequest PlayLogsRequest::fromSettings(const QString& settings, const QDateTime& now)
{
    PlayLogsRequest request;
    PlaySearchCriteria& criteria = request.search;
    setPeriod(criteria, settings, now);
    // A bad cart bound returns at once with its problem, leaving collation and computers unread.
    if (!readCartBound(settings, QStringLiteral("HDStart"), criteria.firstCart, request.problem) ||
        !readCartBound(settings, QStringLiteral("HDEnd"), criteria.lastCart, request.problem))
        return request;
    // The order checks run only when both bounds were read. A wrong cart order is reported ahead
    // of a wrong period order.
    if (criteria.firstCart > criteria.lastCart)
        request.problem = QStringLiteral("The end cart %1 is before the start cart %2")
                              .arg(criteria.lastCart)
                              .arg(criteria.firstCart);
    else if (criteria.endDay < criteria.startDay ||
             (criteria.endDay == criteria.startDay && criteria.endTime < criteria.startTime))
        request.problem = QStringLiteral("The end of the period is before its start");
    request.collated = ReadSettingInt(settings, QStringLiteral("Collate")) != 0;
    const QStringList computers =
        ReadSettingValue(settings, QStringLiteral("Computers")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& computer : computers) {
        bool ok = false;
        const int number = computer.trimmed().toInt(&ok);
        // A set ignores repeats, and non-numeric items are skipped.
        if (ok)
            request.computers.insert(number);
    }
    return request;
}

bool PlayLogsRequest::listsComputerOf(const FoundPlay& play) const
{
    // An empty set lists every computer.
    if (computers.isEmpty() || computers.contains(play.ComputerNumber))
        return true;
    // A listed computer 0 also matches plays flagged FlagComputerZero, whatever their
    // ComputerNumber.
    return computers.contains(0) && (play.Flags & PlayRecord::FlagComputerZero) != 0;
}

PlayLogsRun::PlayLogsRun(PlayLogsModel& model, QObject* parent) : QObject(parent), m_model(model)
{
    connect(&m_search, &PlaySearch::playsFound, this, &PlayLogsRun::take);
    connect(&m_search, &PlaySearch::finished, this, [this] {
        // Settling first means listeners of finished and stopped see the collated list in order.
        m_model.settle();
        Q_EMIT finished();
    });
    connect(&m_search, &PlaySearch::stopped, this, [this] {
        m_model.settle();
        Q_EMIT stopped();
    });
    connect(&m_search, &PlaySearch::failed, this, &PlayLogsRun::failed);
}

QString PlayLogsRun::checkingText(int day)
{
    return QStringLiteral("Checking ") + QLocale().toString(DayNumber::toDate(day), QLocale::ShortFormat);
}

bool PlayLogsRun::start(const QString& settings, const QDateTime& now)
{
    // Stopping first keeps batches of a previous search from reaching the model after it is reset.
    m_search.stop();
    m_request = PlayLogsRequest::fromSettings(settings, now);
    // The model is reset even when the request has a problem, so an earlier run's lines do not
    // remain.
    m_model.reset(m_request.collated);
    // Resetting the day makes the new run's first batch announce its day.
    m_day = -1;
    if (!m_request.problem.isEmpty()) {
        m_lastError = m_request.problem;
        return false;
    }
    // The lambda holds its own copy of the request, so the filter does not depend on m_request
    // later.
    m_model.setFilter([request = m_request](const FoundPlay& play) { return request.listsComputerOf(play); });
    if (!m_search.start(m_request.search)) {
        m_lastError = m_search.lastError();
        return false;
    }
    m_lastError.clear();
    return true;
}

void PlayLogsRun::take(const PlayBatch& batch)
{
    // The status is updated only when a batch moves to a new day, while progress is reported for
    // every batch.
    if (batch.day != m_day) {
        m_day = batch.day;
        Q_EMIT statusChanged(checkingText(batch.day));
    }
    m_model.addPlays(batch);
    Q_EMIT progress(batch.percent);
}
