/*
 * Runs cart searches against a Station Database file or server and hands back the matching rows in
 * batches. buildStatement turns the criteria into a parameterised SELECT. searchCarts walks its
 * result, checks non-ASCII words and audio files on this side, and fills CartRowBatch objects
 * whose memory comes from a CartRowStorage shared with the worker. start() runs a search on a
 * SearchWorkers thread and posts each batch, and then the ending, as queued calls back to
 * CartSearch, which drops calls from an older generation. run() searches synchronously on the
 * caller's thread, readRows() reads given carts again over the station's open connection, and
 * CartSearchCriteria moves the criteria to and from a settings string.
 */
#include "components/CartSearch.h"

#include "components/CartRecord.h"
#include "components/CartRowBatch.h"
#include "components/CartRowStorage.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "components/DayNumber.h"
#include "components/SearchWorkers.h"
#include "components/SqlErrorText.h"
#include "components/StationDatabase.h"
#include "components/SuiteDatabase.h"
#include "components/MultimediaAPI.h"
#include "components/MultimediaNCTAdditions.h"
#include "core/SettingsString.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <thread>

namespace {

using brGeneral::WriteDebugLine;

// Keys of the criteria in a settings string, shared by fromSettings and toSettings.
const QString kAudFmtMode = QStringLiteral("AudFmtMode");
const QString kLenErr = QStringLiteral("LenErr");
const QString kOvSizeExtro = QStringLiteral("OvSizeExtro");
const QString kHDStart = QStringLiteral("HDStart");
const QString kHDEnd = QStringLiteral("HDEnd");
const QString kSearchText = QStringLiteral("SearchText");

// Characters of text a row is first thought to take in a batch's block.
constexpr qsizetype kTextCharactersPerRow = 96;

// The longest extro limit taken: a day.
constexpr double kMaxExtroSeconds = 86400.0;

// WAV format tags of the uncompressed codings, and of the MPEG codings for files that are
// not RIFF.
constexpr unsigned kTagPcm = 1;
constexpr unsigned kTagIeeeFloat = 3;
constexpr unsigned kTagMpeg = 0x50;
constexpr unsigned kTagMpegLayer3 = 0x55;
// This tag does not name the coding itself, so readAudioFacts asks the codec layer instead.
constexpr unsigned kTagExtensible = 0xFFFE;

// Makes every search's connection name different, so searches running at once never share a
// connection.
QAtomicInt g_connectionCounter;

QString q(const QString& name) { return StationDatabase::quoted(name); }

// The columns every row reads, in CartSearchRow's order.
const QStringList& rowColumns()
{
    // The order here is the order of the indexes read in rowFrom, and rowsOfCartsSql uses the same
    // list.
    static const QStringList columns{
        QStringLiteral("CartNumber"), QStringLiteral("Description"),   QStringLiteral("DescriptionLine2"),
        QStringLiteral("DescriptionLine3"), QStringLiteral("Length"), QStringLiteral("IntroEnd"),
        QStringLiteral("Extro"), QStringLiteral("End"), QStringLiteral("CopyrightCode"),
        QStringLiteral("Category"), QStringLiteral("LastPlayDate1"), QStringLiteral("FileName")};
    return columns;
}

// The text fields a word is looked for in.
const QStringList& textColumns()
{
    // The same list, in the same order, makes both the LIKE conditions and the extra columns that
    // wordsFound reads.
    static const QStringList columns{
        QStringLiteral("Description"),   QStringLiteral("DescriptionLine2"), QStringLiteral("DescriptionLine3"),
        QStringLiteral("Performer"),     QStringLiteral("MusicTitle"),       QStringLiteral("Composer"),
        QStringLiteral("ProductTitle"),  QStringLiteral("RecordLabel"),      QStringLiteral("RecordNumber"),
        QStringLiteral("Publisher"),     QStringLiteral("CopyrightCode"),    QStringLiteral("RightsManagementRef")};
    return columns;
}

// Characters above 0x7F are the ones the database may not fold for case.
bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// A LIKE pattern that finds the word anywhere, its own % _ and \ taken literally.
QString containsPattern(const QString& word)
{
    // For example, "50%_off" becomes "%50\%\_off%", matching the ESCAPE '\' in buildStatement.
    QString escaped;
    escaped.reserve(word.size() + 4);
    for (const QChar c : word) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

std::optional<int> wholeCartNumber(const QString& word)
{
    // At most nine digits, so toLongLong cannot overflow. A word such as "00042" is then looked
    // for as cart 42 as well as text.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(word).hasMatch())
        return std::nullopt;
    const qint64 number = word.toLongLong();
    if (!CartRecord::isValidCartNumber(number))
        return std::nullopt;
    return int(number);
}

// What a search needs to know of the station.
struct Source {
    QString file;
    QString connectString;
};

// The statement of one search, with its bound values. The words' text goes into the bound
// values only; the statement text is built from our own column names.
struct Statement {
    QString sql;
    QVariantList values;
    // Words the database cannot be trusted to compare without regard to case: those with
    // letters beyond ASCII (SQLite's LIKE folds ASCII only, and a server's LOWER folds
    // only what its character type setting knows). Checked on each row here, over extra
    // columns.
    QStringList checkedHere;
    int extraColumnsAt = -1;
};

// Each "?" gets its value appended to s.values in the same order as the conditions are written,
// since the values are bound by position. For one ASCII word "rock" on SQLite, the statement gets
// twelve "LIKE ?" tests, each bound to "%rock%", joined with OR. Several words are joined with
// AND, so every word must be found somewhere.
Statement buildStatement(const CartSearchCriteria& criteria, bool server)
{
    Statement s;
    QStringList columns;
    for (const QString& c : rowColumns())
        columns << q(c);
    QStringList conditions;
    // A 0 at either end leaves that side open.
    if (criteria.fromCart > 0) {
        conditions << q(QStringLiteral("CartNumber")) + QStringLiteral(" >= ?");
        s.values << criteria.fromCart;
    }
    if (criteria.toCart > 0) {
        conditions << q(QStringLiteral("CartNumber")) + QStringLiteral(" <= ?");
        s.values << criteria.toCart;
    }
    for (const QString& word : criteria.words) {
        // The database does not see this word at all; wordsFound checks it on each row instead.
        if (!isAscii(word)) {
            s.checkedHere << word;
            continue;
        }
        // SQLite's LIKE ignores ASCII case; a server's may not, so both sides are folded there.
        const QString pattern = containsPattern(server ? word.toLower() : word);
        QStringList any;
        // A word that is a valid cart number also matches that cart by number.
        if (const std::optional<int> number = wholeCartNumber(word)) {
            any << q(QStringLiteral("CartNumber")) + QStringLiteral(" = ?");
            s.values << *number;
        }
        for (const QString& c : textColumns()) {
            any << (server ? QStringLiteral("LOWER(") + q(c) + u')' : q(c)) + QStringLiteral(" LIKE ? ESCAPE '\\'");
            s.values << pattern;
        }
        conditions << u'(' + any.join(QStringLiteral(" OR ")) + u')';
    }
    // This only narrows the rows; the file's real coding is checked later in passesFileFilters.
    if (criteria.audioFormatMode == CartSearchCriteria::NotCompressed)
        conditions << q(QStringLiteral("Length")) + QStringLiteral(" >= 0");
    // The play end is End when it is set and Length otherwise, and the extro must start more than
    // the limit before it. For example, with Length 200, End 0, Extro 150 and a limit of 30, 200 -
    // 150 = 50 > 30, so the cart stays.
    if (criteria.longExtroSeconds > 0) {
        conditions << q(QStringLiteral("Length")) + QStringLiteral(" >= 0 AND ") + q(QStringLiteral("Extro")) +
                          QStringLiteral(" > 0 AND (CASE WHEN ") + q(QStringLiteral("End")) + QStringLiteral(" > 0 THEN ") +
                          q(QStringLiteral("End")) + QStringLiteral(" ELSE ") + q(QStringLiteral("Length")) +
                          QStringLiteral(" END) - ") + q(QStringLiteral("Extro")) + QStringLiteral(" > ?");
        s.values << criteria.longExtroSeconds;
    }
    if (!s.checkedHere.isEmpty()) {
        // The extra columns follow the twelve row columns, so they start at index 12.
        s.extraColumnsAt = int(columns.size());
        for (const QString& c : textColumns())
            columns << q(c);
    }
    s.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            q(QStringLiteral("Carts"));
    if (!conditions.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Rows, and therefore batches, arrive in cart-number order.
    s.sql += QStringLiteral(" ORDER BY ") + q(QStringLiteral("CartNumber"));
    return s;
}

CartSearchRow rowFrom(const QSqlQuery& query)
{
    CartSearchRow row;
    row.CartNumber = query.value(0).toInt();
    row.Description = query.value(1).toString();
    row.DescriptionLine2 = query.value(2).toString();
    row.DescriptionLine3 = query.value(3).toString();
    row.Length = query.value(4).toFloat();
    row.IntroEnd = query.value(5).toFloat();
    row.Extro = query.value(6).toFloat();
    row.End = query.value(7).toFloat();
    row.CopyrightCode = query.value(8).toString();
    row.Category = query.value(9).toString();
    // The last play is kept as a day number and converted by lastPlayed().
    row.LastPlayedDay = query.value(10).toDouble();
    row.FileName = query.value(11).toString();
    return row;
}

// Every word must be found in at least one text column, the same AND of ORs that the statement
// uses for ASCII words. Qt's case-insensitive compare folds letters beyond ASCII too.
bool wordsFound(const QSqlQuery& query, const Statement& s)
{
    const int columns = int(textColumns().size());
    for (const QString& word : s.checkedHere) {
        bool found = false;
        for (int i = 0; i < columns && !found; ++i)
            found = query.value(s.extraColumnsAt + i).toString().contains(word, Qt::CaseInsensitive);
        if (!found)
            return false;
    }
    return true;
}

// What the audio file says of itself: read from its header (RIFF files), or from the codec
// layer for other kinds of file.
struct AudioFacts {
    // The defaults stand for a file that could not be read.
    bool readable = false;
    double seconds = -1.0;
    unsigned formatTag = 0;
};

// Seconds come from the header as data bytes over bytes per second. For example, 1,764,000 bytes
// at 176,400 per second gives 10 seconds. A header that cannot be read, has no byte rate or is
// extensible falls through to the codec layer, which gives samples over sample rate, such as
// 441,000 at 44,100 giving 10.
AudioFacts readAudioFacts(const QString& file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    MultimediaAPI::WaveFormatEx format;
    uint32_t dataLength = 0;
    if (MultimediaAPI::ReadWaveHeader(file, format, dataLength) == 0 && format.nAvgBytesPerSec > 0 &&
        format.wFormatTag != kTagExtensible)
        return {true, double(dataLength) / format.nAvgBytesPerSec, format.wFormatTag};
    qint64 samples = 0;
    const std::optional<AudioFormatNCT> found = MultimediaNCTAdditions::GetAudioFileFormatNCT(file, samples);
    if (!found || found->SampleRate <= 0)
        return {};
    unsigned tag = unsigned(found->FormatTag);
    // When the codec layer gives no usable tag, one is derived from the kind of file. Codec names
    // starting "pcm_f" count as float and other "pcm_" names as integer PCM; anything else stays
    // 0, which NotCompressed turns away.
    if (tag == 0 || tag == kTagExtensible) {
        if (found->FormatType == AudioFormatNCT::TypeMp3)
            tag = kTagMpegLayer3;
        else if (found->FormatType == AudioFormatNCT::TypeMp2)
            tag = kTagMpeg;
        else if (found->CodecName.startsWith(QLatin1String("pcm_")))
            tag = found->CodecName.startsWith(QLatin1String("pcm_f")) ? 3 : 1;
        else
            tag = 0;
    }
    return {true, double(samples) / found->SampleRate, tag};
}

// Applies the file filters to a row that passed the statement; true when it stays.
bool passesFileFilters(CartSearchRow& row, const CartSearchCriteria& criteria)
{
    const bool noAudioNoFile = row.Length < 0 && row.FileName.isEmpty();
    if (noAudioNoFile) {
        // Nothing to read: no format to be wrong, and an empty cart's length is right.
        return false;
    }
    const AudioFacts facts = readAudioFacts(row.FileName);
    row.ActualLength = facts.readable ? facts.seconds : -1.0;
    row.FormatTag = facts.formatTag;
    if (criteria.audioFormatMode == CartSearchCriteria::NotCompressed) {
        if (!facts.readable || (facts.formatTag != kTagPcm && facts.formatTag != kTagIeeeFloat))
            return false;
    }
    // With this filter only rows whose length is wrong are kept. That covers a stored "no audio"
    // with a readable file, a stored length with an unreadable file, or a difference beyond the
    // larger of LengthTolerance and LengthToleranceRatio times the file's seconds.
    if (criteria.lengthErrors) {
        bool wrong = false;
        if (row.Length < 0)
            wrong = facts.readable;
        else if (!facts.readable)
            wrong = true;
        else
            wrong = std::fabs(double(row.Length) - facts.seconds) >
                    std::max(CartSearchCriteria::LengthTolerance, CartSearchCriteria::LengthToleranceRatio * facts.seconds);
        if (!wrong)
            return false;
    }
    return true;
}

// The statement that reads the rows of 'count' carts, their numbers bound.
QString rowsOfCartsSql(qsizetype count)
{
    QStringList columns;
    for (const QString& c : rowColumns())
        columns << q(c);
    const QStringList marks(count, QStringLiteral("?"));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           q(QStringLiteral("Carts")) + QStringLiteral(" WHERE ") + q(QStringLiteral("CartNumber")) +
           QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY ") +
           q(QStringLiteral("CartNumber"));
}

// The file facts the filters show, read afresh for a row listed again.
void readFileFacts(CartSearchRow& row)
{
    if (row.Length < 0 && row.FileName.isEmpty())
        return;
    const AudioFacts facts = readAudioFacts(row.FileName);
    row.ActualLength = facts.readable ? facts.seconds : -1.0;
    row.FormatTag = facts.formatTag;
}

// A code of 0 means success, including a search stopped early; delivered counts the rows handed to
// deliver.
struct Outcome {
    int code = 0;
    QString description;
    bool stopped = false;
    int delivered = 0;
};

// The search itself, on whatever thread calls it, over a connection it opens and closes.
Outcome searchCarts(const Source& source, const CartSearchCriteria& criteria, const std::atomic<bool>& stop,
                    CartRowStorage& storage, const std::function<void(QList<CartSearchRow>&&)>& deliver)
{
    Outcome outcome;
    const bool server = source.file.isEmpty();
    if (server && source.connectString.isEmpty())
        return {StationDatabaseError::NoDatabase, QStringLiteral("No Station Database is open"), false, 0};
    if (!server && !QFileInfo(source.file).isFile())
        return {StationDatabaseError::NotFound, QStringLiteral("No Station Database found at '%1'").arg(source.file),
                false, 0};
    // The outcome is returned with code 0, so a reversed range reads as a search that found
    // nothing.
    if (criteria.fromCart > 0 && criteria.toCart > 0 && criteria.fromCart > criteria.toCart)
        return outcome;  // an empty range finds nothing

    // The search only reads, beside the workstations that write.
    SuiteDatabase database(QStringLiteral("havrel-cartsearch-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)));
    const bool opened = server ? database.openServer(source.connectString)
                               : database.openFile(source.file, SuiteDatabase::Access::ReadBesideWriters);
    if (!opened) {
        outcome = {StationDatabaseError::OpenFailed,
                   QStringLiteral("The Station Database could not be opened: ") + database.errorText(), false, 0};
    } else {
        QSqlQuery query(database.db());
        // Forward-only lets the driver drop each row once it has been read, instead of keeping the
        // whole result.
        query.setForwardOnly(true);
        const Statement statement = buildStatement(criteria, server);
        bool ok = query.prepare(statement.sql);
        if (ok) {
            for (const QVariant& value : statement.values)
                query.addBindValue(value);
            ok = query.exec();
        }
        if (!ok) {
            outcome = {StationDatabaseError::QueryFailed,
                       QStringLiteral("The carts could not be searched: ") + sqlErrorText(query.lastError()), false, 0};
        } else {
            // The first batch is sized by a guess of 96 characters per row; later ones by what the
            // rows before them took.
            CartRowBatch batch(storage);
            int limit = CartSearch::FirstBatchRows;
            batch.begin(limit, limit * kTextCharactersPerRow);
            QElapsedTimer sinceDelivery;
            sinceDelivery.start();
            // For example, 250 rows that took 20,000 characters give 81 per row, so the next block
            // is sized for BatchRows rows of 81 characters. The isEmpty check keeps the division
            // from running with no rows.
            const auto flush = [&] {
                if (batch.isEmpty())
                    return;
                // The next block is made to fit batches of rows like these.
                const qsizetype perRow = batch.characters() / batch.size() + 1;
                outcome.delivered += int(batch.size());
                // deliver may block or, in run(), ask for a stop, which is seen at the next row.
                deliver(batch.take());
                limit = CartSearch::BatchRows;
                batch.begin(limit, limit * perRow);
                sinceDelivery.restart();
            };
            while (true) {
                if (stop.load(std::memory_order_relaxed)) {
                    outcome.stopped = true;
                    break;
                }
                if (!query.next())
                    break;
                if (!statement.checkedHere.isEmpty() && !wordsFound(query, statement))
                    continue;
                CartSearchRow row = rowFrom(query);
                if (criteria.hasFileFilters() && !passesFileFilters(row, criteria))
                    continue;
                batch.append(std::move(row));
                // The time test lets rows reach the caller even when a filtered search finds few
                // of them.
                if (batch.size() >= limit || sinceDelivery.elapsed() >= CartSearch::BatchIntervalMs)
                    flush();
            }
            // On a read error or a stop, rows gathered since the last flush are not delivered; the
            // batch gives their storage back when it goes out of scope.
            if (!outcome.stopped && query.lastError().isValid()) {
                outcome.code = StationDatabaseError::QueryFailed;
                outcome.description = QStringLiteral("The carts could not be read: ") + sqlErrorText(query.lastError());
            } else if (!outcome.stopped) {
                flush();
            }
        }
        // The query lets go of its result while the connection is still open.
        query.finish();
    }
    return outcome;
}

// Text for the diagnostic log only.
QString describeCriteria(const CartSearchCriteria& c)
{
    return QStringLiteral("words '%1', carts %2 to %3, AudFmtMode %4, LenErr %5, OvSizeExtro %6")
        .arg(c.text())
        .arg(c.fromCart)
        .arg(c.toCart)
        .arg(c.audioFormatMode)
        .arg(c.lengthErrors ? 1 : 0)
        .arg(c.longExtroSeconds);
}

const QString kSearchProblem = QStringLiteral("searching the Reredurid");

}  // namespace

// ---------------------------------------------------------------- CartSearchRow

QDateTime CartSearchRow::lastPlayed() const { return DayNumber::toDateTime(LastPlayedDay); }

// ---------------------------------------------------------------- CartSearchCriteria

void CartSearchCriteria::setText(const QString& text)
{
    // For example, "  red   car " becomes the two words "red" and "car"; blank text gives no
    // words, and then no word condition.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    words = text.split(blanks, Qt::SkipEmptyParts);
}

CartSearchCriteria CartSearchCriteria::fromSettings(const QString& settings, QString* problem)
{
    CartSearchCriteria criteria;
    QStringList problems;
    // A present value that is not a number in range leaves its part off.
    const auto number = [&](const QString& key, double low, double high, bool whole) -> std::optional<double> {
        const QString text = SettingsString::ReadSettingValue(settings, key).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < low || value > high || (whole && value != std::floor(value))) {
            problems << QStringLiteral("%1 cannot be '%2'").arg(key, text);
            return std::nullopt;
        }
        return value;
    };
    if (const auto mode = number(kAudFmtMode, AllFormats, NotCompressed, true))
        criteria.audioFormatMode = int(*mode);
    if (const auto on = number(kLenErr, 0, 1, true))
        criteria.lengthErrors = *on != 0;
    if (const auto seconds = number(kOvSizeExtro, 0, kMaxExtroSeconds, false))
        criteria.longExtroSeconds = *seconds;
    // 0 is an open end, as an absent key.
    if (const auto from = number(kHDStart, 0, CartRecord::MaxCartNumber, true))
        criteria.fromCart = int(*from);
    if (const auto to = number(kHDEnd, 0, CartRecord::MaxCartNumber, true))
        criteria.toCart = int(*to);
    criteria.setText(SettingsString::ReadSettingValue(settings, kSearchText));
    // The problem text is empty when every value was usable.
    if (problem)
        *problem = problems.join(QStringLiteral("; "));
    return criteria;
}

// A key is written only where the criteria differ from what the original text reads as. Keys left
// alone keep their exact text, and other keys in the string are untouched.
QString CartSearchCriteria::toSettings(const QString& original) const
{
    const CartSearchCriteria before = fromSettings(original);
    QString settings = original;
    const auto put = [&settings](const QString& key, const QString& value) {
        settings = SettingsString::WriteSettingValue(settings, key, value);
    };
    if (before.audioFormatMode != audioFormatMode)
        put(kAudFmtMode, QString::number(audioFormatMode));
    if (before.lengthErrors != lengthErrors)
        put(kLenErr, lengthErrors ? QStringLiteral("1") : QStringLiteral("0"));
    if (before.longExtroSeconds != longExtroSeconds)
        put(kOvSizeExtro, QString::number(longExtroSeconds));
    // An open end is written as an empty value, which fromSettings reads back as absent.
    if (before.fromCart != fromCart)
        put(kHDStart, fromCart > 0 ? QString::number(fromCart) : QString());
    if (before.toCart != toCart)
        put(kHDEnd, toCart > 0 ? QString::number(toCart) : QString());
    if (before.words != words)
        put(kSearchText, text());
    return settings;
}

// ---------------------------------------------------------------- CartSearch

CartSearch::CartSearch(QObject* parent)
    : QObject(parent), m_storage(std::make_shared<CartRowStorage>()), m_workers(std::make_unique<SearchWorkers>(MaxBatchesInFlight))
{
}

CartSearch::~CartSearch() = default;

// Both set calls clear m_stationConnection, so the connection name must be taken after them;
// readRows uses that connection.
bool CartSearch::setStation(const PlayoutGeneral& general)
{
    const PlayoutInterface& playout = general.playout();
    if (!playout.hasStationDatabase()) {
        m_lastError = QStringLiteral("No Station Database is open");
        return false;
    }
    const StationDatabase& database = playout.database();
    if (database.isServer())
        setStationServer(database.db().databaseName());
    else
        setStationFile(database.file());
    m_stationConnection = database.connectionName();
    return true;
}

// A station given only by file or connect string has no open connection, so readRows fails until
// setStation is called.
void CartSearch::setStationFile(const QString& file)
{
    m_stationConnection.clear();
    m_file = file;
    m_connectString.clear();
}

void CartSearch::setStationServer(const QString& connectString)
{
    m_stationConnection.clear();
    m_file.clear();
    m_connectString = connectString;
}

bool CartSearch::start(const CartSearchCriteria& criteria)
{
    // A running search is stopped first, so stopped() is emitted for it before the new one starts.
    if (m_running)
        stop();
    if (m_file.isEmpty() && m_connectString.isEmpty()) {
        m_lastError = QStringLiteral("No Station Database was given to search");
        return false;
    }
    // readRows later uses these criteria to decide whether to read file facts.
    m_criteria = criteria;
    m_count = 0;
    m_lastError.clear();
    m_running = true;
    WriteDebugLine(QStringLiteral("Cart search - searching: ") + describeCriteria(criteria));

    const Source source{m_file, m_connectString};
    // The worker reaches this object only through queued calls, which are dropped with it;
    // m_workers joins the thread before any of that happens.
    CartSearch* self = this;
    // The storage is captured by its shared pointer, so the worker holds its own share for as long
    // as the search runs on it.
    m_workers->start([self, source, criteria, storage = m_storage](const std::shared_ptr<SearchWorker>& worker, quint64 generation) {
        const Outcome outcome = searchCarts(source, criteria, worker->stop, *storage, [&](QList<CartSearchRow>&& rows) {
            // The worker waits here before posting each batch; deliver() reports back through
            // batchTaken on the receiving side.
            worker->waitForRoom();
            QMetaObject::invokeMethod(
                self, [self, generation, worker, rows = std::move(rows)] { self->deliver(generation, rows, *worker); },
                Qt::QueuedConnection);
        });
        // Queued calls posted from one thread to the same receiver run in the order posted, so
        // end() follows every batch of this search.
        QMetaObject::invokeMethod(
            self,
            [self, generation, outcome] { self->end(generation, outcome.code, outcome.description, outcome.stopped); },
            Qt::QueuedConnection);
    });
    return true;
}

// stopped() is emitted at once. The worker's later end() finds m_running false and returns, so no
// second signal follows.
void CartSearch::stop()
{
    if (!m_running)
        return;
    m_workers->stopCurrent();
    m_running = false;
    WriteDebugLine(QStringLiteral("Cart search - stopped after %1 carts").arg(m_count));
    Q_EMIT stopped(m_count);
}

void CartSearch::deliver(quint64 generation, const QList<CartSearchRow>& rows, SearchWorker& worker)
{
    // batchTaken is called first even after a stop, because the || only skips the m_running test.
    // Batches from an older generation are dropped.
    if (!m_workers->batchTaken(generation, worker) || !m_running)
        return;
    m_count += int(rows.size());
    Q_EMIT rowsFound(rows);
}

void CartSearch::end(quint64 generation, int code, const QString& description, bool wasStopped)
{
    // An end from an older generation, or arriving after stop(), does nothing, not even ending the
    // storage round.
    if (!m_workers->ended(generation) || !m_running)
        return;
    m_running = false;
    m_storage->endRound();
    if (code != 0) {
        m_lastError = description;
        brGeneral::setCurrentError(code, description);
        const QString message = brGeneral::ErrorTextFromErr(kSearchProblem, code);
        Q_EMIT failed(message);
        return;
    }
    if (wasStopped) {
        WriteDebugLine(QStringLiteral("Cart search - stopped after %1 carts").arg(m_count));
        Q_EMIT stopped(m_count);
        return;
    }
    WriteDebugLine(QStringLiteral("Cart search - %1 carts found").arg(m_count));
    Q_EMIT finished(m_count);
}

// The search runs on the caller's thread, and each batch goes to the callback before the next is
// read. A callback that returns false stops the search at its next row. 'found' gets the number of
// rows delivered, and the return value is the error code, 0 on success.
int CartSearch::run(const CartSearchCriteria& criteria, const std::function<bool(const QList<CartSearchRow>&)>& rows,
                    int* found)
{
    m_lastError.clear();
    WriteDebugLine(QStringLiteral("Cart search - searching: ") + describeCriteria(criteria), brGeneral::dbmNormal,
                   brGeneral::brIndent);
    std::atomic<bool> stop{false};
    const Source source{m_file, m_connectString};
    const Outcome outcome = (m_file.isEmpty() && m_connectString.isEmpty())
                                ? Outcome{StationDatabaseError::NoDatabase,
                                          QStringLiteral("No Station Database was given to search"), false, 0}
                                : searchCarts(source, criteria, stop, *m_storage, [&](QList<CartSearchRow>&& batch) {
                                      if (!rows(batch))
                                          stop = true;
                                  });
    // Every run ends a round, whether it failed, stopped or finished.
    m_storage->endRound();
    if (found)
        *found = outcome.delivered;
    if (outcome.code != 0) {
        m_lastError = outcome.description;
        brGeneral::setCurrentError(outcome.code, outcome.description);
        brGeneral::ErrorTextFromErr(kSearchProblem, outcome.code);
    }
    WriteDebugLine(outcome.code ? QStringLiteral("Cart search - failed")
                                : QStringLiteral("Cart search - %1 carts found").arg(outcome.delivered),
                   brGeneral::dbmNormal, brGeneral::brOutdent);
    return outcome.code;
}

// Reads the rows of the given carts over the station's own open connection, on the caller's
// thread. Carts not in the table give no row, and rows come in cart order within each part. On
// failure, the rows read from earlier parts stay in 'rows'.
int CartSearch::readRows(const QList<int>& carts, QList<CartSearchRow>& rows)
{
    rows.clear();
    const auto failed = [this](int code, const QString& description) {
        m_lastError = description;
        WriteDebugLine(QStringLiteral("Cart search - ") + description);
        return code;
    };
    // Passing false finds the connection without trying to open it.
    const QSqlDatabase db = QSqlDatabase::database(m_stationConnection, false);
    if (m_stationConnection.isEmpty() || !db.isOpen())
        return failed(StationDatabaseError::NoDatabase,
                      QStringLiteral("No Station Database is open to read carts from"));
    // A statement has only so many values: the carts go in parts.
    constexpr qsizetype kPart = 500;
    // For example, 1,200 carts are read as parts of 500, 500 and 200.
    for (qsizetype from = 0; from < carts.size(); from += kPart) {
        const QList<int> part = carts.mid(from, kPart);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ok = query.prepare(rowsOfCartsSql(part.size()));
        for (qsizetype i = 0; ok && i < part.size(); ++i)
            query.bindValue(int(i), part[i]);
        ok = ok && query.exec();
        while (ok && query.next()) {
            CartSearchRow row = rowFrom(query);
            if (m_criteria.hasFileFilters())
                readFileFacts(row);
            rows << std::move(row);
        }
        if (!ok || query.lastError().isValid())
            return failed(StationDatabaseError::QueryFailed,
                          QStringLiteral("The carts could not be read again: ") + sqlErrorText(query.lastError()));
    }
    return 0;
}
