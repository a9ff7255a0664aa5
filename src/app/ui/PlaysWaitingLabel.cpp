/*
 * Shows a warning icon and a count of plays that are waiting to be logged, hidden while the count
 * is zero, and raises a message for each play the Station Database refuses. Both follow the
 * queue's signals; the constructor shows the current count once so the label is right before the
 * first change.
 */
#include "app/ui/PlaysWaitingLabel.h"

#include "components/DayNumber.h"
#include "components/PlayQueue.h"
#include "core/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

PlaysWaitingLabel::PlaysWaitingLabel(PlayQueue& queue, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picPlaysWaiting"));
    setToolTip(QStringLiteral("Plays heard on this workstation that the Station Database has not taken yet. They are "
                              "kept on this workstation and stored as soon as it takes them."));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblPlaysWaiting"));
    layout->addWidget(icon);
    layout->addWidget(m_text);
    connect(&queue, &PlayQueue::waitingChanged, this, &PlaysWaitingLabel::showCount);
    connect(&queue, &PlayQueue::playRefused, this, [](const PlayRecord& play, const QString& reason) {
        prompter().message(refusalText(play, reason), PromptButtons::Ok, PromptIcon::Exclamation);
    });
    showCount(queue.waiting());
}

QString PlaysWaitingLabel::textFor(int count)
{
    // Gives a singular phrase for 1 and a plural for any other count, including 0, though the
    // label is hidden then.
    return count == 1 ? QStringLiteral("1 play waiting to be logged")
                      : QStringLiteral("%1 plays waiting to be logged").arg(count);
}

QString PlaysWaitingLabel::refusalText(const PlayRecord& play, const QString& reason)
{
    // TimeOfDay is in seconds, so dividing by 86400 turns it into a fraction of the day. A
    // TimeOfDay of 43200 adds 0.5, which is noon of that day.
    const QDateTime when = DayNumber::toDateTime(play.DayNumber + play.TimeOfDay / 86400.0);
    return QStringLiteral("The Station Database refused the play of cart %1 at %2: %3\n\nThe play is kept in this "
                          "workstation's list of refused plays.")
        .arg(play.CartNumber)
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), reason);
}

void PlaysWaitingLabel::showCount(int count)
{
    m_text->setText(textFor(count));
    // Hiding the whole widget takes the icon away with the text.
    setVisible(count > 0);
}
