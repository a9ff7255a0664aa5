#include "../import/GeneratedAudio.h"
#include "components/CartStore.h"
#include "core/ErrorReport.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/RereduridInterface.h"
#include "support/CartHeldElsewhere.h"
#include "support/HavrelProgram.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/SharedStationTest.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int kCart = 100;
constexpr double kOldSeconds = 2.0;     // the cart's audio before the change: 1 s of tone, 1 s of silence
constexpr double kEditedSeconds = 1.0;  // its silence removed by the edit
constexpr double kImportedSeconds = 3.0;

// How a cut-off change is found and settled afterwards.
enum class SettledBy { NextStart, NextWrite };

// The real havrel program changing a cart (an edit of its audio, an import over it), killed
// at each moment of the change, on a SQLite file and on the server: afterwards the cart's
// record and audio agree, old or new, and nothing of the change is left behind.
class CartChangeKillTest : public SharedStationTest {
protected:
    CartChangeKillTest() : SharedStationTest(QStringLiteral("havrel_kill_station")) {}

    void SetUp() override
    {
        SharedStationTest::SetUp();
        if (!ready())
            return;
        openStore();
        const QString old = path("old.wav");
        writeFile(old, generated::pcmWav(44100, 1, toneThenSilence()));
        ASSERT_EQ(store->importAudio(kCart, old, false), 0) << brGeneral::currentError().description.toStdString();
        QDir().mkpath(path("in"));
        generated::writeTone(path("in/New.wav"), 44100, 1, kImportedSeconds);
    }

    void TearDown() override
    {
        closeStore();
        SharedStationTest::TearDown();
    }

    // 1 s of a loud tone, then 1 s of silence, as 16-bit mono samples at 44.1 kHz.
    static QByteArray toneThenSilence()
    {
        QByteArray samples(int(44100 * kOldSeconds) * 2, '\0');
        auto* s = reinterpret_cast<qint16*>(samples.data());
        for (int i = 0; i < 44100; ++i)
            s[i] = qint16(16000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        return samples;
    }

    void openStore()
    {
        playout = openStation();
        reredurid = std::make_unique<RereduridInterface>(dialogs);
        ASSERT_TRUE(reredurid->loadProfile(station.profile));
        audio = std::make_unique<PlayoutAudio>(playout);
        store = std::make_unique<CartStore>(*reredurid, *audio);
    }

    void closeStore()
    {
        store.reset();
        audio.reset();
        reredurid.reset();
        playout.reset();
    }

    QStringList editArgs() const
    {
        return {"edit", "--cart", QString::number(kCart), "--delete-silence", "40,100,25", "--profile", station.profile};
    }
    QStringList importArgs() const
    {
        return {"import", path("in"), "--from", QString::number(kCart), "--overwrite", "--type", "mp2", "--rate",
                "44100", "--bitrate", "256", "--profile", station.profile};
    }

    // Starts havrel; with a fault point, waits until it stops there.
    static void start(QProcess& p, const QStringList& args, const QString& faultPoint = {})
    {
        QString why;
        ASSERT_TRUE(startHavrel(p, args, faultPoint, &why)) << why.toStdString();
    }


    // The cart as this workstation reads it after settling what the killed run left.
    void settle(SettledBy by)
    {
        closeStore();
        openStore();
        if (by == SettledBy::NextStart) {
            store->settleCutOffChanges();
        } else {
            ASSERT_EQ(store->saveCart(kCart, [](CartRecord& r) { r.Description = "Written after the kill"; }), 0)
                << brGeneral::currentError().description.toStdString();
        }
        store->removeStrayWorkFiles();
    }

    // Record and audio agree, at the length expected, with nothing of the change left over.
    void expectCartAt(double seconds)
    {
        const std::optional<CartRecord> record = store->lookUp(kCart);
        ASSERT_TRUE(record.has_value());
        EXPECT_NEAR(record->Length, seconds, 0.05);
        const std::optional<double> measured = measureAudioFile(record->FileName);
        ASSERT_TRUE(measured.has_value()) << record->FileName.toStdString();
        EXPECT_NEAR(*measured, record->Length, 0.05) << "the record names audio of another length";
        const QStringList left = QDir(station.audioLocation)
                                     .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        const QStringList expected{QFileInfo(record->FileName).fileName(), ".pending"};
        for (const QString& name : left)
            EXPECT_TRUE(expected.contains(name)) << "left behind: " << name.toStdString();
        EXPECT_TRUE(QDir(station.audioLocation + "/.pending").isEmpty()) << "a journal is left";
    }

    ScriptedComponentDialogs dialogs;
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<RereduridInterface> reredurid;
    std::unique_ptr<PlayoutAudio> audio;
    std::unique_ptr<CartStore> store;
};

TEST_P(CartChangeKillTest, AChangeKilledAtAnyMomentIsSettledOldOrNew)
{
    if (!ready())
        return;
    struct Case {
        bool import;
        const char* faultPoint;
        SettledBy settledBy;
        bool committed;
    };
    const Case cases[] = {
        {false, "cart-journal-written", SettledBy::NextStart, false},
        {false, "cart-files-placed", SettledBy::NextWrite, false},
        {false, "cart-committed", SettledBy::NextStart, true},
        {true, "cart-journal-written", SettledBy::NextWrite, false},
        {true, "cart-files-placed", SettledBy::NextStart, false},
        {true, "cart-committed", SettledBy::NextWrite, true},
    };
    double current = kOldSeconds;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.import ? "import " : "edit ") + c.faultPoint);
        QProcess p;
        start(p, c.import ? importArgs() : editArgs(), c.faultPoint);
        killHavrel(p);
        settle(c.settledBy);
        if (c.committed)
            current = c.import ? kImportedSeconds : kEditedSeconds;
        expectCartAt(current);
        if (c.committed && !c.import) {
            // Back to the old audio for the next case.
            ASSERT_EQ(store->importAudio(kCart, path("old.wav"), false), 0);
            current = kOldSeconds;
        }
    }
}

TEST_P(CartChangeKillTest, AChangeWaitingForTheCartTouchesNothingUntilItHasIt)
{
    if (!ready())
        return;
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "edit");
        const QByteArray before = readFile(store->lookUp(kCart)->FileName);
        {
            // Killed while it waits: the cart is as it was.
            CartHeldElsewhere held(databaseConnect, !server.isEmpty(), kCart);
            ASSERT_TRUE(held.held()) << held.error().toStdString();
            QProcess p;
            start(p, import ? importArgs() : editArgs(), {});
            QThread::msleep(1500);
            ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
            killHavrel(p);
        }
        settle(SettledBy::NextStart);
        expectCartAt(kOldSeconds);
        EXPECT_EQ(readFile(store->lookUp(kCart)->FileName), before);

        // Let go while it waits: it goes on and stores the change whole.
        std::optional<CartHeldElsewhere> held(std::in_place, databaseConnect, !server.isEmpty(), kCart);
        ASSERT_TRUE(held->held());
        QProcess p;
        start(p, import ? importArgs() : editArgs(), {});
        QThread::msleep(1000);
        held.reset();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        settle(SettledBy::NextStart);
        expectCartAt(import ? kImportedSeconds : kEditedSeconds);
        ASSERT_EQ(store->importAudio(kCart, path("old.wav"), false), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, CartChangeKillTest, ::testing::Values(SharedStore::File, SharedStore::Server),
                         sharedStoreName);

}  // namespace
