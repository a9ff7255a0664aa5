/*
 * Tests CartSearch, which runs CartSearchCriteria over a station's carts and hands back rows in
 * batches. Results come either through run with a callback or through start with the rowsFound,
 * finished, stopped and failed signals. The fixture prepares a station whose main coding is MPEG
 * layer 2, loads its profile and opens its database file, and it makes carts by importing audio
 * through CartStore, by writing bare records, or by bulk insert. The tests cover the three
 * built-in cart reports, word search within a range, reading and writing report settings, batching
 * and stopping, memory reuse across searches, a database that cannot be opened, and the same word
 * search on a PostgreSQL server.
 */
#include "components/CartRecord.h"
#include "components/CartSearch.h"

#include "core/ErrorReport.h"
#include "components/CartStore.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "components/StationDatabase.h"
#include "components/StationSchema.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "reports/Report_FN.h"
#include "setup/DemoStation.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "components/ServerLocation.h"
#include "components/SuiteDatabase.h"
#include "support/PostgresServer.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

#include <sys/resource.h>

namespace {

// The station's main coding in these tests: MPEG layer 2, so that a PCM cart is one that
// is "not compressed".
constexpr int kMpegTag = 0x50;

// Carts whose texts the word searches are tried on, on a file or on the server.
void addTextCarts(PlayoutAudio& audio)
{
    // Each cart is only a record, written through PlayoutAudio; a failed write ends only this
    // lambda, reporting the connection's last error.
    const auto add = [&audio](int number, const std::function<void(CartRecord&)>& edit) {
        CartRecord r;
        r.CartNumber = number;
        edit(r);
        ASSERT_EQ(audio.writeCart(r), 0) << audio.playout().lastError().toStdString();
    };
    add(2001, [](CartRecord& r) {
        r.Description = "Morning Show Intro";
        r.Performer = "The Breakfast Crew";
    });
    add(2002, [](CartRecord& r) {
        r.Description = "100% Pure Love";
        r.Composer = "Mike O'Brien";
    });
    add(2003, [](CartRecord& r) {
        r.Description = "Pure_Love Remix";
        r.MusicTitle = "pure love";
    });
    add(2004, [](CartRecord& r) {
        r.Description = "PureXLove";
        r.Publisher = QString::fromUtf8("Café Élan Music");
    });
    add(2005, [](CartRecord& r) {
        r.DescriptionLine[1] = "morning";
        r.CopyrightCode = "ABC-2001";
    });
}

// A text to search for, paired with the cart numbers the search must return, in ascending order.
struct TextCase {
    QString text;
    QList<int> carts;
};

const QList<TextCase>& textCases()
{
    static const QList<TextCase> cases{
        {"morning", {2001, 2005}},
        {"  MORNING   crew ", {2001}},           // two words, in two fields, any case
        {"pure love", {2002, 2003, 2004}},       // each word anywhere, in any field
        {"pure_love", {2003}},                   // _ is no wildcard
        {"e%l", {}},                             // nor is %
        {"100%", {2002}},
        {"o'brien", {2002}},                     // a quote is a plain character
        {"\\", {}},
        {QString::fromUtf8("CAFÉ élan"), {2004}},  // letters beyond ASCII, any case
        {"2001", {2001, 2005}},                  // the cart number, and the text
        {"", {2001, 2002, 2003, 2004, 2005}},
    };
    return cases;
}

class CartSearchTest : public HavrelTest {
protected:
    // The profile is loaded and the station file opened first; PlayoutGeneral, PlayoutAudio and
    // CartStore are then built over that one connection.
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        reredurid = std::make_unique<RereduridInterface>(dialogs);
        ASSERT_TRUE(reredurid->loadProfile(station.profile));
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0)
            << playout->lastError().toStdString();
        general = std::make_unique<PlayoutGeneral>(playout);
        // The station's main format is set before any cart is made, because the cart reports
        // compare each cart's coding with it.
        StationAudioFormat mpeg;
        mpeg.FormatTag = kMpegTag;
        mpeg.BitRate = 128000;
        ASSERT_EQ(general->setMainAudioFormat(mpeg), 0);
        audio = std::make_unique<PlayoutAudio>(playout);
        store = std::make_unique<CartStore>(*reredurid, *audio);
    }

    void TearDown() override
    {
        // Teardown runs in the reverse of SetUp: first the store, then the views over the
        // connection, then the connection and the profile, and only then does the base class clean
        // up.
        store.reset();
        audio.reset();
        general.reset();
        playout.reset();
        reredurid.reset();
        HavrelTest::TearDown();
    }

    // Writes a 440 Hz tone of the given length as a WAV file in the test's directory and returns
    // its full path.
    QString toneWav(const QString& name, double seconds)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(DemoStation::writeToneWav(file, seconds, 440.0));
        return file.fileName();
    }

    // Makes a WAV tone first, then converts it to MPEG layer 2, mono, at 44100 Hz with bit rate
    // 64; a failed conversion is reported with the copier's error text.
    QString mpegFile(const QString& name, double seconds)
    {
        AudioFormatNCT format;
        format.FormatType = AudioFormatNCT::TypeMp2;
        format.SampleRate = 44100;
        format.Channels = 1;
        format.BitRate = 64;
        cCopyAudioFileNCT copier;
        EXPECT_EQ(copier.CopyAudioFile(toneWav(name + ".source.wav", seconds), path(name), format), 0)
            << copier.GetLastErrorDescription().toStdString();
        return path(name);
    }

    // A cart with the audio imported from 'file', then its record changed by 'edit'.
    void cart(int number, const QString& file, const std::function<void(CartRecord&)>& edit = {})
    {
        // The import comes first and the record is read back afterwards, so edit starts from the
        // values the import left, such as a Length that matches the audio. The edited record is
        // then written over it.
        ASSERT_EQ(store->importAudio(number, file, false), 0) << brGeneral::currentError().description.toStdString();
        CartRecord record;
        ASSERT_EQ(store->readCart(number, record), 0);
        record.Description = QStringLiteral("Cart %1").arg(number);
        if (edit)
            edit(record);
        ASSERT_EQ(store->writeCart(number, record), 0);
    }

    // A cart with no audio, only its record.
    void record(int number, const std::function<void(CartRecord&)>& edit)
    {
        CartRecord r;
        r.CartNumber = number;
        edit(r);
        ASSERT_EQ(audio->writeCart(r), 0) << audio->playout().lastError().toStdString();
    }

    // Many carts at once, straight into the table in one transaction.
    void manyCarts(int first, int count)
    {
        // One ? placeholder per column of the Carts table, in the same order as columnList and
        // cartValues, so that each value binds to its column by position.
        const StationSchema::Table& carts = StationSchema::table("Carts");
        QStringList marks;
        for (qsizetype i = 0; i < carts.columns.size(); ++i)
            marks << "?";
        QSqlDatabase db = playout->database().db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery insert(db);
        ASSERT_TRUE(insert.prepare("INSERT INTO \"Carts\" (" + StationSchema::columnList(carts) + ") VALUES (" +
                                   marks.join(", ") + ")"));
        for (int n = first; n < first + count; ++n) {
            CartRecord r;
            r.CartNumber = n;
            r.Description = QStringLiteral("Bulk cart %1").arg(n);
            const QVariantList values = StationSchema::cartValues(r);
            for (int i = 0; i < values.size(); ++i) {
                // A null QString is bound as an empty string, so those text columns receive ''
                // rather than NULL.
                const bool nullText = values[i].metaType().id() == QMetaType::QString && values[i].toString().isNull();
                insert.bindValue(i, nullText ? QVariant(QString("")) : values[i]);
            }
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        ASSERT_TRUE(db.commit());
    }

    // Runs the criteria synchronously through run. The callback gathers the cart numbers from
    // every batch and returns true each time, and a non-zero result fails the test with the
    // search's last error.
    QList<int> found(const CartSearchCriteria& criteria)
    {
        CartSearch search;
        EXPECT_TRUE(search.setStation(*general));
        QList<int> numbers;
        const int code = search.run(criteria, [&](const QList<CartSearchRow>& rows) {
            for (const CartSearchRow& row : rows)
                numbers << row.CartNumber;
            return true;
        });
        EXPECT_EQ(code, 0) << search.lastError().toStdString();
        return numbers;
    }

    // Builds criteria with only the text and the range set, leaving every filter at its default.
    QList<int> foundByText(const QString& text, int from = 0, int to = 0)
    {
        CartSearchCriteria criteria;
        criteria.setText(text);
        criteria.fromCart = from;
        criteria.toCart = to;
        return found(criteria);
    }

    ReadyStation station;
    ScriptedComponentDialogs dialogs;
    std::unique_ptr<RereduridInterface> reredurid;
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutGeneral> general;
    std::unique_ptr<PlayoutAudio> audio;
    std::unique_ptr<CartStore> store;
};

TEST_F(CartSearchTest, EachBuiltInCartReportFindsTheCartsMadeForItAndNoOthers)
{
    const QString shortMpeg = mpegFile("short.mp2", 2.0);
    const QString longMpeg = mpegFile("long.mp2", 25.0);
    // In the station's coding, its length right within the tolerance, a short extro: no report.
    cart(1001, shortMpeg, [](CartRecord& r) {
        r.Length += 0.3f;
        r.Extro = 1.0f;
    });
    // A stored length 3 s out.
    cart(1002, shortMpeg, [](CartRecord& r) { r.Length += 3.0f; });
    // PCM: not in the station's coding.
    cart(1003, toneWav("pcm.wav", 2.0));
    // An extro of 23 s.
    cart(1004, longMpeg, [](CartRecord& r) {
        // End is set to the full length and Extro to 23 s before it, giving an extro of End −
        // Extro = 23 s.
        r.End = r.Length;
        r.Extro = r.Length - 23.0f;
    });
    // Its audio file has gone.
    cart(1005, shortMpeg);
    ASSERT_TRUE(QFile::remove(store->audioFilePath(1005)));
    // No audio and no file.
    record(1006, [](CartRecord& r) { r.Description = "Empty"; });
    // An extro of exactly 20 s, which is not longer than 20.
    cart(1007, longMpeg, [](CartRecord& r) {
        // End 21 and Extro 1 give an extro of 21 − 1 = 20 s.
        r.End = 21.0f;
        r.Extro = 1.0f;
    });
    // "No audio" in its record, yet it names a readable audio file.
    const QString loose = toneWav("loose.wav", 1.0);
    record(1008, [&](CartRecord& r) { r.FileName = loose; });

    // The built-in cart reports are, in order, length errors, not compressed and long extro, as
    // the expected lists show. Each is parsed from its saved settings, and no problem may be
    // reported.
    const QList<Report_FN::SavedReport> sets = Report_FN::BuiltInReportSettings(Report_FN::rkCartReports);
    ASSERT_EQ(sets.size(), 3);
    // The length-error report takes in a stored length 3 s out, a lost audio file, and a record
    // saying it has no audio while naming a readable file. Carts 1001, 1006 and 1007 appear in
    // none of the three reports.
    const QList<QList<int>> expected{{1002, 1005, 1008}, {1003}, {1004}};
    for (int i = 0; i < sets.size(); ++i) {
        QString problem;
        const CartSearchCriteria criteria = CartSearchCriteria::fromSettings(sets[i].Settings, &problem);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(found(criteria), expected[i]) << sets[i].Name.toStdString();
    }

    // What the filters read is handed on with the rows.
    CartSearch search;
    ASSERT_TRUE(search.setStation(*general));
    QList<CartSearchRow> rows;
    ASSERT_EQ(search.run(CartSearchCriteria::fromSettings(sets[0].Settings),
                         [&](const QList<CartSearchRow>& batch) {
                             rows << batch;
                             return true;
                         }),
              0);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].FormatTag, unsigned(kMpegTag));
    ASSERT_TRUE(rows[0].ActualLength.has_value());
    EXPECT_NEAR(*rows[0].ActualLength, 2.0, 0.1);
    EXPECT_NEAR(rows[0].Length - *rows[0].ActualLength, 3.0, 0.1);
    EXPECT_EQ(rows[1].ActualLength, -1.0);
    EXPECT_EQ(rows[1].Description, "Cart 1005");
}

// "Show carts that are not compressed" lists what its name says, on any station: the carts
// whose audio is uncompressed PCM, never the compressed ones.
TEST_F(CartSearchTest, NotCompressedListsThePcmCartsWhateverTheMainFormat)
{
    cart(1001, toneWav("pcm.wav", 1.0));
    cart(1002, mpegFile("mpeg.mp2", 1.0));
    cart(1003, toneWav("pcm2.wav", 2.0));
    record(1004, [](CartRecord& r) { r.Description = "No audio"; });

    StationAudioFormat pcm;  // 44.1 kHz stereo 16-bit PCM
    StationAudioFormat mpeg;
    mpeg.FormatTag = kMpegTag;
    mpeg.BitRate = 128000;
    const std::pair<const char*, StationAudioFormat> stations[] = {{"PCM station", pcm}, {"MPEG station", mpeg}};
    // Index 1 of the built-in cart reports is the not-compressed one. Under both main formats it
    // must give 1001 and 1003, and never the MPEG cart or the cart with no audio.
    const QString notCompressed = Report_FN::BuiltInReportSettings(Report_FN::rkCartReports).at(1).Settings;
    for (const auto& [name, format] : stations) {
        SCOPED_TRACE(name);
        ASSERT_EQ(general->setMainAudioFormat(format), 0);
        EXPECT_EQ(found(CartSearchCriteria::fromSettings(notCompressed)), QList<int>({1001, 1003}));
    }
}

TEST_F(CartSearchTest, WordsMustAllOccurWithoutRegardToCaseAndAreTakenLiterally)
{
    addTextCarts(*audio);
    for (const TextCase& c : textCases())
        EXPECT_EQ(foundByText(c.text), c.carts) << c.text.toStdString();

    // The range, with and without words; 0 leaves an end open.
    EXPECT_EQ(foundByText("", 2002, 2004), QList<int>({2002, 2003, 2004}));
    EXPECT_EQ(foundByText("", 2004), QList<int>({2004, 2005}));
    EXPECT_EQ(foundByText("", 0, 2001), QList<int>({2001}));
    // Range and words combine: "pure" alone matches 2002 to 2004, and starting from 2003 leaves
    // only 2003 and 2004.
    EXPECT_EQ(foundByText("pure", 2003), QList<int>({2003, 2004}));
    EXPECT_EQ(foundByText("", 2004, 2002), QList<int>());
}

TEST_F(CartSearchTest, SettingsRoundTripKeepsEveryOtherKeyAsItWasWritten)
{
    // Chart and CW3 are keys the criteria do not use, OvSizeExtro is unquoted, and hdstart is in
    // lower case yet is still read as the from cart.
    const QString original = "Chart=\"1\" AudFmtMode=\"0\" OvSizeExtro=20 CW3=\"800\" hdstart=\"5\"";
    QString problem;
    CartSearchCriteria criteria = CartSearchCriteria::fromSettings(original, &problem);
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(criteria.longExtroSeconds, 20.0);
    EXPECT_EQ(criteria.fromCart, 5);
    // Unchanged, nothing is rewritten, not even the unquoted value.
    EXPECT_EQ(criteria.toSettings(original), original);

    // After these changes, keys that were already there are rewritten in place: hdstart keeps its
    // original spelling and is written empty for a from cart of 0, and OvSizeExtro gains quotes.
    // LenErr, HDEnd and SearchText, which the original lacked, are appended after them.
    criteria.lengthErrors = true;
    criteria.longExtroSeconds = 0;
    criteria.audioFormatMode = CartSearchCriteria::NotCompressed;
    criteria.fromCart = 0;
    criteria.toCart = 900;
    criteria.setText("pure love");
    const QString written = criteria.toSettings(original);
    EXPECT_EQ(written, "Chart=\"1\" AudFmtMode=\"1\" OvSizeExtro=\"0\" CW3=\"800\" hdstart=\"\" LenErr=\"1\" "
                       "HDEnd=\"900\" SearchText=\"pure love\"");
    EXPECT_EQ(CartSearchCriteria::fromSettings(written), criteria);

    // Values that are no use are named and leave their part off.
    criteria = CartSearchCriteria::fromSettings("AudFmtMode=\"7\" LenErr=\"1\" OvSizeExtro=\"-3\" HDEnd=\"x\"", &problem);
    EXPECT_EQ(criteria.audioFormatMode, CartSearchCriteria::AllFormats);
    EXPECT_TRUE(criteria.lengthErrors);
    EXPECT_EQ(criteria.longExtroSeconds, 0.0);
    EXPECT_EQ(criteria.toCart, 0);
    for (const char* key : {"AudFmtMode", "OvSizeExtro", "HDEnd"})
        EXPECT_TRUE(problem.contains(key)) << problem.toStdString();
    EXPECT_FALSE(problem.contains("LenErr"));
}

TEST_F(CartSearchTest, RowsArriveInBatchesOnTheCallersThreadAndStopEndsALargeSearch)
{
    // Thirty thousand bulk carts make the search span many batches and leave room to stop it
    // partway.
    manyCarts(1, 30000);
    CartSearch search;
    ASSERT_TRUE(search.setStation(*general));

    // Through to the end: a small first batch, then every cart once, in order.
    QList<qsizetype> batches;
    int next = 1;
    bool inOrder = true;
    int finishedWith = -1;
    // Batches arrive through rowsFound on this thread, and the cart numbers must follow straight
    // on from batch to batch, starting at 1.
    QObject::connect(&search, &CartSearch::rowsFound, [&](const QList<CartSearchRow>& rows) {
        batches << rows.size();
        for (const CartSearchRow& row : rows)
            inOrder = inOrder && row.CartNumber == next++;
    });
    QObject::connect(&search, &CartSearch::finished, [&](int count) { finishedWith = count; });
    // start returns while the search is still running, and finished later carries the total row
    // count.
    ASSERT_TRUE(search.start({}));
    EXPECT_TRUE(search.isRunning());
    ASSERT_TRUE(waitFor([&] { return finishedWith >= 0; }));
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(finishedWith, 30000);
    EXPECT_TRUE(inOrder);
    ASSERT_FALSE(batches.isEmpty());
    EXPECT_LE(batches.first(), CartSearch::FirstBatchRows);
    for (const qsizetype size : batches)
        EXPECT_LE(size, CartSearch::BatchRows);

    // Stopped at its first rows: stopped() with what was delivered, and nothing after it.
    batches.clear();
    finishedWith = -1;
    int stoppedWith = -1;
    int rowsAfterStop = 0;
    // The first rowsFound handler is still connected and runs before this one, because Qt calls
    // slots in the order they were connected. So batches records the first batch's size before
    // stop is called within that same delivery.
    QObject::connect(&search, &CartSearch::rowsFound, [&](const QList<CartSearchRow>& rows) {
        if (stoppedWith >= 0)
            rowsAfterStop += int(rows.size());
        else
            search.stop();
    });
    QObject::connect(&search, &CartSearch::stopped, [&](int count) { stoppedWith = count; });
    ASSERT_TRUE(search.start({}));
    ASSERT_TRUE(waitFor([&] { return stoppedWith >= 0; }));
    EXPECT_FALSE(search.isRunning());
    // stopped counts only the rows delivered, which here is exactly the first batch.
    EXPECT_EQ(stoppedWith, batches.first());
    // Waits 300 ms more, so that any batch or finished signal sent after the stop would have had
    // time to arrive.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(rowsAfterStop, 0);
    EXPECT_EQ(finishedWith, -1);
    EXPECT_EQ(search.count(), stoppedWith);
}

// Minor page faults of this process so far: pages touched for the first time since they were
// mapped (or since they were handed back to the system).
long minorPageFaults()
{
    // Reads getrusage for the whole process; ru_minflt is its count of minor faults so far.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST_F(CartSearchTest, ASearchFillsTheMemoryTheRowsOfTheLastOneLeftRatherThanFaultingItInAgain)
{
    // Fifty thousand carts produce rows worth several megabytes, so the difference between
    // faulting pages in and refilling them stands out clearly.
    constexpr int kCarts = 50000;
    manyCarts(1, kCarts);
    CartSearch search;
    ASSERT_TRUE(search.setStation(*general));
    // As the browser lists every cart: each batch kept on this thread until the search ends,
    // then all dropped before the next search.
    const auto listEveryCart = [&search] {
        // Every batch is kept in a heap list until the lambda returns, and that return frees them
        // all at once, before the next search starts.
        auto kept = std::make_unique<QList<QList<CartSearchRow>>>();
        qsizetype rows = 0;
        bool finished = false;
        const auto found = QObject::connect(&search, &CartSearch::rowsFound, [&](const QList<CartSearchRow>& batch) {
            *kept << batch;
            rows += batch.size();
        });
        const auto ended = QObject::connect(&search, &CartSearch::finished, [&] { finished = true; });
        EXPECT_TRUE(search.start({}));
        EXPECT_TRUE(waitFor([&] { return finished; }));
        // Both connections are removed before kept, rows and finished go out of scope, because the
        // connected lambdas hold references to them.
        QObject::disconnect(found);
        QObject::disconnect(ended);
        return rows;
    };

    const long atStart = minorPageFaults();
    ASSERT_EQ(listEveryCart(), kCarts);
    const long first = minorPageFaults() - atStart;
    ASSERT_EQ(listEveryCart(), kCarts);
    // The faults of the second search alone: the total since atStart minus the faults of the first
    // search.
    const long second = minorPageFaults() - atStart - first;
    // The first search faults in the memory of its rows, several megabytes; the second fills
    // the same memory again, leaving the faults of its connection and thread.
    EXPECT_LT(second, first / 3) << "first search " << first << " faults, second " << second;
}

TEST_F(CartSearchTest, ASearchThatCannotOpenItsDatabaseReportsItAndFails)
{
    CartSearch search;
    // A file in a directory that does not exist, so the search's own connection cannot open it.
    search.setStationFile(path("gone/Havrel3.mdb"));
    QString message;
    QObject::connect(&search, &CartSearch::failed, [&](const QString& text) { message = text; });
    // The failure is also shown as a prompt; this queued answer dismisses it, and the test later
    // checks that exactly one prompt carried the failure text.
    prompts.answer(PromptAnswer::Ok);
    ASSERT_TRUE(search.start({}));
    ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); }));
    EXPECT_TRUE(message.startsWith("There was a problem searching the Reredurid")) << message.toStdString();
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records().first().text, message);
    EXPECT_FALSE(search.isRunning());

    // A search given no station refuses to start.
    CartSearch none;
    EXPECT_FALSE(none.start({}));
}

// The same words on the station's database server, whose LIKE minds case.
class CartSearchServerTest : public HavrelTest {};

TEST_F(CartSearchServerTest, WordsFiltersAndRangeFindTheSameCartsAsOnAFile)
{
    QString server;
    HAVREL_REQUIRE_POSTGRES(server);
    // Drops the test database, forcing off any connection still open to it. It runs both before
    // the test, so a database left by an earlier run is gone, and after it.
    const auto drop = [] {
        EXPECT_EQ(PostgresServer::superuserSql("postgres", "DROP DATABASE IF EXISTS havrel_cart_search WITH (FORCE);\n"),
                  QString());
    };
    drop();
    DatabaseDescription description;
    description.description = "Station on the server";
    ASSERT_EQ(DAO_DatabaseFunctions::OpenOrCreate("havrel_cart_search", StationDatabase::DescriptionType, true,
                                                  description, server),
              0);
    {
        // The braces end the station connection, the search and the views before the database is
        // dropped.
        auto playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationServer(ServerLocation::databaseConnect(server, "havrel_cart_search")), 0)
            << playout->lastError().toStdString();
        PlayoutAudio audio(playout);
        addTextCarts(audio);
        // Cart 2006 is the only cart with a long extro, and the text cases cap the range at 2005
        // so that the empty text's list still leaves it out.
        CartRecord longExtro;
        longExtro.CartNumber = 2006;
        longExtro.Length = 60.0f;
        longExtro.Extro = 10.0f;
        ASSERT_EQ(audio.writeCart(longExtro), 0);

        PlayoutGeneral general(playout);
        CartSearch search;
        ASSERT_TRUE(search.setStation(general));
        const auto found = [&search](const CartSearchCriteria& criteria) {
            QList<int> numbers;
            EXPECT_EQ(search.run(criteria,
                                 [&](const QList<CartSearchRow>& rows) {
                                     for (const CartSearchRow& row : rows)
                                         numbers << row.CartNumber;
                                     return true;
                                 }),
                      0)
                << search.lastError().toStdString();
            return numbers;
        };
        for (const TextCase& c : textCases()) {
            CartSearchCriteria criteria;
            criteria.setText(c.text);
            criteria.toCart = 2005;
            EXPECT_EQ(found(criteria), c.carts) << c.text.toStdString();
        }
        // With a 45 s limit and a from cart of 2002, only 2006 is found; the key HDStart is read
        // here in mixed case.
        EXPECT_EQ(found(CartSearchCriteria::fromSettings("OvSizeExtro=\"45\" HDStart=\"2002\"")), QList<int>({2006}));
    }
    drop();
}

}  // namespace
