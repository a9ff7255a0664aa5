#pragma once

// Several workstations of one station at once, for the tests that show that no write of
// one is lost to another's: each is a thread with its own playout object (and so its own
// connection to the Station Database), and they start their work together.

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

// Runs 'work' on 'count' workstations at once; each is given its own playout object, not
// yet open, and its number from 0. 'work' answers what went wrong, empty when nothing did.
// Answers every workstation's complaint.
inline QStringList onWorkstations(int count,
                                  const std::function<QString(const std::shared_ptr<PlayoutInterface>&, int which)>& work)
{
    std::vector<QString> complaints(static_cast<std::size_t>(count));
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int which = 0; which < count; ++which) {
        threads.emplace_back([&, which] {
            auto own = std::make_shared<PlayoutInterface>();
            start.arrive_and_wait();
            complaints[static_cast<std::size_t>(which)] = work(own, which);
            own->closeStationDatabase();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QStringList out;
    for (int which = 0; which < count; ++which) {
        if (!complaints[static_cast<std::size_t>(which)].isEmpty())
            out << QStringLiteral("workstation %1: %2").arg(which).arg(complaints[static_cast<std::size_t>(which)]);
    }
    return out;
}

// The play that workstation 'which' logs as its n-th of one cart on one day: every play of
// the run has its own time of day, so the five newest can be told.
inline PlayRecord workstationPlay(int cart, int day, int which, int n)
{
    PlayRecord play;
    play.CartNumber = cart;
    play.DayNumber = day;
    play.TimeOfDay = n * 100.0 + which;
    play.ComputerNumber = which + 1;
    return play;
}

// What the station holds after 'workstations' logged 'playsEach' plays each of one cart
// (workstationPlay): every play logged, all of them counted on the cart, and the five
// newest of them as its last plays.
inline void expectEveryPlayKept(const PlayoutAudio& audio, const PlayoutLogging& logging, int cart, int day,
                                int workstations, int playsEach)
{
    const int total = workstations * playsEach;
    EXPECT_EQ(logging.playsOfDay(day).size(), total);
    const std::optional<CartRecord> record = audio.cart(cart);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->PlayCount, total) << "no play's read-then-write of the count was lost";
    for (int slot = 0; slot < CartRecord::LastPlayCount && slot < total; ++slot) {
        // The newest first: the last round of every workstation, the highest number first.
        const int which = workstations - 1 - slot % workstations;
        const int n = playsEach - 1 - slot / workstations;
        const PlayRecord play = workstationPlay(cart, day, which, n);
        EXPECT_EQ(record->LastPlayDate[slot],
                  QDateTime(DayNumber::toDate(day), QTime(0, 0)).addSecs(qint64(play.TimeOfDay)))
            << "last play " << slot;
        EXPECT_EQ(record->LastPlayBy[slot], play.ComputerNumber) << "last play " << slot;
    }
}

// Workstations that each log plays of one cart while as many others each change its notes
// (a line of their own, added through PlayoutAudio::changeCart), all at once; 'open' opens
// a workstation's Station Database (0 or an error code). The cart is stored through 'audio'
// first; every play and every line must be there afterwards, read through 'audio' and
// 'logging'.
inline void expectPlaysAndChangesOfOneCartKept(const std::function<int(PlayoutInterface&)>& open, PlayoutAudio& audio,
                                               const PlayoutLogging& logging)
{
    constexpr int kCart = 42;
    constexpr int kLoggers = 3;
    constexpr int kEach = 30;
    const int day = DayNumber::fromDate(QDate(2024, 9, 2));
    CartRecord cart;
    cart.CartNumber = kCart;
    ASSERT_EQ(audio.writeCart(cart), 0) << audio.playout().lastError().toStdString();
    const QStringList complaints =
        onWorkstations(2 * kLoggers, [&](const std::shared_ptr<PlayoutInterface>& own, int which) -> QString {
            if (open(*own) != 0)
                return own->lastError();
            PlayoutLogging log(own);
            PlayoutAudio carts(own);
            for (int n = 0; n < kEach; ++n) {
                const int failed =
                    which < kLoggers ? log.addPlay(workstationPlay(kCart, day, which, n))
                                     : carts.changeCart(kCart, [&](CartRecord& record, bool) {
                                           record.Notes += QStringLiteral("%1.%2\n").arg(which).arg(n);
                                           return true;
                                       });
                if (failed)
                    return own->lastError();
            }
            return {};
        });
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
    expectEveryPlayKept(audio, logging, kCart, day, kLoggers, kEach);
    QStringList lines = audio.cart(kCart).value_or(CartRecord{}).Notes.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), kLoggers * kEach) << "no change of the notes was put back by another";
    lines.sort();
    lines.removeDuplicates();
    EXPECT_EQ(lines.size(), kLoggers * kEach);
}
