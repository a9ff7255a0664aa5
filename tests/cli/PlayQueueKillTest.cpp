#include "components/CartRecord.h"
#include "components/PlayQueue.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "support/CartHeldElsewhere.h"
#include "support/HavrelProgram.h"
#include "support/SharedStationTest.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <optional>

namespace {

constexpr int kCart = 200;
const QString kAt = QStringLiteral("2026-03-04 10:00:00");

// The real havrel program logging plays, killed between writing a play to the workstation's
// queue and storing it, and between storing it and taking it off the queue, and kept
// waiting by a Station Database held for longer than the busy timeout: afterwards every
// play is stored exactly once, on a SQLite file and on the server.
class PlayQueueKillTest : public SharedStationTest {
protected:
    PlayQueueKillTest() : SharedStationTest(QStringLiteral("havrel_plays_station")) {}

    void SetUp() override
    {
        SharedStationTest::SetUp();
        if (!ready())
            return;
        CartRecord cart;
        cart.CartNumber = kCart;
        cart.Description = "Station jingle";
        ASSERT_EQ(PlayoutAudio(openStation()).writeCart(cart), 0);
    }

    QStringList logPlay(const QString& reference) const
    {
        return {"log-play", "--cart", QString::number(kCart), "--at", kAt, "--duration", "4.5", "--reference",
                reference, "--profile", station.profile};
    }

    // Starts havrel; with a fault point, waits until it stops there.
    static void start(QProcess& p, const QStringList& args, const QString& faultPoint = {})
    {
        QString why;
        ASSERT_TRUE(startHavrel(p, args, faultPoint, &why)) << why.toStdString();
    }

    // How often the play with the reference is stored, and the cart's play count.
    std::pair<int, int> stored(const QString& reference) const
    {
        const std::shared_ptr<PlayoutInterface> playout = openStation();
        int times = 0;
        for (const PlayRecord& play : PlayoutLogging(playout).plays(0, 99999, kCart, kCart))
            times += play.PlayReference == reference ? 1 : 0;
        return {times, PlayoutAudio(playout).cart(kCart).value_or(CartRecord{}).PlayCount};
    }

    // The plays waiting in the workstation's queue file.
    static int queued()
    {
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue-look"));
            db.setDatabaseName(PlayQueue::defaultFile());
            QSqlQuery q(db);
            if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM Waiting")) && q.next())
                count = q.value(0).toInt();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("queue-look"));
        return count;
    }
};

TEST_P(PlayQueueKillTest, APlayKilledOnItsWayIsStoredExactlyOnce)
{
    if (!ready())
        return;
    const auto killedAt = [&](const char* faultPoint) {
        QProcess p;
        start(p, logPlay(faultPoint), faultPoint);
        killHavrel(p);
    };
    // Killed with its play in the queue only.
    killedAt("play-queued");
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(stored("play-queued").first, 0);
    // Killed once a play was stored and before it was taken off the queue: the oldest, the
    // play the first run left, goes first.
    killedAt("play-stored");
    EXPECT_EQ(stored("play-queued").first, 1);
    EXPECT_GE(queued(), 1) << "the stored play is still queued";

    // The next run sends what the killed ones left before its own play.
    const HavrelRun next = runHavrel(logPlay("next"));
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(stored("play-queued").first, 1);
    EXPECT_EQ(stored("play-stored").first, 1) << "a play sent again is not stored twice";
    EXPECT_EQ(stored("next"), std::make_pair(1, 3)) << "the cart counts each play once";
    EXPECT_EQ(queued(), 0);
}

TEST_P(PlayQueueKillTest, APlayWaitsWhileTheDatabaseIsHeldAndIsStoredOnceAfter)
{
    if (!ready())
        return;
    std::optional<CartHeldElsewhere> held(std::in_place, databaseConnect, !server.isEmpty(), kCart);
    ASSERT_TRUE(held->held()) << held->error().toStdString();
    QProcess p;
    start(p, logPlay("held") << "--wait" << "120");
    // Queued at once, while the Station Database is held past its busy timeout.
    QDeadlineTimer queuedBy(30000);
    while (queued() != 1 && !queuedBy.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(queued(), 1);
    QThread::msleep(11000);
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    EXPECT_EQ(stored("held").first, 0);

    held.reset();
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(stored("held"), std::make_pair(1, 1));
    EXPECT_EQ(queued(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, PlayQueueKillTest, ::testing::Values(SharedStore::File, SharedStore::Server),
                         sharedStoreName);

}  // namespace
