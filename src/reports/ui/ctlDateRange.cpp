#include "reports/ui/ctlDateRange.h"

#include "components/DayNumber.h"
#include "core/Prompter.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

QDateTimeEdit* dateTimeBox(const QString& name, QWidget* parent)
{
    auto* box = new QDateTimeEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    box->setCalendarPopup(true);
    box->setTimeSpec(Qt::LocalTime);
    // A day before the first day number is no day the play logs can hold: it would read as
    // "no date", and so as yesterday.
    box->setMinimumDate(DayNumber::firstDate());
    return box;
}

QDateTime momentOf(int day, double seconds)
{
    // A period to a day's end keeps DayNumber::StoredEndOfDay; the box shows whole seconds.
    const int whole = qBound(0, int(std::floor(seconds)), 86399);
    return QDateTime(DayNumber::toDate(day), QTime(0, 0).addSecs(whole));
}

double secondsOf(const QDateTime& moment, bool endOfPeriod)
{
    const double seconds = moment.time().msecsSinceStartOfDay() / 1000.0;
    // An end at the day's last second takes in that whole second.
    return endOfPeriod && seconds >= 86399.0 ? DayNumber::StoredEndOfDay : seconds;
}

}  // namespace

ctlDateRange::ctlDateRange(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlDateRange"));
    dtpStart = dateTimeBox(QStringLiteral("dtpStart"), this);
    dtpEnd = dateTimeBox(QStringLiteral("dtpEnd"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("From"), this));
    layout->addWidget(dtpStart);
    layout->addWidget(new QLabel(QStringLiteral("to"), this));
    layout->addWidget(dtpEnd);
    // No limit ties the end to the start: typing a start passes through moments after the end
    // (01/12 on the way from 12/12 to 01/11), and a limit would move the end silently.
    // validate() refuses an end before the start when the period is used.
    connect(dtpStart, &QDateTimeEdit::dateTimeChanged, this, &ctlDateRange::changed);
    connect(dtpEnd, &QDateTimeEdit::dateTimeChanged, this, &ctlDateRange::changed);
    const int yesterday = DayNumber::fromDate(QDate::currentDate()) - 1;
    setPeriod(yesterday, 0.0, yesterday, DayNumber::StoredEndOfDay);
}

void ctlDateRange::setPeriod(int startDay, double startTime, int endDay, double endTime)
{
    dtpStart->setDateTime(momentOf(startDay, startTime));
    dtpEnd->setDateTime(momentOf(endDay, endTime));
}

int ctlDateRange::startDay() const { return DayNumber::fromDate(dtpStart->date()); }
double ctlDateRange::startTime() const { return secondsOf(dtpStart->dateTime(), false); }
int ctlDateRange::endDay() const { return DayNumber::fromDate(dtpEnd->date()); }
double ctlDateRange::endTime() const { return secondsOf(dtpEnd->dateTime(), true); }

bool ctlDateRange::validate()
{
    if (dtpEnd->dateTime() >= dtpStart->dateTime())
        return true;
    prompter().message(QStringLiteral("The end of the period must not be before its start"), PromptButtons::Ok,
                       PromptIcon::Exclamation);
    return false;
}
