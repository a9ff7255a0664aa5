// Makes the storage benchmark's station: a Station Database file with 100,000 carts (some
// with pictures) and 5,000,000 plays over a year from three computers. Usage:
//
//   make_station FILE [--rebuild]
//
// The file is created through the playout interface, so it has the real tables and
// indexes; the rows then go in by bound batch inserts in large transactions, which takes
// a minute or two. A file that already holds this layout (its counts and its layout
// setting) is kept as it is unless --rebuild is given. Exits 0 when the file is ready.
#include "BenchStation.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/StationDatabase.h"
#include "components/StationSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace BenchStation;

// Started first thing in main, so every line that say prints carries the seconds since the program
// began; build and fillPlays report their progress through it.
QElapsedTimer g_clock;

// Flushes after each line so progress shows at once even when stdout is a pipe or a file, where it
// would otherwise wait until the buffer fills.
void say(const QString& text)
{
    std::printf("make_station [%6.1f s] %s\n", g_clock.elapsed() / 1000.0, text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Returns 1 so a caller can write "return fail(...)" and hand main its exit status in one step;
// exec and Batch also print their errors through it.
int fail(const QString& text)
{
    std::fprintf(stderr, "make_station: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// Every table and column name in the built SQL goes through the station's own quoting, so these
// statements name things exactly as the station's schema does.
QString q(const QString& name) { return StationDatabase::quoted(name); }

// Runs one statement on a shared query and, on failure, prints the statement with the driver's
// error, so the caller only has to stop on false.
bool exec(QSqlQuery& query, const QString& sql)
{
    if (query.exec(sql))
        return true;
    fail(QStringLiteral("'%1' failed: %2").arg(sql, query.lastError().text()));
    return false;
}

// Yields -1 when the table cannot be read, a value no expected count equals, so a missing or
// broken table makes isReady false instead of failing outright.
long long count(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + q(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Sums pictureCount over every cart number the layout gives: every tenth number gets one to three,
// e.g. 10 gets 2, 20 gets 3 and 30 gets 1. The readiness check and the progress message both use
// this total, so neither can drift from what fillCarts writes.
long long expectedPictures()
{
    long long pictures = 0;
    for (int n = 0; n < kCartCount; ++n)
        pictures += pictureCount(cartNumber(n));
    return pictures;
}

// True when the file already holds the whole layout.
bool isReady(const QString& file)
{
    // Checked first so that opening without the create flag is tried only on a file that is there.
    if (!QFileInfo::exists(file))
        return false;
    auto playout = std::make_shared<PlayoutInterface>();
    // Opened without creating: a file that cannot be opened as a station counts as not ready and
    // is rebuilt.
    if (playout->openStationFile(file, false) != 0)
        return false;
    PlayoutGeneral general(playout);
    const QSqlDatabase db = playout->database().db();
    // The layout setting is written only at the very end of build, so an interrupted build fails
    // this test even when some of its counts happen to match.
    return general.setting(kLayoutSetting) == kLayoutVersion && count(db, QStringLiteral("Carts")) == kCartCount &&
           count(db, QStringLiteral("Plays")) == kPlayCount &&
           count(db, QStringLiteral("CartPictures")) == expectedPictures();
}

// Bound values, one list per column, inserted by execBatch.
class Batch {
public:
    // Each Batch prepares its INSERT once; a failed prepare is reported here and leaves ok()
    // false, which the fill functions test before queuing any rows.
    Batch(const QSqlDatabase& db, const QString& sql, int columns) : m_query(db), m_columns(columns)
    {
        m_ok = m_query.prepare(sql);
        if (!m_ok)
            fail(QStringLiteral("'%1' could not be prepared: %2").arg(sql, m_query.lastError().text()));
    }
    bool ok() const { return m_ok; }
    // Precondition: start must have run, because m_values is empty until then and is indexed
    // directly. Each call's list takes one value per row, and the rows line up across columns by
    // position.
    QVariantList& column(int i) { return m_values[i]; }
    // Counts rows by the first column alone, so a caller must append to every column for each row
    // to keep the lists the same length.
    qsizetype rows() const { return m_values.empty() ? 0 : m_values[0].size(); }
    void start()
    {
        // Gives each column a fresh empty list; flush calls it after a successful batch so the
        // next batch starts empty.
        m_values.assign(m_columns, QVariantList());
    }
    // Binds each column's whole list as one positional value so execBatch runs the statement once
    // per row; with nothing queued it returns true without touching the database, which lets
    // fillCarts flush a picture batch that stayed empty.
    bool flush()
    {
        if (rows() == 0)
            return true;
        for (int i = 0; i < m_columns; ++i)
            m_query.addBindValue(m_values[i]);
        if (!m_query.execBatch()) {
            fail(QStringLiteral("A batch insert failed: ") + m_query.lastError().text());
            return false;
        }
        start();
        return true;
    }

private:
    QSqlQuery m_query;
    int m_columns;
    std::vector<QVariantList> m_values;
    bool m_ok = false;
};

// Fixed word lists that makeCart draws from; their sizes only bound the picks, so changing the
// words changes the carts' text but not any count.
const QStringList kCategories{"Music", "Jingle", "Advert", "News", "Trail", "Sweeper", "Bed", "Speech"};
const QStringList kFirstNames{"Anna", "Ben", "Carla", "Dev", "Eli", "Femi", "Greta", "Hugo", "Ines", "Jon"};
const QStringList kSurnames{"Abbott", "Brook", "Castell", "Dunmore", "Everard", "Fallon", "Garside", "Holt"};
const QStringList kWords{"Blue", "River", "Night", "Summer", "Glass", "Morning", "Echo", "Paper", "Gold", "Line",
                         "Signal", "Harbour", "Quiet", "Electric", "North", "Field"};

// A cart whose fields vary with its number, as a real library's would.
CartRecord makeCart(int number, std::mt19937& random)
{
    // Each pick takes one draw from the shared generator, so the order of the picks below fixes
    // every cart's contents; reordering them gives a different, still reproducible, library.
    const auto pick = [&random](const QStringList& list) { return list[random() % list.size()]; };
    CartRecord cart;
    cart.CartNumber = number;
    // Audio files go into folders of 1,000 by number: cart 60101 becomes /srv/audio/060/60101.wav.
    cart.FileName = QStringLiteral("/srv/audio/%1/%2.wav").arg(number / 1000, 3, 10, QLatin1Char('0')).arg(number);
    // Trimmed to the record's longest description so the text always fits that field.
    cart.Description = QString(pick(kWords) + ' ' + pick(kWords) + ' ' + pick(kWords)).left(CartRecord::MaxDescriptionLength);
    cart.DescriptionLine[0] = pick(kFirstNames) + ' ' + pick(kSurnames);
    if (number % 3 == 0)
        cart.DescriptionLine[1] = QStringLiteral("Album ") + pick(kWords);
    cart.Category = kCategories[number % kCategories.size()];
    cart.OutCue = number % 4 == 0 ? QStringLiteral("Fade") : QStringLiteral("Cold");
    cart.AudioEnding = number % 2 ? CartRecord::AudioEnds : CartRecord::AudioFades;
    // Multiplying by a large odd constant scatters neighbouring numbers over the colour range; the
    // mask keeps the low 24 bits as the colour.
    cart.BackColour = 0x00FFFFFFu & (number * 2654435761u);
    if (number % 5 == 0)
        cart.Notes = QStringLiteral("Checked for level on %1; plays to the end of the vocal").arg(number % 28 + 1);
    cart.ProductTitle = pick(kWords) + ' ' + pick(kWords);
    cart.MusicTitle = cart.Description;
    cart.RecordLabel = pick(kSurnames) + QStringLiteral(" Records");
    cart.RecordNumber = QStringLiteral("CAT%1").arg(number * 7 % 100000);
    cart.Composer = pick(kFirstNames) + ' ' + pick(kSurnames);
    cart.Performer = cart.DescriptionLine[0];
    cart.Publisher = pick(kSurnames) + QStringLiteral(" Music");
    cart.CopyrightCode = QStringLiteral("XX-A%1").arg(number, 8, 10, QLatin1Char('0'));
    // Numbers with remainder 2 by 8 (10, 18, 26, ...) are the client carts: they get a client here
    // and an air window below.
    cart.Client = number % 8 == 2 ? QString(pick(kSurnames) + QStringLiteral(" Motors")) : QString();
    cart.SchedulerID = QString::number(number * 13);
    cart.Originator = pick(kFirstNames);
    // Origination falls on a random day up to 3,000 days before the first play day, so every cart
    // was made before any play of the year.
    cart.OriginationDate = DayNumber::toDate(kFirstDay - 1 - static_cast<int>(random() % 3000));
    // The air window starts on a random day of the play year, lasts 28 days and ends at 86,399
    // seconds, the last second of its day.
    if (number % 8 == 2) {
        cart.AirStartDate = DayNumber::toDate(kFirstDay + static_cast<int>(random() % kDays));
        cart.AirEndDate = cart.AirStartDate.addDays(28);
        cart.AirEndTime = 86399;
    }
    if (number % 10 == 0) {
        for (int i = 0; i < pictureCount(number); ++i)
            cart.Pictures << QStringLiteral("/srv/pictures/%1-%2.jpg").arg(number).arg(i + 1);
    }
    // Between none and all of the last-play slots are filled; slot i is dated i*3 days before the
    // year's last day at 10+i o'clock, so slot 0 is the newest.
    const int slots = static_cast<int>(random() % (CartRecord::LastPlayCount + 1));
    for (int i = 0; i < slots; ++i) {
        cart.LastPlayDate[i] = QDateTime(DayNumber::toDate(kFirstDay + kDays - 1 - i * 3), QTime(10 + i, 15 * i, 0));
        cart.LastPlayBy[i] = 1 + static_cast<int>(random() % kComputers);
    }
    cart.PlayCount = static_cast<int>(random() % 500);
    // Lengths run from 20.0 to 319.9 seconds in tenths; end, extro and the hook are then placed
    // relative to the length.
    cart.Length = 20.0f + static_cast<float>(random() % 3000) / 10.0f;
    cart.Start = 0.1f;
    cart.End = cart.Length - 0.5f;
    cart.IntroStart = 0.1f;
    cart.IntroEnd = 5.0f + static_cast<float>(random() % 200) / 10.0f;
    cart.Extro = cart.End - 4.0f;
    cart.HookStart = cart.Length / 3.0f;
    cart.HookEnd = cart.HookStart + 10.0f;
    return cart;
}

// Writes all carts in layout order with their pictures and returns 0, or 1 on a failure; the
// caller wraps the whole fill in one transaction.
int fillCarts(const QSqlDatabase& db)
{
    const StationSchema::Table& carts = StationSchema::table(QStringLiteral("Carts"));
    // The column count comes from the station's schema, so the INSERT lists exactly the columns
    // that cartValues returns, in the same order.
    const int columns = static_cast<int>(carts.columns.size());
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    Batch cartRows(db,
                   QStringLiteral("INSERT INTO ") + q(QStringLiteral("Carts")) + " (" +
                       StationSchema::columnList(carts) + ") VALUES (" + marks.join(QStringLiteral(", ")) + ')',
                   columns);
    Batch pictureRows(db,
                      QStringLiteral("INSERT INTO ") + q(QStringLiteral("CartPictures")) + " (" +
                          q(QStringLiteral("CartNumber")) + ", " + q(QStringLiteral("Position")) + ", " +
                          q(QStringLiteral("FileName")) + ") VALUES (?, ?, ?)",
                      3);
    if (!cartRows.ok() || !pictureRows.ok())
        return 1;
    cartRows.start();
    pictureRows.start();
    // A fixed seed makes every build write the same carts, so storage_bench sees the same data on
    // a rebuilt file as on the old one.
    std::mt19937 random(20230101);
    for (int n = 0; n < kCartCount; ++n) {
        const CartRecord cart = makeCart(cartNumber(n), random);
        // values[i] goes to column i, which relies on cartValues following the schema's column
        // order.
        const QVariantList values = StationSchema::cartValues(cart);
        for (int i = 0; i < columns; ++i) {
            // Text columns hold empty text, never NULL.
            const QVariant& value = values[i];
            cartRows.column(i) << (value.metaType().id() == QMetaType::QString && value.toString().isNull()
                                       ? QVariant(QStringLiteral(""))
                                       : value);
        }
        // Picture positions start at 1 and follow the record's list order, which storage_bench's
        // picture query reads back by Position.
        for (int p = 0; p < cart.Pictures.size(); ++p) {
            pictureRows.column(0) << cart.CartNumber;
            pictureRows.column(1) << p + 1;
            pictureRows.column(2) << cart.Pictures[p];
        }
        // Flushes every 5,000 carts together with the pictures of those same carts; a progress
        // line appears on every fourth flush, at each 20,000 carts.
        if (cartRows.rows() == 5000) {
            if (!cartRows.flush() || !pictureRows.flush())
                return 1;
            if ((n + 1) % 20000 == 0)
                say(QStringLiteral("%1 carts").arg(n + 1));
        }
    }
    // The final flush writes any last partial batch; since 100,000 is a multiple of 5,000, the
    // cart batch is empty by then and returns true at once.
    return cartRows.flush() && pictureRows.flush() ? 0 : 1;
}

// Writes all the plays in transactions of its own, committed every 500,000 rows so that no single
// transaction spans the whole table.
int fillPlays(QSqlDatabase db)
{
    const QStringList users{"Anna", "Ben", "Carla", "Dev", "Eli", "Overnight"};
    const QStringList players{"Player 1", "Player 2", "Cart Wall", "Log"};
    const QStringList hardware{"Card 1", "Card 2", "USB out"};
    Batch rows(db,
               QStringLiteral("INSERT INTO ") + q(QStringLiteral("Plays")) + " (" +
                   StationSchema::columnList(StationSchema::table(QStringLiteral("Plays"))) +
                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               12);
    if (!rows.ok())
        return 1;
    rows.start();
    // Seeded on its own, so the plays do not depend on how many draws the carts used.
    std::mt19937 random(44927);
    QSqlQuery query(db);
    if (!exec(query, QStringLiteral("BEGIN")))
        return 1;
    // In the order the playout logs them: day by day, through each day.
    long long written = 0;
    for (int d = 0; d < kDays; ++d) {
        // Spreads the total over the days without losing the remainder: day 0 ends at 5,000,000 *
        // 1 / 365 = 13,698 rows, and the last day ends exactly at 5,000,000.
        const long long end = kPlayCount * (d + 1) / kDays;
        const long long inDay = end - written;
        for (long long j = 0; j < inDay; ++j, ++written) {
            // Row j of a day falls in the j-th equal slice of the day's 86,400 seconds, at a
            // random offset inside the slice, so times rise through the day; with 13,698 rows a
            // slice is about 6.3 seconds.
            const double time = (j + static_cast<double>(random() % 1000) / 1000.0) * 86400.0 / inDay;
            rows.column(0) << cartNumber(static_cast<int>(random() % kCartCount));
            rows.column(1) << kFirstDay + d;
            rows.column(2) << time;
            rows.column(3) << 15.0 + static_cast<double>(random() % 3000) / 10.0;
            // Computers take turns 1, 2, 3 by the running row count, matching the three computers
            // that build adds.
            rows.column(4) << 1 + static_cast<int>(written % kComputers);
            rows.column(5) << static_cast<int>(random() % 2);
            // The user follows the time in four-hour shifts; because the time stays below 86,400
            // the index runs from 0 to 5, e.g. 50,000 seconds gives 3, Dev.
            rows.column(6) << users[static_cast<int>(time / 14400.0)];
            rows.column(7) << QStringLiteral("P%1").arg(written + 1);
            // About three plays in four carry a log reference built from the day and the row; the
            // rest get empty text.
            rows.column(8) << (random() % 4 ? QStringLiteral("L%1-%2").arg(kFirstDay + d).arg(j) : QStringLiteral(""));
            rows.column(9) << players[random() % players.size()];
            rows.column(10) << hardware[written % hardware.size()];
            rows.column(11) << QStringLiteral("");  // logged without a workstation's play id (not NULL)
            // Flushes every 50,000 rows; because written counts every row from the first, every
            // tenth flush lands on a multiple of 500,000, commits and opens the next transaction.
            if (rows.rows() == 50000) {
                if (!rows.flush())
                    return 1;
                if ((written + 1) % 500000 == 0) {
                    if (!exec(query, QStringLiteral("COMMIT")) || !exec(query, QStringLiteral("BEGIN")))
                        return 1;
                    say(QStringLiteral("%1 plays").arg(written + 1));
                }
            }
        }
    }
    // This COMMIT closes the transaction opened after the last 500,000 mark, whether or not rows
    // went into it.
    if (!rows.flush() || !exec(query, QStringLiteral("COMMIT")))
        return 1;
    return 0;
}

// Builds a new station from scratch and returns 0 or 1; main confirms the result with isReady
// afterwards.
int build(const QString& file)
{
    // The WAL and shared-memory side files of an old database are removed with it, so they cannot
    // be applied to the new file.
    for (const QString& part : QStringList{file, file + "-wal", file + "-shm"}) {
        if (QFileInfo::exists(part) && !QFile::remove(part))
            return fail(QStringLiteral("'%1' could not be removed").arg(part));
    }
    auto playout = std::make_shared<PlayoutInterface>();
    if (playout->openStationFile(file, true) != 0)
        return fail(QStringLiteral("The Station Database could not be created: ") + playout->lastError());
    say(QStringLiteral("created %1 with the station's tables and indexes").arg(file));
    PlayoutGeneral general(playout);
    // Registers the computers that the plays refer to by the numbers 1 to 3.
    for (int c = 1; c <= kComputers; ++c) {
        if (general.addComputer(c, QStringLiteral("Studio %1").arg(c)) != 0)
            return fail(QStringLiteral("A computer could not be added: ") + playout->lastError());
    }

    QSqlDatabase db = playout->database().db();
    QSqlQuery query(db);
    // Nothing here needs to survive a crash (an unfinished file is rebuilt), so the fill
    // runs without a journal or syncs; the plays' indexes are made again once the rows are in.
    if (!exec(query, QStringLiteral("PRAGMA journal_mode=OFF")) || !exec(query, QStringLiteral("PRAGMA synchronous=OFF")) ||
        !exec(query, QStringLiteral("PRAGMA cache_size=-262144")))
        return 1;
    query.finish();
    // The plays' index definitions are kept so the same indexes can be made again after the fill,
    // once over the whole table instead of row by row during the inserts.
    QList<StationSchema::Index> playIndexes;
    for (const StationSchema::Index& index : StationSchema::indexes()) {
        if (index.table == QLatin1String("Plays")) {
            playIndexes << index;
            if (!exec(query, QStringLiteral("DROP INDEX ") + q(index.name)))
                return 1;
        }
    }

    // All carts and pictures go in one transaction; fillPlays opens and commits its own.
    if (!exec(query, QStringLiteral("BEGIN")))
        return 1;
    if (fillCarts(db) != 0)
        return 1;
    if (!exec(query, QStringLiteral("COMMIT")))
        return 1;
    say(QStringLiteral("%1 carts and %2 pictures written").arg(kCartCount).arg(expectedPictures()));

    if (fillPlays(db) != 0)
        return 1;
    say(QStringLiteral("%1 plays written; indexing them").arg(kPlayCount));
    for (const StationSchema::Index& index : playIndexes) {
        if (!exec(query, StationSchema::createIndexSql(index)))
            return 1;
        say(QStringLiteral("index %1 made").arg(index.name));
    }
    // ANALYZE gives the query planner statistics on the filled tables before the benchmark plans
    // its queries; the file then gets a WAL journal instead of none.
    if (!exec(query, QStringLiteral("ANALYZE")) || !exec(query, QStringLiteral("PRAGMA journal_mode=WAL")))
        return 1;
    query.finish();
    // Written last: only a finished file counts as ready.
    if (general.setSetting(kLayoutSetting, kLayoutVersion) != 0)
        return fail(QStringLiteral("The layout could not be recorded: ") + playout->lastError());
    return 0;
}

}  // namespace

// Exit status: 0 when the file is ready, 1 on any failure, 2 on a usage error.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    QStringList args = app.arguments().mid(1);
    // The flag is accepted in any position and removed, leaving only the file name to count.
    const bool rebuild = args.removeAll(QStringLiteral("--rebuild")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "Usage: make_station FILE [--rebuild]\n");
        return 2;
    }
    const QString file = QFileInfo(args[0]).absoluteFilePath();
    // The folder must already exist, because nothing here creates it.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return fail(QStringLiteral("The folder of '%1' does not exist").arg(file));
    if (!rebuild && isReady(file)) {
        say(QStringLiteral("%1 is ready (%2 carts, %3 plays)").arg(file).arg(kCartCount).arg(kPlayCount));
        return 0;
    }
    say(QStringLiteral("building %1: %2 carts, %3 plays").arg(file).arg(kCartCount).arg(kPlayCount));
    // build returns 0 or the 1 from fail, which becomes the exit status.
    if (const int r = build(file))
        return r;
    // Checks the finished file with the same test that lets a later run skip the build.
    if (!isReady(file))
        return fail(QStringLiteral("The finished station does not hold the expected rows"));
    say(QStringLiteral("%1 is ready").arg(file));
    return 0;
}
