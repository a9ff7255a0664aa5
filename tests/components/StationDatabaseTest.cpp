/*
 * Checks the file form of the Station Database: a new file gets every table and index and
 * write-ahead logging, and version 1 and version 2 files are upgraded in place while keeping their
 * rows. Damaged, foreign or non-station files are refused, reported with their path and left byte
 * for byte as they were. A missing file is not created unless asked, and start-up over a damaged
 * file logs the failure and carries on without carts. The helpers in the anonymous namespace build
 * and inspect files through their own SQLite connections, apart from StationDatabase, so the tests
 * can set up old layouts and look at the result.
 */
#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/StationDatabase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Runs statements on a file through a connection of the test's own.
void execAll(const QString& file, const QStringList& statements)
{
    // A named connection of its own keeps these raw statements apart from the connections
    // StationDatabase opens on the same file.
    const QString name = QStringLiteral("test-raw");
    {
        // The inner block destroys db and q before removeDatabase, so no object still uses the
        // connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

QStringList columnsOf(const StationDatabase& db, const QString& table)
{
    QSqlQuery q(db.db());
    // The false condition returns no rows, but the query's record still carries every column name
    // of the table.
    EXPECT_TRUE(q.exec("SELECT * FROM \"" + table + "\" WHERE 1 = 0"));
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i)
        names << q.record().fieldName(i);
    return names;
}

QStringList sqliteObjects(const StationDatabase& db, const QString& type)
{
    QSqlQuery q(db.db());
    // sqlite_master lists the file's schema objects, and the type column tells tables from
    // indexes.
    EXPECT_TRUE(q.exec("SELECT name FROM sqlite_master WHERE type = '" + type + "'"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

}  // namespace

using StationDatabaseTest = HavrelTest;

TEST_F(StationDatabaseTest, NewFileGetsEveryTableAndIndexInWriteAheadLogMode)
{
    StationDatabase db;
    // The true argument asks for the file to be created, which the last test shows does not happen
    // when it is false.
    ASSERT_EQ(db.openFile(path("Havrel3.mdb"), true), 0) << db.lastError().toStdString();
    EXPECT_EQ(db.schemaVersion(), StationDatabase::CurrentSchemaVersion);
    const QStringList tables = sqliteObjects(db, "table");
    for (const QString& table : StationDatabase::tableNames())
        EXPECT_TRUE(tables.contains(table)) << table.toStdString();
    const QStringList indexes = sqliteObjects(db, "index");
    for (const QString& index : StationDatabase::indexNames())
        EXPECT_TRUE(indexes.contains(index)) << index.toStdString();

    QSqlQuery q(db.db());
    ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
    // SQLite reports the journal mode in lower case, so write-ahead logging reads as "wal".
    EXPECT_EQ(q.value(0).toString(), "wal");
}

TEST_F(StationDatabaseTest, VersionOneFileIsUpgradedInPlaceAndKeepsItsRows)
{
    const QString file = path("Havrel3.mdb");
    // Builds a version 1 layout by hand without PlayReference, LinkedFile, StationSettings or
    // PlaysByDay, so each of those appearing below comes from the upgrade.
    execAll(file, {
                      "CREATE TABLE \"SchemaVersion\" (\"Version\" INTEGER)",
                      "INSERT INTO \"SchemaVersion\" VALUES (1)",
                      "CREATE TABLE \"Computers\" (\"ComputerNumber\" INTEGER PRIMARY KEY, \"ComputerName\" TEXT)",
                      "INSERT INTO \"Computers\" VALUES (2, 'Studio 2')",
                      "CREATE TABLE \"Carts\" (\"CartNumber\" INTEGER PRIMARY KEY, \"Description\" TEXT, "
                      "\"Length\" REAL, \"MaxLoop\" INTEGER)",
                      "INSERT INTO \"Carts\" VALUES (501, 'Old jingle', 7.5, 3)",
                      "CREATE TABLE \"Plays\" (\"CartNumber\" INTEGER, \"PlayDay\" INTEGER, \"PlayTime\" DOUBLE "
                      "PRECISION, \"PlayedDuration\" DOUBLE PRECISION, \"ComputerNumber\" INTEGER, \"Flags\" INTEGER)",
                      "INSERT INTO \"Plays\" VALUES (501, 45000, 3600, 7.5, 2, 1)",
                      "CREATE TABLE \"ScheduledLog\" (\"ItemDay\" INTEGER, \"ItemTime\" DOUBLE PRECISION, "
                      "\"CartNumber\" INTEGER, \"Description\" TEXT)",
                      "INSERT INTO \"ScheduledLog\" VALUES (45000, 60, 501, 'jingle')",
                  });

    auto playout = std::make_shared<PlayoutInterface>();
    // The false argument means the file must already exist; here it opens the hand-made file and
    // upgrades it.
    ASSERT_EQ(playout->openStationFile(file, false), 0) << playout->lastError().toStdString();
    StationDatabase& db = playout->database();
    EXPECT_EQ(db.schemaVersion(), StationDatabase::CurrentSchemaVersion);
    EXPECT_TRUE(columnsOf(db, "Plays").contains("PlayReference"));
    EXPECT_TRUE(columnsOf(db, "Carts").contains("LinkedFile"));
    EXPECT_TRUE(sqliteObjects(db, "table").contains("StationSettings"));
    EXPECT_TRUE(sqliteObjects(db, "index").contains("PlaysByDay"));

    PlayoutAudio audio(playout);
    const auto cart = audio.cart(501);
    ASSERT_TRUE(cart.has_value()) << playout->lastError().toStdString();
    EXPECT_EQ(cart->Description, "Old jingle");
    EXPECT_FLOAT_EQ(cart->Length, 7.5f);
    EXPECT_EQ(cart->MaxLoop, 3);
    // BackColour has no column in the version 1 Carts table, so after the upgrade it reads as the
    // record's default.
    EXPECT_EQ(cart->BackColour, CartRecord::DefaultBackColour) << "a new column takes the field's default";
    EXPECT_TRUE(cart->LinkedFile.isEmpty());

    PlayoutLogging logging(playout);
    // 45000 is the PlayDay value written into the version 1 Plays row.
    const QList<PlayRecord> plays = logging.playsOfDay(45000);
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0].ComputerNumber, 2);
    EXPECT_TRUE(plays[0].PlayReference.isEmpty());
    EXPECT_EQ(logging.scheduledItemCount(), 1);
    EXPECT_EQ(PlayoutGeneral(playout).computerName(2), "Studio 2");

    // Opening again finds nothing to do and changes nothing.
    playout->closeStationDatabase();
    // The second open finds the current version and must leave the upgraded rows as they are.
    ASSERT_EQ(playout->openStationFile(file, false), 0);
    EXPECT_EQ(audio.cart(501)->Description, "Old jingle");
}

TEST_F(StationDatabaseTest, VersionTwoFileGetsItsPlaysIndexMadeAnewAndKeepsItsPlays)
{
    const QString file = path("Havrel3.mdb");
    const int day = DayNumber::fromDate(QDate(2024, 3, 4));
    {
        // A file as version 2 left it: the same tables, the plays of a day indexed by time only.
        auto playout = std::make_shared<PlayoutInterface>();
        // The inner block ends this PlayoutInterface before execAll changes the file through its
        // own connection.
        ASSERT_EQ(playout->openStationFile(file, true), 0) << playout->lastError().toStdString();
        PlayoutLogging logging(playout);
        // Two plays share time 600 and one comes earlier, so the expected order 10, 20, 30 needs
        // ordering by time and then by cart number.
        for (const auto& [cart, time] : {std::pair{30, 600.0}, {20, 600.0}, {10, 60.0}}) {
            PlayRecord play;
            play.CartNumber = cart;
            play.DayNumber = day;
            play.TimeOfDay = time;
            ASSERT_EQ(logging.addPlay(play), 0) << playout->lastError().toStdString();
        }
    }
    // The old index must be dropped before one of the same name is made, and the version is set
    // last so the next open sees 2.
    execAll(file, {"DROP INDEX \"PlaysByDay\"", "CREATE INDEX \"PlaysByDay\" ON \"Plays\" (\"PlayDay\", \"PlayTime\")",
                   "UPDATE \"SchemaVersion\" SET \"Version\" = 2"});

    auto playout = std::make_shared<PlayoutInterface>();
    ASSERT_EQ(playout->openStationFile(file, false), 0) << playout->lastError().toStdString();
    EXPECT_EQ(playout->database().schemaVersion(), StationDatabase::CurrentSchemaVersion);
    QSqlQuery q(playout->database().db());
    ASSERT_TRUE(q.exec("PRAGMA index_info(\"PlaysByDay\")"));
    QStringList columns;
    while (q.next())
        columns << q.value(2).toString();
    EXPECT_EQ(columns, (QStringList{"PlayDay", "PlayTime", "CartNumber"}));
    q.finish();

    QList<int> carts;
    for (const PlayRecord& play : PlayoutLogging(playout).playsOfDay(day))
        carts << play.CartNumber;
    EXPECT_EQ(carts, (QList<int>{10, 20, 30}));
}

TEST_F(StationDatabaseTest, DamagedOrForeignFilesAreRefusedAndLeftAsTheyWere)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int expected;
    };
    // Each case must be refused with its error number before anything is written to it.
    const Case cases[] = {
        {"garbage", QByteArray(4096, '\x5a'), StationDatabaseError::NotADatabase},
        {"text", QByteArray("Cart,Title\n1,Hello\n"), StationDatabaseError::NotADatabase},
        {"torn header", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\xff'), StationDatabaseError::NotADatabase},
    };
    for (const Case& c : cases) {
        // writeFile returns the path it wrote, which is the path the error message must name.
        const QString file = writeFile(path(QString("%1.mdb").arg(c.name)), c.bytes);
        StationDatabase db;
        EXPECT_EQ(db.openFile(file, false), c.expected) << c.name;
        EXPECT_FALSE(db.isOpen()) << c.name;
        EXPECT_TRUE(db.lastError().contains(file)) << db.lastError().toStdString();
        // Reading the bytes back shows a refused file was not changed, not even by a header or
        // journal being written.
        EXPECT_EQ(readFile(file), c.bytes) << c.name;
    }

    // Another suite database (a Directory) never gets the station's tables.
    const QString directory = path("Directory.mdb");
    // The Description row's Type is not the station type, so the file belongs to another kind of
    // suite database.
    execAll(directory, {"CREATE TABLE \"Description\" (\"Description\" TEXT, \"Type\" INTEGER)",
                        "INSERT INTO \"Description\" VALUES ('Directory', 5)"});
    StationDatabase db;
    EXPECT_EQ(db.openFile(directory, false), StationDatabaseError::NotAStationDatabase);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw-dir");
        raw.setDatabaseName(directory);
        ASSERT_TRUE(raw.open());
        // Opening through a raw connection shows the refusal left Description as the file's only
        // table.
        EXPECT_EQ(raw.tables(), QStringList{"Description"});
    }
    QSqlDatabase::removeDatabase("raw-dir");
}

TEST_F(StationDatabaseTest, StartUpOverADamagedFileLogsAndCarriesOnWithoutCarts)
{
    enableLog();
    QDir().mkpath(path("data"));
    // openStationDatabase opens the file named Havrel3.mdb in the folder it is given, as the
    // logged path shows.
    writeFile(path("data/Havrel3.mdb"), QByteArray(2048, '\x01'));
    auto playout = std::make_shared<PlayoutInterface>();
    EXPECT_FALSE(playout->openStationDatabase(path("data")));
    EXPECT_FALSE(playout->hasStationDatabase());
    EXPECT_EQ(playout->lastErrorNumber(), StationDatabaseError::NotADatabase);
    EXPECT_TRUE(logTexts().contains("Could not open the Station Database '" + path("data/Havrel3.mdb") + "'"));

    PlayoutAudio audio(playout);
    // With no database open, reading a cart yields no value and writing one returns NoDatabase
    // instead of failing some other way.
    EXPECT_FALSE(audio.cart(1).has_value());
    CartRecord cart;
    cart.CartNumber = 1;
    EXPECT_EQ(audio.writeCart(cart), StationDatabaseError::NoDatabase);
}

TEST_F(StationDatabaseTest, MissingFileIsNotCreatedUnlessAsked)
{
    StationDatabase db;
    EXPECT_EQ(db.openFile(path("none.mdb"), false), StationDatabaseError::NotFound);
    EXPECT_FALSE(QFileInfo::exists(path("none.mdb")));
    // Asking to create does not make missing folders: the path is reported NotFound and no folder
    // appears.
    EXPECT_EQ(db.openFile(path("no/folder/Havrel3.mdb"), true), StationDatabaseError::NotFound);
    EXPECT_FALSE(QFileInfo::exists(path("no")));
}
