/*
 * Exercises CartStore against a real Station Database file and two audio locations set up by the
 * fixture, covering imports, links, audio rewrites, pictures, transport archives, cart numbering,
 * deletion, information files, concurrent play logging and leftover journals. SetUp saves a
 * "Studio" profile naming both locations, loads it into a RereduridInterface, opens the station
 * file through PlayoutInterface and builds PlayoutAudio and then CartStore on top of them.
 * TearDown resets them in the reverse order. Most tests snapshot the record, the audio bytes and a
 * folder listing, then check that a failed call leaves all three unchanged. PlayBeingLogged stands
 * in for another workstation holding the database's write lock on its own thread.
 */
#include "components/CartRecord.h"
#include "components/CartStore.h"

#include "core/ErrorReport.h"
#include "components/CartStoreTestFiles.h"
#include "components/DayNumber.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "components/SampleCart.h"
#include "components/SettingsProfile.h"
#include "components/StationDatabase.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

using namespace cartfiles;

namespace {

// Another workstation in the middle of logging a play of a cart: on its own connection it
// holds the Station Database's write lock with the play written but not yet committed, and
// commits as soon as 'commitWhen' holds (or once the test no longer waits for that).
class PlayBeingLogged {
public:
    // Workstation number written into LastPlayBy1; the concurrency test checks that it survives
    // the store's own write as LastPlayBy[0].
    static constexpr int Computer = 7;

    // The thread starts at once; held() blocks until it has either taken the lock with the play
    // written or failed.
    PlayBeingLogged(const QString& databaseFile, int cart, const QDateTime& when, std::function<bool()> commitWhen)
    {
        // The promise is moved into the thread, and its future stays here, so that exactly one
        // value reaches held().
        std::promise<QString> held;
        m_held = held.get_future();
        // Captures this to read m_released, so the thread must be joined before the object goes,
        // which the destructor does through release().
        m_thread = std::thread([this, databaseFile, cart, when, commitWhen, held = std::move(held)]() mutable {
            // A named connection of its own, used only on this thread, so it neither replaces nor
            // shares the connection the store works through.
            const QString connection = QStringLiteral("play-being-logged");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
                db.setDatabaseName(databaseFile);
                // A busy wait of up to 10000 ms lets BEGIN IMMEDIATE wait out a lock the store may
                // hold, instead of failing at once.
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
                const bool opened = db.open();
                QSqlQuery q(db);
                // Does what logging a play does to the record: it increments PlayCount and sets
                // the first last-play date and computer.
                q.prepare(QStringLiteral("UPDATE \"Carts\" SET \"PlayCount\" = \"PlayCount\" + 1, "
                                         "\"LastPlayDate1\" = ?, \"LastPlayBy1\" = ? WHERE \"CartNumber\" = ?"));
                q.addBindValue(DayNumber::fromDateTime(when));
                q.addBindValue(Computer);
                q.addBindValue(cart);
                // BEGIN IMMEDIATE takes the write lock before the UPDATE, so the play stays
                // uncommitted and every other writer blocks until COMMIT. The checks
                // short-circuit, so a failed open skips both statements.
                if (!opened || !QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")) || !q.exec()) {
                    // On failure the thread reports through the promise and then falls straight
                    // through to close, without waiting.
                    held.set_value(QStringLiteral("the play could not be written: ") + q.lastError().text());
                } else {
                    // An empty string tells held() that the lock is held; it is set before the
                    // wait so that the test can go on.
                    held.set_value({});
                    // Polls the test's condition on this thread. m_released lets release() end the
                    // wait even if the condition never holds, so the destructor cannot hang.
                    while (!commitWhen() && !m_released)
                        QThread::yieldCurrentThread();
                    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
                }
                // finish and close run before the scope ends, so no query or handle still uses the
                // connection when it is removed.
                q.finish();
                db.close();
            }
            // Called outside the inner scope because db and q must be destroyed first, or the
            // connection would still be in use.
            QSqlDatabase::removeDatabase(connection);
        });
    }
    // Destroying a std::thread that is still joinable ends the program, so the destructor always
    // releases and joins.
    ~PlayBeingLogged() { release(); }

    // Empty once the play is written and the lock held; else what went wrong.
    QString held() { return m_held.get(); }
    // Commits (if not done yet) and waits for the workstation to finish.
    void release()
    {
        // Set before the join so that the waiting loop can exit; otherwise the join could wait
        // forever.
        m_released = true;
        // The joinable check makes release() harmless a second time, since the test calls it and
        // the destructor calls it again.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::future<QString> m_held;
    // Atomic because the worker thread reads it while the test thread writes it.
    std::atomic<bool> m_released = false;
    std::thread m_thread;
};

// Each test gets fresh locations, profile, station file and store from SetUp, and the store is
// torn down before the objects it was built from.
class CartStoreTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        audio1 = path("audio1");
        audio2 = path("audio2");
        QDir().mkpath(audio1);
        QDir().mkpath(audio2);
        // The profile is saved before RereduridInterface loads it, so the store sees audio1 then
        // audio2; the tests expect new audio to land in audio1.
        SettingsProfile profile;
        ASSERT_TRUE(profile.load("Studio"));
        profile.setValue("Reredurid", "AudioLocationCount", 2);
        profile.setValue("Reredurid", "AudioLocation1", audio1);
        profile.setValue("Reredurid", "AudioLocation2", audio2);
        ASSERT_TRUE(profile.save());
        reredurid = std::make_unique<RereduridInterface>(dialogs);
        ASSERT_TRUE(reredurid->loadProfile("Studio"));

        QDir().mkpath(path("data"));
        playout = std::make_shared<PlayoutInterface>();
        // A nonzero return fails the test at once and prints the interface's last error, since
        // every later step needs the open database.
        ASSERT_EQ(playout->openStationFile(path("data/Havrel3.mdb"), true), 0) << playout->lastError().toStdString();
        playoutAudio = std::make_unique<PlayoutAudio>(playout);
        store = std::make_unique<CartStore>(*reredurid, *playoutAudio);
    }

    // Resets in the reverse order of construction: store first, since it was built from reredurid
    // and playoutAudio, and playoutAudio was built from playout.
    void TearDown() override
    {
        store.reset();
        playoutAudio.reset();
        playout.reset();
        reredurid.reset();
        HavrelTest::TearDown();
    }

    // A cart with the given audio and a description, as an import leaves it.
    CartRecord cartWithAudio(int cart, const QByteArray& wav, const QString& description = "Old details")
    {
        // The source name includes the cart number so that several carts set up in one test do not
        // overwrite each other's source.
        const QString source = path("source-" + QString::number(cart) + ".wav");
        writeFile(source, wav);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a helper that
        // returns a value; the current error text explains a failure.
        EXPECT_EQ(store->importAudio(cart, source, false), 0) << brGeneral::currentError().description.toStdString();
        CartRecord record;
        EXPECT_EQ(store->readCart(cart, record), 0);
        // The description is set after the import, and the record as written is returned, so tests
        // can compare later state against it field by field.
        record.Description = description;
        EXPECT_EQ(store->writeCart(cart, record), 0);
        return record;
    }

    // On a missing record it logs a failure and returns a default CartRecord, so the comparisons
    // that follow still run and report.
    CartRecord stored(int cart)
    {
        const std::optional<CartRecord> record = store->lookUp(cart);
        EXPECT_TRUE(record.has_value()) << "cart " << cart;
        return record.value_or(CartRecord{});
    }

    // Makes the Station Database refuse every change to carts, as a failing server would.
    void refuseCartWrites()
    {
        // Uses the store's own database, so the triggers act on the same file the store writes.
        QSqlQuery query(playout->database().db());
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            // RAISE(ABORT) makes every INSERT, UPDATE and DELETE on Carts fail. The triggers stay
            // for the rest of the test, and creating them twice would fail, so call this at most
            // once per test.
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON \"Carts\" "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END")
                                       .arg(event)))
                << query.lastError().text().toStdString();
        }
    }

    // What the caller's error report shows for a failure code.
    static QString reported(int code) { return brGeneral::ErrorTextFromErr("importing into the cart", code, true); }

    // Declared first so it is destroyed last, after the RereduridInterface it was handed.
    ScriptedComponentDialogs dialogs;
    QString audio1;
    QString audio2;
    std::unique_ptr<RereduridInterface> reredurid;
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutAudio> playoutAudio;
    std::unique_ptr<CartStore> store;
};

}  // namespace

// Checks that an import copies the source to audio1/<cart>.wav, leaves the source alone, leaves no
// temporary file and gives a 300 ms sine a duration of 0.3. A cart with no audio reports -1.
TEST_F(CartStoreTest, ImportCopiesTheAudioIntoTheCartsOwnFile)
{
    const QByteArray wav = sineWav(300);
    writeFile(path("in/Song.WAV"), wav);

    ASSERT_EQ(store->importAudio(12, path("in/Song.WAV"), false), 0);
    const CartRecord record = stored(12);
    EXPECT_EQ(record.FileName, audio1 + "/12.wav");
    EXPECT_TRUE(record.LinkedFile.isEmpty());
    EXPECT_EQ(readFile(audio1 + "/12.wav"), wav);
    EXPECT_EQ(readFile(path("in/Song.WAV")), wav) << "the source is left alone";
    EXPECT_NEAR(store->duration(12), 0.3, 0.001);
    EXPECT_EQ(store->audioFilePath(12), audio1 + "/12.wav");
    EXPECT_EQ(store->duration(13), -1);
    EXPECT_EQ(QDir(audio1).entryList(QDir::Files), QStringList{"12.wav"}) << "no temporary file left over";

    // A cart whose audio already sits in the second location keeps it there.
    writeFile(audio2 + "/20.wav", wav);
    // The path lookup finds a file already in the second location before any record exists for
    // cart 20.
    EXPECT_EQ(store->audioFilePath(20), audio2 + "/20.wav");
    ASSERT_EQ(store->importAudio(20, audio2 + "/20.wav", false), 0) << "audio already in place is taken as it is";
    EXPECT_EQ(stored(20).FileName, audio2 + "/20.wav");
    EXPECT_EQ(readFile(audio2 + "/20.wav"), wav);
}

// Linking records the outside file as both FileName and LinkedFile, drops the cart's own old audio
// and clears its details. Unlinking copies the file into audio1 and leaves the original where it
// is.
TEST_F(CartStoreTest, LinkUsesTheFileWhereItLiesAndUnlinkTakesACopy)
{
    cartWithAudio(7, sineWav(200));
    const QByteArray linked = sineWav(500, 8000, 2);
    writeFile(path("music/linked.wav"), linked);

    ASSERT_EQ(store->linkCart(7, path("music/linked.wav")), 0);
    CartRecord record = stored(7);
    EXPECT_EQ(record.FileName, path("music/linked.wav"));
    EXPECT_EQ(record.LinkedFile, path("music/linked.wav"));
    EXPECT_TRUE(record.Description.isEmpty()) << "an import starts the cart afresh";
    EXPECT_NEAR(store->duration(7), 0.5, 0.001);
    EXPECT_FALSE(QFileInfo::exists(audio1 + "/7.wav")) << "the cart's own old audio is gone";

    ASSERT_EQ(store->unlinkCart(7), 0);
    record = stored(7);
    EXPECT_TRUE(record.LinkedFile.isEmpty());
    EXPECT_EQ(record.FileName, audio1 + "/7.wav");
    EXPECT_EQ(readFile(audio1 + "/7.wav"), linked);
    EXPECT_EQ(readFile(path("music/linked.wav")), linked);
    // A second unlink returns 0, so calling it on a cart that is not linked is not an error.
    EXPECT_EQ(store->unlinkCart(7), 0) << "a cart that is not linked is left alone";
}

// Each case must return its code and report text while leaving the record, the audio bytes and the
// audio1 listing exactly as they were.
TEST_F(CartStoreTest, AFailingImportLeavesTheCartAsItWas)
{
    const QByteArray old = sineWav(200);
    const CartRecord before = cartWithAudio(5, old);
    writeFile(path("in/garbage.wav"), QByteArray(4000, '\x11'));
    writeFile(path("in/good.wav"), sineWav(100));
    // A folder with an audio file name, to check that a source which is not a file is refused like
    // a missing one.
    QDir().mkpath(path("in/folder.wav"));

    struct Case {
        const char* what;
        std::function<int()> import;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"missing file", [&] { return store->importAudio(5, path("in/missing.wav"), false); },
         CartStoreError::SourceUnreadable, "cannot be found or read"},
        {"a folder", [&] { return store->importAudio(5, path("in/folder.wav"), false); },
         CartStoreError::SourceUnreadable, "cannot be found or read"},
        {"not audio", [&] { return store->importAudio(5, path("in/garbage.wav"), false); }, CartStoreError::NotAudio,
         "is not a valid audio file"},
        {"link to nothing", [&] { return store->linkCart(5, path("in/missing.wav")); },
         CartStoreError::SourceUnreadable, "cannot be found or read"},
        {"audio through a failing writer", [&] {
             // The writer puts bytes into the device but `> 0 && false` always yields false, so
             // the store sees a failed writer after partial output.
             return store->writeAudio(5, [](QIODevice& out) { return out.write("RIFF half") > 0 && false; });
         }, CartStoreError::AudioWriteFailed, "could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The listing is taken per case, so a stray file left by any single case shows up.
        const QStringList files = listing(root() + "/audio1");
        EXPECT_EQ(c.import(), c.code);
        EXPECT_TRUE(reported(c.code).contains(c.says)) << reported(c.code).toStdString();
        EXPECT_EQ(stored(5), before);
        EXPECT_EQ(readFile(audio1 + "/5.wav"), old);
        EXPECT_EQ(listing(root() + "/audio1"), files);
    }

    // The files are in place before the record is written; a refused record puts them back.
    refuseCartWrites();
    const QStringList files = listing(root() + "/audio1");
    EXPECT_EQ(store->importAudio(5, path("in/good.wav"), false), CartStoreError::RecordFailed);
    EXPECT_EQ(store->writeAudio(5, [&](QIODevice& out) { return out.write(sineWav(50)) > 0; }),
              CartStoreError::RecordFailed);
    // The source check runs before the record write, so a .wav given as a picture gets
    // SourceUnreadable rather than RecordFailed.
    EXPECT_EQ(store->addPicture(5, path("in/good.wav")), CartStoreError::SourceUnreadable) << "not a picture";
    // Four bytes that are not a real image get past the source check, so the call reaches the
    // refused record write.
    writeFile(path("in/p.jpg"), "jpeg");
    EXPECT_EQ(store->addPicture(5, path("in/p.jpg")), CartStoreError::RecordFailed);
    EXPECT_EQ(stored(5), before);
    EXPECT_EQ(readFile(audio1 + "/5.wav"), old);
    EXPECT_EQ(listing(root() + "/audio1"), files);
}

// Rewriting keeps the details, replaces the bytes and updates the duration to 0.7. Output that is
// not audio is refused with NotAudio, and the previous file stays as the only one.
TEST_F(CartStoreTest, WritingAudioReplacesTheFileInOneStep)
{
    cartWithAudio(9, sineWav(200));
    const QByteArray edited = sineWav(700, 16000);
    ASSERT_EQ(store->writeAudio(9, [&](QIODevice& out) { return out.write(edited) == edited.size(); }), 0);
    EXPECT_EQ(readFile(audio1 + "/9.wav"), edited);
    EXPECT_NEAR(store->duration(9), 0.7, 0.001);
    EXPECT_EQ(stored(9).Description, "Old details") << "the details stay";
    EXPECT_EQ(QDir(audio1).entryList(QDir::Files), QStringList{"9.wav"});

    EXPECT_EQ(store->writeAudio(9, [](QIODevice& out) { return out.write("not audio at all") > 0; }),
              CartStoreError::NotAudio);
    EXPECT_EQ(readFile(audio1 + "/9.wav"), edited);
    EXPECT_EQ(QDir(audio1).entryList(QDir::Files), QStringList{"9.wav"});
}

// Pictures are stored as <cart>-<n>.<lower-case extension> and numbered from 1. Deleting one
// renumbers the rest, and swapping exchanges their contents.
TEST_F(CartStoreTest, PicturesAreAddedDeletedAndReordered)
{
    cartWithAudio(3, sineWav(100));
    for (const char* name : {"one.jpg", "two.JPEG", "three.bmp"}) {
        writeFile(path(QString("in/") + name), name);
        ASSERT_EQ(store->addPicture(3, path(QString("in/") + name)), 0) << name;
    }
    QStringList pictures = store->pictureFiles(3);
    EXPECT_EQ(pictures, (QStringList{audio1 + "/3-1.jpg", audio1 + "/3-2.jpeg", audio1 + "/3-3.bmp"}));

    ASSERT_EQ(store->deletePicture(3, 2), 0);
    pictures = store->pictureFiles(3);
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(readFile(pictures[0]), "one.jpg");
    EXPECT_EQ(readFile(pictures[1]), "three.bmp") << "the former third is now second";
    EXPECT_FALSE(QFileInfo::exists(audio1 + "/3-2.jpeg"));

    ASSERT_EQ(store->swapPictures(3, 1, 2), 0);
    pictures = store->pictureFiles(3);
    EXPECT_EQ(readFile(pictures[0]), "three.bmp");
    EXPECT_EQ(readFile(pictures[1]), "one.jpg");

    // With two pictures left, index 3 and index 0 both fall outside 1..2.
    EXPECT_EQ(store->deletePicture(3, 3), CartStoreError::NoSuchPicture);
    EXPECT_EQ(store->swapPictures(3, 0, 1), CartStoreError::NoSuchPicture);
    // Two pictures are present, so i running from 3 to maxPictures adds maxPictures−2 more,
    // reaching the limit exactly; the next add must fail, and the first picture is unchanged.
    for (int i = 3; i <= store->maxPictures(); ++i)
        ASSERT_EQ(store->addPicture(3, path("in/one.jpg")), 0) << i;
    EXPECT_EQ(store->addPicture(3, path("in/one.jpg")), CartStoreError::TooManyPictures);
    EXPECT_EQ(store->pictureFiles(3).size(), store->maxPictures());
    EXPECT_EQ(readFile(store->pictureFiles(3)[0]), "three.bmp");
}

// Every field of a fully filled cart, the audio bytes and both pictures in order must survive
// export and import into another cart. Only the number, the file name and the picture paths
// differ.
TEST_F(CartStoreTest, TransportRoundTripKeepsEveryFieldAndTheBytes)
{
    const QByteArray wav = sineWav(400, 11025, 2);
    const CartRecord imported = cartWithAudio(12, wav);
    writeFile(path("in/front.jpg"), "front picture");
    writeFile(path("in/back.png"), "back picture");
    ASSERT_EQ(store->addPicture(12, path("in/front.jpg")), 0);
    ASSERT_EQ(store->addPicture(12, path("in/back.png")), 0);
    CartRecord original = sampleCart(12);
    original.FileName = imported.FileName;
    original.Length = imported.Length;
    original.LinkedFile.clear();
    original.Pictures = store->pictureFiles(12);
    ASSERT_EQ(store->writeCart(12, original), 0);

    // Export refuses a target in a folder that does not exist and refuses the cart's own audio
    // file, which keeps its bytes.
    EXPECT_EQ(store->exportTransport(12, path("missing folder/12.zip")), CartStoreError::TransportWriteFailed);
    EXPECT_EQ(store->exportTransport(12, original.FileName), CartStoreError::TransportWriteFailed)
        << "never over the cart's own audio";
    EXPECT_EQ(readFile(original.FileName), wav);
    QDir().mkpath(path("out"));
    ASSERT_EQ(store->exportTransport(12, path("out/cart 12.zip")), 0) << brGeneral::currentError().description.toStdString();
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{"cart 12.zip"});

    cartWithAudio(40, sineWav(100), "to be replaced");
    ASSERT_EQ(store->importTransport(40, path("out/cart 12.zip")), 0) << brGeneral::currentError().description.toStdString();
    const CartRecord copy = stored(40);
    EXPECT_EQ(readFile(copy.FileName), wav);
    EXPECT_EQ(copy.FileName, audio1 + "/40.wav");
    ASSERT_EQ(copy.Pictures.size(), 2);
    EXPECT_EQ(readFile(copy.Pictures[0]), "front picture");
    EXPECT_EQ(readFile(copy.Pictures[1]), "back picture");
    CartRecord expected = original;
    expected.CartNumber = 40;
    expected.FileName = copy.FileName;
    expected.Pictures = copy.Pictures;
    EXPECT_EQ(copy, expected);
    // Both patterns together catch stray files for cart 40 and any leftover temporary files.
    EXPECT_EQ(QDir(audio1).entryList({"40*", "*.TMP"}, QDir::Files),
              (QStringList{"40-1.jpg", "40-2.png", "40.wav"}));
    EXPECT_EQ(stored(12), original) << "the exported cart is untouched";

    // A cart without audio travels as details only.
    CartRecord silent;
    // A cart with details but no audio; importing its archive into cart 40 replaces 40's details
    // and removes its old audio and pictures.
    silent.Description = "Details only";
    ASSERT_EQ(store->writeCart(60, silent), 0);
    ASSERT_EQ(store->exportTransport(60, path("out/60.zip")), 0);
    ASSERT_EQ(store->importTransport(40, path("out/60.zip")), 0);
    EXPECT_EQ(stored(40).Description, "Details only");
    EXPECT_EQ(store->duration(40), -1);
    EXPECT_EQ(QDir(audio1).entryList({"40*"}, QDir::Files), QStringList{}) << "the old audio and pictures went";
}

// Every crafted archive must be refused as TransportRefused, with a report that starts with the
// general prefix and names the reason. Nothing anywhere under root may change, and nothing may
// appear in /tmp.
TEST_F(CartStoreTest, AHostileTransportFileChangesNothing)
{
    const QByteArray old = sineWav(200);
    const CartRecord before = cartWithAudio(8, old);
    const QByteArray good = "{\"format\": \"Havrel cart transport\", \"version\": 1, \"fields\": {\"Description\": \"x\"}}";
    struct Case {
        const char* what;
        QByteArray archive;
        const char* says;
    };
    const Case cases[] = {
        {"absolute path", zipArchive({{"cart.json", good}, {"/tmp/8.wav", old}}), "absolute path"},
        {"parent folder", zipArchive({{"cart.json", good}, {"../audio2/8.wav", old}}), "out of its folder"},
        {"link", zipArchive({{"cart.json", good}, {"audio.wav", "../audio2", false, {}, 0120777}}), "a link"},
        {"huge size", zipArchive({{"cart.json", good}, {"audio.wav", old, true, 0xFFFFFF00u}}), "more than the"},
        {"lying size", zipArchive({{"cart.json", good}, {"audio.wav", old, true, 100u}}), "more than the 100"},
        {"garbage", QByteArray(5000, '\x03'), "not a readable ZIP"},
        {"text in a number field",
         zipArchive({{"cart.json", "{\"format\": \"Havrel cart transport\", \"version\": 1, "
                                   "\"fields\": {\"AudioEnding\": \"loud\"}}"},
                     {"audio.wav", old}}),
         "AudioEnding"},
        {"huge number", zipArchive({{"cart.json", "{\"format\": \"Havrel cart transport\", \"version\": 1, "
                                                  "\"fields\": {\"MaxLoop\": 1e300}}"}}),
         "MaxLoop"},
        {"description too long",
         zipArchive({{"cart.json", "{\"format\": \"Havrel cart transport\", \"version\": 1, \"fields\": "
                                   "{\"Description\": \"" + QByteArray(51, 'x') + "\"}}"}}),
         "was refused because"},
        {"unknown format", zipArchive({{"cart.json", "{\"fields\": {}}"}}), "known version"},
    };
    // Listing the whole root, not just the locations, catches any file the import would have
    // written through a path in the archive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("in/hostile.zip"), c.archive);
        const QStringList files = listing(root());
        const int code = store->importTransport(8, path("in/hostile.zip"));
        EXPECT_EQ(code, CartStoreError::TransportRefused);
        EXPECT_TRUE(reported(code).contains(c.says)) << reported(code).toStdString();
        EXPECT_TRUE(reported(code).startsWith("There was a problem importing into the cart"));
        EXPECT_EQ(stored(8), before);
        EXPECT_EQ(readFile(audio1 + "/8.wav"), old);
        EXPECT_EQ(listing(root()), files);
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/8.wav"));
}

// Cart numbers 0, -1 and one past the last are refused by every operation, with no file created.
// Lookups give empty, nothing or -1.
TEST_F(CartStoreTest, CartNumbersOutOfRangeAreRefused)
{
    writeFile(path("in/a.wav"), sineWav(100));
    writeFile(path("in/p.jpg"), "jpeg");
    const QStringList before = listing(root());
    for (int cart : {0, -1, CartStore::lastCartNumber() + 1}) {
        SCOPED_TRACE(cart);
        CartRecord record;
        const int codes[] = {
            store->readCart(cart, record),
            store->writeCart(cart, record),
            store->deleteCart(cart),
            store->importAudio(cart, path("in/a.wav"), false),
            store->linkCart(cart, path("in/a.wav")),
            store->writeAudio(cart, [](QIODevice& out) { return out.write("x") == 1; }),
            store->addPicture(cart, path("in/p.jpg")),
            store->exportTransport(cart, path("out.zip")),
            store->importTransport(cart, path("out.zip")),
        };
        for (int code : codes)
            EXPECT_EQ(code, CartStoreError::CartOutOfRange);
        EXPECT_TRUE(reported(CartStoreError::CartOutOfRange).contains("is not a cart number"));
        EXPECT_TRUE(store->audioFilePath(cart).isEmpty());
        EXPECT_FALSE(store->lookUp(cart).has_value());
        EXPECT_EQ(store->duration(cart), -1);
    }
    EXPECT_EQ(listing(root()), before);
    // Text parsing trims spaces; trailing letters or a number too big give 0, the same value a
    // literal "0" gives.
    EXPECT_EQ(CartStore::cartNumberFromText(" 123 "), 123);
    EXPECT_EQ(CartStore::cartNumberFromText("0"), 0);
    EXPECT_EQ(CartStore::cartNumberFromText("12a"), 0);
    EXPECT_EQ(CartStore::cartNumberFromText("999999999999"), 0);
}

// With the flag set, firstCart skips carts that have both a record and existing audio. A
// details-only record (1001) and a record whose file has gone (1003) count as empty. With the flag
// cleared, the start is returned as it is.
TEST_F(CartStoreTest, NumberingFindsTheFirstEmptyCart)
{
    cartWithAudio(1000, sineWav(50));
    CartRecord detailsOnly;
    detailsOnly.Description = "no audio yet";
    ASSERT_EQ(store->writeCart(1001, detailsOnly), 0);
    cartWithAudio(1002, sineWav(50));
    cartWithAudio(1003, sineWav(50));
    QFile::remove(audio1 + "/1003.wav");  // its audio went missing

    EXPECT_EQ(store->firstCart(1000, false), 1000);
    EXPECT_EQ(store->firstCart(1000, true), 1001);
    EXPECT_EQ(store->firstCart(1002, true), 1003);
    EXPECT_EQ(store->duration(1003), -1);
    EXPECT_EQ(store->firstCart(1004, true), 1004);
    EXPECT_EQ(store->firstCart(0, true), 0);
    EXPECT_EQ(CartStore::nextCartNumber(1000), 1001);
    // Numbering wraps: after the last cart number comes 0.
    EXPECT_EQ(CartStore::nextCartNumber(CartStore::lastCartNumber()), 0);
    // The range is inclusive at both ends.
    EXPECT_EQ(store->cartNumbers(1000, 1002), (QList<int>{1000, 1001, 1002}));
}

// Deleting removes the record, the audio and the pictures but leaves other files in the location,
// and repeating it still returns 0.
TEST_F(CartStoreTest, DeletingACartRemovesItsRecordAudioAndPictures)
{
    cartWithAudio(4, sineWav(50));
    writeFile(path("in/p.jpg"), "jpeg");
    ASSERT_EQ(store->addPicture(4, path("in/p.jpg")), 0);
    writeFile(audio1 + "/notes.txt", "kept");

    ASSERT_EQ(store->deleteCart(4), 0);
    EXPECT_FALSE(store->lookUp(4).has_value());
    EXPECT_EQ(QDir(audio1).entryList(QDir::Files), QStringList{"notes.txt"});
    EXPECT_EQ(store->deleteCart(4), 0) << "a deleted cart is already deleted";
}

// The list is the profile file followed by the other files in the locations. Cart audio, pictures,
// .TMP files, other audio formats and subfolders are left out.
TEST_F(CartStoreTest, InformationFilesAreTheProfileAndTheNotesBesideTheCarts)
{
    cartWithAudio(4, sineWav(50));
    writeFile(audio1 + "/stations.lst", "list");
    writeFile(audio2 + "/readme.txt", "notes");
    writeFile(audio2 + "/cover.jpg", "picture");
    writeFile(audio2 + "/HAVREL0001.TMP", "");
    writeFile(audio2 + "/other.mp2", "audio");
    QDir().mkpath(audio2 + "/sub");

    EXPECT_EQ(store->informationFiles(),
              (QStringList{SettingsProfile::fileOf("Studio"), audio1 + "/stations.lst", audio2 + "/readme.txt"}));
}

// For both ways of replacing audio, the store must wait for the other workstation's lock before
// placing the new file, and must keep the play that workstation commits.
TEST_F(CartStoreTest, APlayLoggedWhileAudioIsImportedOrWrittenIsKept)
{
    const QByteArray newAudio = sineWav(400, 16000);
    writeFile(path("in/new.wav"), newAudio);
    const struct {
        const char* what;
        std::function<int()> replaceAudio;
    } cases[] = {
        {"import", [&] { return store->importAudio(5, path("in/new.wav"), false); }},
        {"new audio written", [&] { return store->writeAudio(5, [&](QIODevice& out) { return out.write(newAudio) > 0; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cartWithAudio(5, sineWav(200));
        const int playsBefore = stored(5).PlayCount;
        const QDateTime when(QDate(2024, 5, 6), QTime(10, 30));
        // The other workstation holds the cart for a while with its play written; the store
        // waits for it before it touches the cart's files, then writes its own fields.
        std::atomic<bool> placedEarly = false;
        QElapsedTimer holding;
        holding.start();
        // The condition runs on the worker thread and checks each time whether the new audio is
        // already in place while the lock is held. It commits after 500 ms.
        PlayBeingLogged play(path("data/Havrel3.mdb"), 5, when, [&] {
            if (readFile(audio1 + "/5.wav") == newAudio)
                placedEarly = true;
            return holding.elapsed() > 500;
        });
        // Waits until the lock is held, so the replacement starts while the other workstation
        // still has the cart.
        ASSERT_EQ(play.held(), QString());
        EXPECT_EQ(c.replaceAudio(), 0) << brGeneral::currentError().description.toStdString();
        // Joins the worker so that its commit and placedEarly are final before they are checked.
        play.release();

        EXPECT_FALSE(placedEarly) << "the new audio was put in place before the store held the cart";
        const CartRecord after = stored(5);
        EXPECT_EQ(readFile(after.FileName), newAudio);
        EXPECT_NEAR(after.Length, 0.4, 0.001);
        EXPECT_EQ(after.PlayCount, playsBefore + 1);
        EXPECT_EQ(after.LastPlayDate[0], when);
        EXPECT_EQ(after.LastPlayBy[0], PlayBeingLogged::Computer);
    }
}

// A journal lies in a shared folder; one that names a file outside the Reredurid's locations
// (written by mistake or by someone with a grudge) is left as it is and removes nothing.
TEST_F(CartStoreTest, AJournalNamingAFileOutsideTheLocationsIsLeftAndRemovesNothing)
{
    // A journal under audio1/.pending for cart 6 whose only entry names a file outside the
    // locations, first by absolute path and then by a relative ".." path.
    cartWithAudio(6, sineWav(100));
    writeFile(path("outside.txt"), "precious");
    const QString journal = audio1 + "/.pending/6-0123456789abcdef0123456789abcdef.journal";
    for (const QString& named : {path("outside.txt"), QString("../outside.txt")}) {
        SCOPED_TRACE(named.toStdString());
        QDir().mkpath(audio1 + "/.pending");
        // Rolled back, it would remove a placed file whose staged copy is gone.
        writeFile(journal, QStringLiteral("{\"cart\":6,\"token\":\"0123456789abcdef0123456789abcdef\",\"entries\":"
                                          "[{\"final\":\"%1\",\"staged\":\"gone.TMP\",\"backup\":\".x.old\","
                                          "\"hadOld\":false}]}")
                               .arg(named)
                               .toUtf8());
        // Settling runs the leftover journals; the save that follows must still succeed, the
        // outside file must keep its bytes and the journal must stay in place.
        store->settleCutOffChanges();
        EXPECT_EQ(store->saveCart(6, [](CartRecord& r) { r.Description = "Changed"; }), 0);
        EXPECT_EQ(readFile(path("outside.txt")), "precious");
        EXPECT_TRUE(QFileInfo::exists(journal));
    }
}
