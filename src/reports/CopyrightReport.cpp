#include "reports/CopyrightReport.h"

#include "components/DayNumber.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"

#include <algorithm>

CopyrightReport::CopyrightReport(QObject* parent) : QObject(parent)
{
    connect(&m_search, &PlaySearch::playsFound, this, &CopyrightReport::takeBatch);
    connect(&m_search, &PlaySearch::finished, this, &CopyrightReport::listRows);
    connect(&m_search, &PlaySearch::stopped, this, &CopyrightReport::listRows);
    connect(&m_search, &PlaySearch::failed, this, &CopyrightReport::failRun);
}

CopyrightReport::~CopyrightReport() = default;

bool CopyrightReport::setStation(const PlayoutInterface& playout) { return m_search.setStation(playout); }

QString CopyrightReport::periodRefusal(const CopyrightReportSettings& s)
{
    if (s.startDay < 1 || s.endDay < 1)
        return QStringLiteral("You must enter the period to report on");
    if (s.endDay < s.startDay || (s.endDay == s.startDay && s.endTime < s.startTime))
        return QStringLiteral("The end of the period must not be before its start");
    return {};
}

bool CopyrightReport::run(const CopyrightReportSettings& settings)
{
    // A second call while a search is running is refused without a message.
    if (m_running)
        return false;
    if (const QString refusal = periodRefusal(settings); !refusal.isEmpty()) {
        prompter().message(refusal, PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    const CartRangeCheck range = checkCartRange(settings.fromCart, settings.toCart);
    if (!range.ok()) {
        prompter().message(range.refusal, PromptButtons::Ok,
                           range.refusalIsExclamation ? PromptIcon::Exclamation : PromptIcon::Information);
        return false;
    }
    // The flag is set before the file steps, so each of their failures goes through endRun and the
    // window receives runningChanged(false).
    m_running = true;
    Q_EMIT runningChanged(true);
    m_model.clear();
    Q_EMIT progressChanged(0.0);
    m_counts.clear();
    m_found.clear();
    m_collate = settings.collate;
    // Setting -1 means no day is known yet, so the first batch always updates the status text.
    m_lastDay = -1;

    // create() would also remove the old file, but removing it here first gives a failed delete
    // its own message.
    if (!m_plays.remove()) {
        prompter().message(QStringLiteral("There was a problem deleting a temp file. The error returned was : ") +
                               m_plays.lastError(),
                           PromptButtons::Ok, PromptIcon::Information);
        endRun();
        return false;
    }
    if (!m_plays.create()) {
        brGeneral::ErrorText(QStringLiteral("creating a temp file"), m_plays.lastError());
        endRun();
        return false;
    }
    PlaySearchCriteria criteria;
    criteria.firstCart = range.first;
    criteria.lastCart = range.last;
    criteria.startDay = settings.startDay;
    criteria.startTime = settings.startTime;
    criteria.endDay = settings.endDay;
    criteria.endTime = settings.endTime;
    // A negative computer setting searches every location.
    criteria.computer = settings.computer < 0 ? PlaySearchCriteria::AnyLocation : settings.computer;
    // A collated list needs only each cart's count, which the database counts: no play
    // crosses to this thread, and the plays file stays empty (its rows hold no record).
    const bool started = m_collate ? m_search.startCounting(criteria) : m_search.start(criteria);
    if (!started) {
        brGeneral::ErrorText(QStringLiteral("searching the play logs"), m_search.lastError());
        endRun();
        return false;
    }
    return true;
}

void CopyrightReport::takeBatch(const PlayBatch& batch)
{
    m_model.addCarts(batch.carts);
    // The batch's first record number is taken before appending; with 10 records already in the
    // file, this batch's plays become records 11, 12 and so on.
    const int firstRecord = m_plays.count() + 1;
    if (!m_plays.append(batch.plays)) {
        failRun(brGeneral::ErrorText(QStringLiteral("writing a temp file"), m_plays.lastError()));
        return;
    }
    if (m_collate) {
        for (auto count = batch.counts.cbegin(); count != batch.counts.cend(); ++count) {
            // Counts keyed 0 or below are left out of the collated list.
            if (count.key() > 0)
                m_counts[count.key()] += count.value();
        }
    }
    // Each play gets a row that points at its own record, with a count of 1.
    for (qsizetype i = 0; i < batch.plays.size(); ++i)
        m_found << CopyrightReportModel::Row{batch.plays[i].CartNumber, firstRecord + int(i), 1};
    // The status text changes only when a batch starts a new day. It shows that day's date, and a
    // range when the batch reaches a later day.
    if (batch.day != m_lastDay) {
        m_lastDay = batch.day;
        QString days = CopyrightReportModel::dateText(batch.day);
        if (batch.throughDay > batch.day)
            days += QStringLiteral(" to ") + CopyrightReportModel::dateText(batch.throughDay);
        Q_EMIT statusChanged(QStringLiteral("Checking ") + days);
    }
    Q_EMIT progressChanged(batch.percent);
}

void CopyrightReport::listRows()
{
    // Once the report is idle, after a failure or an earlier listing, a late finished or stopped
    // signal lists nothing.
    if (!m_running)
        return;
    QList<CopyrightReportModel::Row> rows;
    if (m_collate) {
        rows.reserve(m_counts.size());
        for (auto count = m_counts.cbegin(); count != m_counts.cend(); ++count)
            rows << CopyrightReportModel::Row{count.key(), 0, count.value()};
        // A QHash has no order, so the collated rows are sorted by cart number here.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.cart < b.cart; });
    } else {
        // The per-play rows are moved over as they are, in the order their records were written.
        rows = std::move(m_found);
    }
    // The rows are listed in one go, so only the last count would ever be drawn.
    Q_EMIT statusChanged(QStringLiteral("Displaying %1 of %1").arg(rows.size()));
    m_found.clear();
    m_model.setRows(std::move(rows), m_collate);
    endRun();
    // listed is emitted after endRun, so a receiver already sees isRunning() as false.
    Q_EMIT listed(m_model.rowCount());
}

void CopyrightReport::failRun(const QString& message)
{
    // A failure that arrives after the run has ended changes nothing.
    if (!m_running)
        return;
    m_found.clear();
    m_counts.clear();
    m_model.clear();
    endRun();
    // A search still going (the plays file failed) ends; being idle, nothing more is listed.
    m_search.stop();
    Q_EMIT statusChanged(QStringLiteral("Search failed"));
    Q_EMIT failed(message);
}

void CopyrightReport::endRun()
{
    m_running = false;
    Q_EMIT statusChanged(QString());
    Q_EMIT progressChanged(0.0);
    Q_EMIT runningChanged(false);
}

void CopyrightReport::stop()
{
    if (m_running)
        m_search.stop();
}

bool CopyrightReport::close()
{
    if (m_running)
        m_search.stop();
    // The search is asked to stop first. The result only tells whether the plays file was deleted.
    return m_plays.remove();
}

PlayedCart CopyrightReport::playedCartOf(const CartRecord& record)
{
    PlayedCart cart;
    cart.CartNumber = record.CartNumber;
    cart.Description = record.Description;
    cart.DescriptionLine2 = record.descriptionLine(2);
    cart.ProductTitle = record.ProductTitle;
    cart.MusicTitle = record.MusicTitle;
    cart.CopyrightCode = record.CopyrightCode;
    cart.Performer = record.Performer;
    cart.Composer = record.Composer;
    cart.Publisher = record.Publisher;
    cart.RecordLabel = record.RecordLabel;
    cart.RecordNumber = record.RecordNumber;
    cart.MusicDuration = record.MusicDuration;
    cart.TotalDuration = record.TotalDuration;
    cart.Length = record.Length;
    return cart;
}

void CopyrightReport::updateCarts(const QList<int>& carts, const std::function<std::optional<CartRecord>(int)>& lookUp)
{
    int done = 0;
    for (const int number : carts) {
        ++done;
        // The counter also advances for carts the list does not show, so the status text gives a
        // position in the whole list: for example "Updating 3 of 5" when the first two carts were
        // skipped.
        if (!m_model.showsCart(number))
            continue;
        Q_EMIT statusChanged(QStringLiteral("Updating %1 of %2").arg(done).arg(carts.size()));
        // A cart the lookup cannot find keeps the details the list already had.
        if (const std::optional<CartRecord> record = lookUp(number))
            m_model.updateCart(playedCartOf(*record));
    }
    Q_EMIT statusChanged(QString());
}
