/*
 * Carries out the playout side's calls on the Station Database. PlayoutInterface owns the
 * StationDatabase connection and opens it from a data location, a file or a server. PlayoutGeneral
 * reads and writes the Computers and StationSettings rows, PlayoutAudio reads and changes carts
 * and their pictures, and PlayoutLogging adds plays and the scheduled log. Each public call first
 * runs beginCall(), which fails when no database is open and otherwise clears the last error.
 * One-off statements go through run(); statements the connection keeps prepared go through
 * KeptQuery. Writes happen inside a StationTransaction, and their changes are published on it
 * before commit.
 */
#include "components/Playout.h"

#include "core/DiagnosticLog.h"
#include "components/DayNumber.h"
#include "components/FileUtility.h"
#include "components/GeneralLibrary.h"
#include "components/HavrelLibrary.h"
#include "components/ServerLocation.h"
#include "components/StationChanges.h"
#include "components/StationDatabase.h"
#include "components/StationSchema.h"
#include "components/SuiteDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

using StationSchema::columnList;

// Quotes a Latin-1 identifier the way StationDatabase quotes names, for building the SQL below.
QString q(const char* name) { return StationDatabase::quoted(QString::fromLatin1(name)); }

// Prefers the database's own message and falls back to the driver's when that is empty.
QString sqlError(const QSqlQuery& query)
{
    const QSqlError e = query.lastError();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

// A null text would be bound as SQL NULL; the columns hold empty text instead.
QVariant boundValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

// A prepared statement with its values bound in order; false with the reason recorded
// through the database on failure.
bool run(const StationDatabase& db, QSqlQuery& query, const QString& sql, const QVariantList& values,
         const QString& what)
{
    // The statement is prepared anew on each call. Values are bound by position in list order, so
    // the list must follow the '?' marks. The same QSqlQuery can then be reused for the next
    // statement, as the update-then-insert writers do.
    if (!query.prepare(sql)) {
        db.fail(StationDatabaseError::QueryFailed,
                QStringLiteral("The Station Database could not %1: %2").arg(what, sqlError(query)));
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(boundValue(value));
    if (!query.exec()) {
        db.fail(StationDatabaseError::QueryFailed,
                QStringLiteral("The Station Database could not %1: %2").arg(what, sqlError(query)));
        return false;
    }
    return true;
}

// One use of a statement the connection keeps prepared: every value bound anew, executed,
// and finished when the use ends, so that no read stays open on the file.
class KeptQuery {
public:
    KeptQuery(const StationDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
        : m_query(db.prepared(sql, what))
    {
        if (!m_query)
            return;
        // Binds by index, replacing the previous use's values. The list must therefore hold a
        // value for every '?' in the kept statement.
        for (int i = 0; i < values.size(); ++i)
            m_query->bindValue(i, boundValue(values[i]));
        if (!m_query->exec()) {
            db.fail(StationDatabaseError::QueryFailed,
                    QStringLiteral("The Station Database could not %1: %2").arg(what, sqlError(*m_query)));
            // After a failed exec the statement is finished and the pointer cleared, so ok() and
            // next() report false instead of reading a failed query.
            m_query->finish();
            m_query = nullptr;
        }
    }
    ~KeptQuery() { finish(); }
    KeptQuery(const KeptQuery&) = delete;
    KeptQuery& operator=(const KeptQuery&) = delete;

    // False when the statement could not be prepared or run (the reason recorded).
    bool ok() const { return m_query != nullptr; }
    bool next() { return m_query && m_query->next(); }
    const QSqlQuery& query() const { return *m_query; }
    // value() and query() dereference the statement, so callers use them only after next()
    // returned true.
    QVariant value(int column) const { return m_query->value(column); }
    void finish()
    {
        if (m_query)
            m_query->finish();
        m_query = nullptr;
    }

private:
    // Comes from db.prepared(). KeptQuery never deletes it; it only finishes it.
    QSqlQuery* m_query = nullptr;
};

// The settings kept in the StationSettings table.
const QString kMainAudioFormat = QStringLiteral("MainAudioFormat");
const QString kNormaliseLevel = QStringLiteral("NormaliseLevel");
const QString kAutoTop = QStringLiteral("AutoTop");
const QString kLinkAllowed = QStringLiteral("LinkAllowed");
const QString kFreeDbLookupAllowed = QStringLiteral("FreeDBLookupAllowed");
const QString kNumberingOptions = QStringLiteral("NumberingOptions");
const QString kReconciliationSettingsFile = QStringLiteral("ReconciliationSettingsFile");
const QString kRecordingFormat = QStringLiteral("RecordingFormat");
const QString kLevelTriggerMode = QStringLiteral("LevelTriggerMode");
const QString kLevelTriggerLevel = QStringLiteral("LevelTriggerLevel");
const QString kFirstCartNumber = QStringLiteral("FirstCartNumber");
const QString kLastCartNumber = QStringLiteral("LastCartNumber");

// The cart range used when a stored bound is missing or unusable: 1 to 99999.
constexpr int kDefaultFirstCart = 1;
constexpr int kDefaultLastCart = 99999;
// The level-trigger level, in percent, when none is stored. The setter accepts 0 to 100.
constexpr double kDefaultLevelTriggerLevel = 2.0;

// Booleans are stored as "1" or "0". They are read back through settingInt, where any non-zero
// number counts as on.
QString boolText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Reads the Plays columns by position, 0 to 10: cart, day, time, duration, computer and flags,
// then the five texts. PlayId is not read, so it stays empty.
PlayRecord playFromQuery(const QSqlQuery& query)
{
    PlayRecord p;
    p.CartNumber = query.value(0).toInt();
    p.DayNumber = query.value(1).toInt();
    p.TimeOfDay = query.value(2).toDouble();
    p.PlayedDuration = query.value(3).toDouble();
    p.ComputerNumber = query.value(4).toInt();
    p.Flags = query.value(5).toInt();
    p.User = query.value(6).toString();
    p.PlayReference = query.value(7).toString();
    p.LogReference = query.value(8).toString();
    p.Player = query.value(9).toString();
    p.Hardware = query.value(10).toString();
    return p;
}

}  // namespace

// ---------------------------------------------------------------- PlayoutInterface

PlayoutInterface::PlayoutInterface() : m_database(std::make_unique<StationDatabase>()) {}

PlayoutInterface::~PlayoutInterface() { closeStationDatabase(); }

QString PlayoutInterface::stationDatabaseFile(const QString& dataLocation)
{
    // An empty location gives an empty file name. Otherwise the file is Havrel3.mdb inside the
    // location.
    return dataLocation.isEmpty() ? QString() : dataLocation + "/Havrel3.mdb";
}

bool PlayoutInterface::openStationDatabase(const QString& dataLocation)
{
    // Any open database is closed first, so after a failed open none is open.
    closeStationDatabase();
    const QString file = stationDatabaseFile(dataLocation);
    // A missing or empty file is refused before any open. openFile is called with create false, so
    // no new file is made.
    if (FileUtility::fileLength(file) <= 0) {
        brGeneral::WriteDebugLine("No Station Database found at '" + file + "'");
        return false;
    }
    if (m_database->openFile(file, false) != 0) {
        brGeneral::WriteDebugLine("Could not open the Station Database '" + file + "'");
        return false;
    }
    return true;
}

// These two return the database's code (0 on success) instead of a bool, and do not close a
// database that is already open.
int PlayoutInterface::openStationFile(const QString& file, bool create) { return m_database->openFile(file, create); }

int PlayoutInterface::openStationServer(const QString& connectString) { return m_database->openServer(connectString); }

bool PlayoutInterface::openStationDatabaseOnServer(const QString& serverConnect, const QString& name)
{
    closeStationDatabase();
    // The server setting is checked before anything is opened. The debug line shows the connect
    // string only in masked form.
    if (const QString problem = ServerLocation::settingProblem(serverConnect, name); !problem.isEmpty()) {
        m_database->fail(StationDatabaseError::InvalidValue, QStringLiteral("The Station Database server cannot be used: ") + problem);
        return false;
    }
    brGeneral::WriteDebugLine("Open the Station Database '" + name + "' on the server " + ServerLocation::masked(serverConnect));
    if (m_database->openServer(SuiteLocation::databaseConnect(serverConnect, name)) != 0) {
        brGeneral::WriteDebugLine("Could not open the Station Database '" + name + "' on the server");
        return false;
    }
    return true;
}

void PlayoutInterface::closeStationDatabase() { m_database->close(); }

bool PlayoutInterface::hasStationDatabase() const { return m_database->isOpen(); }

QString PlayoutInterface::stationDatabaseFile() const { return m_database->file(); }

QString PlayoutInterface::connectionName() const { return m_database->connectionName(); }

StationChanges& PlayoutInterface::changes() const { return m_database->changes(); }

QString PlayoutInterface::lastError() const { return m_database->lastError(); }

int PlayoutInterface::lastErrorNumber() const { return m_database->lastErrorNumber(); }

// Returns 0 after clearing the previous error, so lastErrorNumber afterwards tells about this call
// only. Otherwise it returns the NoDatabase code. Callers that return a list or a bool treat any
// non-zero result as failure.
int PlayoutInterface::beginCall() const
{
    if (!m_database->isOpen())
        return m_database->fail(StationDatabaseError::NoDatabase, QStringLiteral("No Station Database is open"));
    m_database->clearError();
    return 0;
}

// ---------------------------------------------------------------- StationAudioFormat

QString StationAudioFormat::toText() const
{
    // Example: tag 1, rate 44100, 2 channels, 16 bits and bit rate 0 give "1,44100,2,16,0".
    return QStringLiteral("%1,%2,%3,%4,%5").arg(FormatTag).arg(SampleRate).arg(Channels).arg(BitsPerSample).arg(BitRate);
}

std::optional<StationAudioFormat> StationAudioFormat::fromText(const QString& text)
{
    // Asks for five integers. Text that does not give them yields nothing.
    const std::optional<QList<int>> values = brGeneral::CommaSeparatedIntegers(text, 5);
    if (!values)
        return std::nullopt;
    const StationAudioFormat format{values->at(0), values->at(1), values->at(2), values->at(3), values->at(4)};
    // Values outside isValid's ranges also yield nothing, so a damaged setting reads as no format.
    if (!format.isValid())
        return std::nullopt;
    return format;
}

bool StationAudioFormat::isValid() const
{
    // Tag 1 to 65535, sample rate 1000 to 384000, channels 1 to 8, bits 0 to 32, and any bit rate
    // that is not negative.
    return FormatTag > 0 && FormatTag <= 0xFFFF && SampleRate >= 1000 && SampleRate <= 384000 && Channels >= 1 &&
           Channels <= 8 && BitsPerSample >= 0 && BitsPerSample <= 32 && BitRate >= 0;
}

// ---------------------------------------------------------------- PlayoutGeneral

void PlayoutGeneral::setHavrelLibrary(HavrelLibrary* library)
{
    // A database is opened only when a library is given and none is open yet. An empty server name
    // means the file in the library's data location.
    m_library = library;
    if (!m_library || m_playout->hasStationDatabase())
        return;
    const QString server = m_library->stationDatabaseServer();
    if (server.isEmpty())
        m_playout->openStationDatabase(m_library->dataLocation());
    else
        m_playout->openStationDatabaseOnServer(server, m_library->stationDatabaseName());
}

QList<StationComputer> PlayoutGeneral::computers() const
{
    QList<StationComputer> list;
    // Every failure gives an empty list; the reason is left in lastError.
    if (m_playout->beginCall())
        return list;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("ComputerNumber") + ", " + q("ComputerName") + " FROM " + q("Computers") +
                 " ORDER BY " + q("ComputerNumber"),
             {}, QStringLiteral("list the computers")))
        return list;
    while (query.next())
        list << StationComputer{query.value(0).toInt(), query.value(1).toString()};
    return list;
}

int PlayoutGeneral::addComputer(int number, const QString& name)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    // Number 0 is accepted; only negative numbers are refused.
    if (number < 0)
        return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("%1 is not a computer number").arg(number));
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    // Update, then insert, inside one transaction. Example: computer 3 has no row, so the UPDATE
    // changes no rows (0, or -1 when the count is unknown) and the INSERT adds (3, name).
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("Computers") + " SET " + q("ComputerName") + " = ? WHERE " +
                 q("ComputerNumber") + " = ?",
             {name, number}, QStringLiteral("rename the computer")))
        return db.lastErrorNumber();
    if (query.numRowsAffected() <= 0 &&
        !run(db, query,
             QStringLiteral("INSERT INTO ") + q("Computers") + " (" + q("ComputerNumber") + ", " + q("ComputerName") +
                 ") VALUES (?, ?)",
             {number, name}, QStringLiteral("add the computer")))
        return db.lastErrorNumber();
    query.finish();
    return transaction.commit();
}

QString PlayoutGeneral::computerName(int number) const
{
    if (m_playout->beginCall())
        return {};
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    // A failed read and an unknown computer both give an empty name. Only the failure records a
    // reason.
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("ComputerName") + " FROM " + q("Computers") + " WHERE " +
                 q("ComputerNumber") + " = ?",
             {number}, QStringLiteral("read the computer's name")) ||
        !query.next())
        return {};
    return query.value(0).toString();
}

// The default is returned when there is no database, the read fails or no row exists. A stored
// empty value comes back empty, not as the default.
QString PlayoutGeneral::setting(const QString& name, const QString& defaultValue) const
{
    if (m_playout->beginCall())
        return defaultValue;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("SettingValue") + " FROM " + q("StationSettings") + " WHERE " +
                 q("SettingName") + " = ?",
             {name}, QStringLiteral("read the setting ") + name) ||
        !query.next())
        return defaultValue;
    return query.value(0).toString();
}

int PlayoutGeneral::setSetting(const QString& name, const QString& value)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    // A name that is empty or only spaces is refused before the transaction starts.
    if (name.trimmed().isEmpty())
        return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("A setting needs a name"));
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    // The same update-then-insert as addComputer, keyed by the setting's name.
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("StationSettings") + " SET " + q("SettingValue") + " = ? WHERE " +
                 q("SettingName") + " = ?",
             {value, name}, QStringLiteral("store the setting ") + name))
        return db.lastErrorNumber();
    if (query.numRowsAffected() <= 0 &&
        !run(db, query,
             QStringLiteral("INSERT INTO ") + q("StationSettings") + " (" + q("SettingName") + ", " + q("SettingValue") +
                 ") VALUES (?, ?)",
             {name, value}, QStringLiteral("store the setting ") + name))
        return db.lastErrorNumber();
    query.finish();
    return transaction.commit();
}

int PlayoutGeneral::settingInt(const QString& name, int defaultValue) const
{
    bool ok = false;
    // The stored text is trimmed and read as an integer. Example: " 7 " gives 7, while "yes" or a
    // missing setting gives defaultValue.
    const int value = setting(name).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

double PlayoutGeneral::settingDouble(const QString& name, double defaultValue) const
{
    bool ok = false;
    const double value = setting(name).trimmed().toDouble(&ok);
    // A value that is not finite (NaN, infinity) is treated as unreadable and gives the default.
    return ok && std::isfinite(value) ? value : defaultValue;
}

StationAudioFormat PlayoutGeneral::formatSetting(const QString& name) const
{
    // A missing or damaged format reads as a default-constructed StationAudioFormat.
    return StationAudioFormat::fromText(setting(name)).value_or(StationAudioFormat{});
}

int PlayoutGeneral::setFormatSetting(const QString& name, const StationAudioFormat& format)
{
    // The format is checked before setSetting runs, so an invalid one is refused without any
    // database call.
    if (!format.isValid())
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The audio format %1 is not valid").arg(format.toText()));
    return setSetting(name, format.toText());
}

StationAudioFormat PlayoutGeneral::mainAudioFormat() const { return formatSetting(kMainAudioFormat); }

int PlayoutGeneral::setMainAudioFormat(const StationAudioFormat& format) { return setFormatSetting(kMainAudioFormat, format); }

double PlayoutGeneral::normaliseLevel() const { return settingDouble(kNormaliseLevel, 0.0); }

int PlayoutGeneral::setNormaliseLevel(double percent)
{
    // Written in negated form so that NaN, which fails every comparison, is refused too.
    if (!(percent >= 0.0 && percent <= 100.0))
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The normalise level must be from 0 to 100"));
    return setSetting(kNormaliseLevel, QString::number(percent));
}

bool PlayoutGeneral::autoTop() const { return settingInt(kAutoTop, 0) != 0; }
int PlayoutGeneral::setAutoTop(bool on) { return setSetting(kAutoTop, boolText(on)); }
// Link and FreeDB lookup count as allowed when no setting is stored; AutoTop counts as off.
bool PlayoutGeneral::linkAllowed() const { return settingInt(kLinkAllowed, 1) != 0; }
int PlayoutGeneral::setLinkAllowed(bool allowed) { return setSetting(kLinkAllowed, boolText(allowed)); }
bool PlayoutGeneral::freeDbLookupAllowed() const { return settingInt(kFreeDbLookupAllowed, 1) != 0; }
int PlayoutGeneral::setFreeDbLookupAllowed(bool allowed) { return setSetting(kFreeDbLookupAllowed, boolText(allowed)); }
int PlayoutGeneral::numberingOptions() const { return settingInt(kNumberingOptions, 0); }
int PlayoutGeneral::setNumberingOptions(int flags) { return setSetting(kNumberingOptions, QString::number(flags)); }
QString PlayoutGeneral::reconciliationSettingsFile() const { return setting(kReconciliationSettingsFile); }

int PlayoutGeneral::setReconciliationSettingsFile(const QString& path)
{
    // Text holding a NUL, a line feed or a carriage return is refused.
    if (path.contains(QChar(0)) || path.contains('\n') || path.contains('\r'))
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The reconciliation settings path is not a path"));
    return setSetting(kReconciliationSettingsFile, path);
}

StationAudioFormat PlayoutGeneral::recordingFormat() const { return formatSetting(kRecordingFormat); }

int PlayoutGeneral::setRecordingFormat(const StationAudioFormat& format) { return setFormatSetting(kRecordingFormat, format); }

int PlayoutGeneral::levelTriggerMode() const
{
    const int mode = settingInt(kLevelTriggerMode, LevelTriggerNever);
    // A stored mode outside the known range reads as LevelTriggerNever.
    return mode >= LevelTriggerNever && mode <= LevelTriggerAlways ? mode : LevelTriggerNever;
}

int PlayoutGeneral::setLevelTriggerMode(int mode)
{
    if (mode < LevelTriggerNever || mode > LevelTriggerAlways)
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The level-trigger mode must be 0, 1 or 2"));
    return setSetting(kLevelTriggerMode, QString::number(mode));
}

double PlayoutGeneral::levelTriggerLevel() const { return settingDouble(kLevelTriggerLevel, kDefaultLevelTriggerLevel); }

int PlayoutGeneral::setLevelTriggerLevel(double percent)
{
    if (!(percent >= 0.0 && percent <= 100.0))
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The level-trigger level must be from 0 to 100"));
    return setSetting(kLevelTriggerLevel, QString::number(percent));
}

int PlayoutGeneral::firstCartNumber() const
{
    const int first = settingInt(kFirstCartNumber, kDefaultFirstCart);
    // A stored number that is not a valid cart number reads as 1.
    return CartRecord::isValidCartNumber(first) ? first : kDefaultFirstCart;
}

int PlayoutGeneral::lastCartNumber() const
{
    const int last = settingInt(kLastCartNumber, kDefaultLastCart);
    // Last must be valid and not below first, or 99999 is used. Example: first 500 and last 200
    // stored, so last reads as 99999.
    return CartRecord::isValidCartNumber(last) && last >= firstCartNumber() ? last : kDefaultLastCart;
}

int PlayoutGeneral::setCartNumberRange(int first, int last)
{
    if (!CartRecord::isValidCartNumber(first) || !CartRecord::isValidCartNumber(last) || first > last)
        return m_playout->database().fail(StationDatabaseError::CartOutOfRange,
                                          QStringLiteral("The cart numbers %1 to %2 are not a range of carts")
                                              .arg(first)
                                              .arg(last));
    // Each bound is stored in its own setSetting call, and so its own transaction. First is stored
    // before last is tried.
    if (const int r = setSetting(kFirstCartNumber, QString::number(first)))
        return r;
    return setSetting(kLastCartNumber, QString::number(last));
}

// ---------------------------------------------------------------- PlayoutAudio

bool PlayoutAudio::initialise()
{
    // Always succeeds. A missing database is only logged.
    if (!m_playout->hasStationDatabase())
        brGeneral::WriteDebugLine(QStringLiteral("Playout Audio: no Station Database, carts are not available"));
    return true;
}

// Returns 0 for a valid number, or the CartOutOfRange code with its message recorded.
int PlayoutAudio::checkCartNumber(int number) const
{
    if (CartRecord::isValidCartNumber(number))
        return 0;
    return m_playout->database().fail(StationDatabaseError::CartOutOfRange,
                                      QStringLiteral("%1 is not a cart number").arg(number));
}

int PlayoutAudio::readCart(int number, CartRecord& record) const
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    return readStoredCart(number, false, record);
}

int PlayoutAudio::readStoredCart(int number, bool forChange, CartRecord& record) const
{
    const StationDatabase& db = m_playout->database();
    // The static SQL texts are built once, on the first call.
    static const QString cartSql = StationSchema::cartSelectSql();
    static const QString picturesSql = QStringLiteral("SELECT ") + q("FileName") + " FROM " + q("CartPictures") +
                                       " WHERE " + q("CartNumber") + " = ? ORDER BY " + q("Position");
    std::optional<CartRecord> found;
    QString problem;
    {
        // When forChange is set, the database's row-lock clause is added, so the row changeCart
        // reads stays locked for its transaction. The inner scope finishes this read before the
        // pictures statement runs. NoSuchCart is returned without a recorded message; callers add
        // their own.
        KeptQuery row(db, forChange ? cartSql + db.rowLockClause() : cartSql, {number},
                      QStringLiteral("read cart %1").arg(number));
        if (!row.ok())
            return db.lastErrorNumber();
        if (!row.next())
            return StationDatabaseError::NoSuchCart;
        found = StationSchema::cartFromRow(row.query(), &problem);
    }
    if (!found)
        return db.fail(StationDatabaseError::InvalidRecord,
                       QStringLiteral("The stored record of cart %1 is damaged: %2").arg(number).arg(problem));
    KeptQuery pictures(db, picturesSql, {number}, QStringLiteral("read the pictures of cart %1").arg(number));
    if (!pictures.ok())
        return db.lastErrorNumber();
    while (pictures.next())
        found->Pictures << pictures.value(0).toString();
    // The cart number comes from the argument, not from the row.
    found->CartNumber = number;
    record = std::move(*found);
    return 0;
}

std::optional<CartRecord> PlayoutAudio::cart(int number) const
{
    CartRecord record;
    if (readCart(number, record) != 0)
        return std::nullopt;
    return record;
}

int PlayoutAudio::writeCart(const CartRecord& record)
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(record.CartNumber))
        return r;
    if (const QString why = record.validate(); !why.isEmpty())
        return m_playout->database().fail(StationDatabaseError::InvalidRecord, why);
    // The record is checked, then changeCart replaces whatever is stored with it, whole. Whether
    // the cart existed is ignored.
    return changeCart(record.CartNumber, [&record](CartRecord& stored, bool) {
        stored = record;
        return true;
    });
}

int PlayoutAudio::changeCart(int number, const CartChange& change, CartRecord* stored)
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    const StationDatabase& db = m_playout->database();
    const QString what = QStringLiteral("store cart %1").arg(number);
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    // A cart not stored yet gets its row first, so that the lock of the read below holds
    // it too: a second workstation adding the same cart waits, then changes what this one
    // stored instead of failing on the row's key.
    if (!run(db, query,
             QStringLiteral("INSERT INTO ") + q("Carts") + " (" + q("CartNumber") + ") VALUES (?) ON CONFLICT DO NOTHING",
             {number}, what))
        return db.lastErrorNumber();
    // True when the INSERT made the row. The record then starts out blank, apart from its number,
    // and change is told the cart did not exist.
    const bool added = query.numRowsAffected() > 0;
    query.finish();

    CartRecord record;
    record.CartNumber = number;
    if (!added) {
        // The INSERT did nothing, so the row should exist. A NoSuchCart here gets its message from
        // this call, since readStoredCart records none.
        if (const int r = readStoredCart(number, true, record))
            return r == StationDatabaseError::NoSuchCart ? db.fail(r, QStringLiteral("There is no cart %1").arg(number)) : r;
    }
    // change edits the record in place. Returning false ends the call with ChangeStopped before
    // anything more is written.
    if (!change(record, !added))
        return db.fail(StationDatabaseError::ChangeStopped, QStringLiteral("The change of cart %1 was stopped").arg(number));
    // Set again, so change cannot move the cart to another number.
    record.CartNumber = number;
    if (const QString why = record.validate(); !why.isEmpty())
        return db.fail(StationDatabaseError::InvalidRecord, why);

    const StationSchema::Table& carts = StationSchema::table(QStringLiteral("Carts"));
    const QVariantList values = StationSchema::cartValues(record);
    QStringList assignments;
    QVariantList bound;
    // cartValues is in table column order, so index i pairs each name with its value. CartNumber
    // is left out of SET and bound last for the WHERE. Example: columns (CartNumber, Title,
    // Length) give "Title = ?, Length = ?", bound with values[1], values[2] and number.
    for (int i = 0; i < carts.columns.size(); ++i) {
        if (carts.columns[i].name == QLatin1String("CartNumber"))
            continue;
        assignments << StationDatabase::quoted(carts.columns[i].name) + QStringLiteral(" = ?");
        bound << values[i];
    }
    bound << number;
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("Carts") + " SET " + assignments.join(QStringLiteral(", ")) + " WHERE " +
                 q("CartNumber") + " = ?",
             bound, what))
        return db.lastErrorNumber();
    // Pictures are replaced whole: all are deleted, then inserted again with Position counted from
    // 1 in list order.
    if (!run(db, query, QStringLiteral("DELETE FROM ") + q("CartPictures") + " WHERE " + q("CartNumber") + " = ?",
             {number}, what))
        return db.lastErrorNumber();
    for (int i = 0; i < record.Pictures.size(); ++i) {
        if (!run(db, query,
                 QStringLiteral("INSERT INTO ") + q("CartPictures") + " (" + q("CartNumber") + ", " + q("Position") +
                     ", " + q("FileName") + ") VALUES (?, ?, ?)",
                 {number, i + 1, record.Pictures[i]}, what))
            return db.lastErrorNumber();
    }
    query.finish();
    // cartAdded is published for a new row, cartChanged otherwise. *stored is written only after a
    // successful commit.
    transaction.publish(added ? StationChanges::cartAdded() : StationChanges::cartChanged(), number);
    if (const int r = transaction.commit())
        return r;
    if (stored)
        *stored = std::move(record);
    return 0;
}

int PlayoutAudio::deleteCart(int number)
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    const StationDatabase& db = m_playout->database();
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    const QString what = QStringLiteral("delete cart %1").arg(number);
    // Pictures are deleted before the cart. numRowsAffected then counts the Carts delete, so only
    // a cart that existed is published. Deleting a missing cart still commits and returns 0.
    if (!run(db, query, QStringLiteral("DELETE FROM ") + q("CartPictures") + " WHERE " + q("CartNumber") + " = ?",
             {number}, what) ||
        !run(db, query, QStringLiteral("DELETE FROM ") + q("Carts") + " WHERE " + q("CartNumber") + " = ?", {number},
             what))
        return db.lastErrorNumber();
    if (query.numRowsAffected() > 0)
        transaction.publish(StationChanges::cartDeleted(), number);
    query.finish();
    return transaction.commit();
}

bool PlayoutAudio::cartExists(int number) const
{
    // No database or an invalid number gives false. The invalid number records no error.
    if (m_playout->beginCall() || !CartRecord::isValidCartNumber(number))
        return false;
    static const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM ") + q("Carts") + " WHERE " + q("CartNumber") + " = ?";
    KeptQuery query(m_playout->database(), sql, {number}, QStringLiteral("look for cart %1").arg(number));
    // A failed query also gives false, with the reason recorded.
    return query.next() && query.value(0).toLongLong() > 0;
}

std::optional<int> PlayoutAudio::firstFreeCart(int from, int to) const
{
    // Both ends must be cart numbers; a reversed range gives nothing.
    if (m_playout->beginCall() || checkCartNumber(from) || checkCartNumber(to))
        return std::nullopt;
    if (from > to)
        return std::nullopt;
    // When from itself is free it is the answer, unless the lookup failed and recorded an error.
    if (!cartExists(from))
        return m_playout->lastErrorNumber() ? std::nullopt : std::optional<int>(from);
    // The first cart in the range whose follower is missing: a walk of the key's index
    // that stops at the first gap.
    static const QString sql = QStringLiteral("SELECT c.") + q("CartNumber") + " FROM " + q("Carts") + " c WHERE c." +
                               q("CartNumber") + " >= ? AND c." + q("CartNumber") + " < ? AND NOT EXISTS (SELECT 1 FROM " +
                               q("Carts") + " d WHERE d." + q("CartNumber") + " = c." + q("CartNumber") +
                               " + 1) ORDER BY c." + q("CartNumber") + " LIMIT 1";
    // Example: carts 10, 11, 12 and 15 stored, range 10 to 20: 12 is the first without a follower,
    // so 13 is returned. Since c is below to, the answer is at most to. No row means every cart
    // from 'from' up to to-1 has a follower, and nothing is returned.
    KeptQuery query(m_playout->database(), sql, {from, to}, QStringLiteral("find a free cart"));
    if (!query.next())
        return std::nullopt;
    return query.value(0).toInt() + 1;
}

std::optional<int> PlayoutAudio::nextCartNumber(int after) const
{
    // 'after' is not range-checked. No later cart, or a failed query, gives nothing.
    if (m_playout->beginCall())
        return std::nullopt;
    static const QString sql = QStringLiteral("SELECT ") + q("CartNumber") + " FROM " + q("Carts") + " WHERE " +
                               q("CartNumber") + " > ? ORDER BY " + q("CartNumber") + " LIMIT 1";
    KeptQuery query(m_playout->database(), sql, {after}, QStringLiteral("find the next cart"));
    if (!query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

QList<int> PlayoutAudio::cartNumbers(int from, int to) const
{
    QList<int> numbers;
    if (m_playout->beginCall())
        return numbers;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    // Forward-only, since the rows are read once, in order.
    query.setForwardOnly(true);
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("CartNumber") + " FROM " + q("Carts") + " WHERE " + q("CartNumber") +
                 " >= ? AND " + q("CartNumber") + " <= ? ORDER BY " + q("CartNumber"),
             {from, to}, QStringLiteral("list the carts")))
        return numbers;
    while (query.next())
        numbers << query.value(0).toInt();
    return numbers;
}

// -1 for no database, an invalid number, a missing cart, a failed read or a negative stored
// length.
double PlayoutAudio::cartDuration(int number) const
{
    if (m_playout->beginCall() || !CartRecord::isValidCartNumber(number))
        return -1.0;
    static const QString sql =
        QStringLiteral("SELECT ") + q("Length") + " FROM " + q("Carts") + " WHERE " + q("CartNumber") + " = ?";
    KeptQuery query(m_playout->database(), sql, {number},
                    QStringLiteral("read the length of cart %1").arg(number));
    if (!query.next())
        return -1.0;
    const double length = query.value(0).toDouble();
    return length >= 0.0 ? length : -1.0;
}

int PlayoutAudio::eraseLastPlays(int number)
{
    if (const int r = m_playout->beginCall())
        return r;
    if (const int r = checkCartNumber(number))
        return r;
    const StationDatabase& db = m_playout->database();
    QStringList assignments;
    QVariantList bound;
    // Sets LastPlayDateN to 0.0 and LastPlayByN to 0 for each N from 1 to LastPlayCount. The bound
    // values follow the same order, with the cart number last for the WHERE.
    for (int i = 1; i <= CartRecord::LastPlayCount; ++i) {
        assignments << StationDatabase::quoted(QStringLiteral("LastPlayDate%1").arg(i)) + QStringLiteral(" = ?")
                    << StationDatabase::quoted(QStringLiteral("LastPlayBy%1").arg(i)) + QStringLiteral(" = ?");
        bound << 0.0 << 0;
    }
    bound << number;
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("Carts") + " SET " + assignments.join(QStringLiteral(", ")) + " WHERE " +
                 q("CartNumber") + " = ?",
             bound, QStringLiteral("erase the last plays of cart %1").arg(number)))
        return db.lastErrorNumber();
    // No row changed means the cart is not stored, and that is recorded as NoSuchCart.
    if (query.numRowsAffected() == 0)
        return db.fail(StationDatabaseError::NoSuchCart, QStringLiteral("There is no cart %1").arg(number));
    query.finish();
    transaction.publish(StationChanges::cartChanged(), number);
    return transaction.commit();
}

// ---------------------------------------------------------------- PlayoutLogging

int PlayoutLogging::addPlay(const PlayRecord& play)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    if (!CartRecord::isValidCartNumber(play.CartNumber))
        return db.fail(StationDatabaseError::CartOutOfRange, QStringLiteral("%1 is not a cart number").arg(play.CartNumber));
    // The time must lie in [0, 86400) and the duration only be finite. The negated test also
    // refuses NaN times. These checks run before any transaction starts.
    if (!(play.TimeOfDay >= 0.0 && play.TimeOfDay < 86400.0) || !std::isfinite(play.PlayedDuration))
        return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("The time of the play is not a time of day"));

    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    const QString what = QStringLiteral("log a play of cart %1").arg(play.CartNumber);
    // The eleven values follow the Plays table's column list; PlayId is not among them.
    if (!run(db, query,
             QStringLiteral("INSERT INTO ") + q("Plays") + " (" +
                 columnList(StationSchema::table(QStringLiteral("Plays"))) +
                 ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {play.CartNumber, play.DayNumber, play.TimeOfDay, play.PlayedDuration, play.ComputerNumber, play.Flags,
              play.User, play.PlayReference, play.LogReference, play.Player, play.Hardware},
             what))
        return db.lastErrorNumber();

    // The cart's last plays and count, read and written under the same lock (the whole
    // file's on SQLite, the cart's row on the server).
    QStringList columns;
    for (int i = 1; i <= CartRecord::LastPlayCount; ++i)
        columns << StationDatabase::quoted(QStringLiteral("LastPlayDate%1").arg(i))
                << StationDatabase::quoted(QStringLiteral("LastPlayBy%1").arg(i));
    columns << q("PlayCount");
    // The lock is taken by this read and held until the transaction ends, so two plays of one cart
    // cannot both read the same count.
    if (!run(db, query,
             QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + " FROM " + q("Carts") + " WHERE " +
                 q("CartNumber") + " = ?" + db.rowLockClause(),
             {play.CartNumber}, what))
        return db.lastErrorNumber();
    // A cart without a row still gets its play logged; only playAdded is published then.
    if (query.next()) {
        CartRecord record;
        for (int i = 0; i < CartRecord::LastPlayCount; ++i) {
            // Column 2i holds a date and column 2i+1 its computer; the count follows at 2 ×
            // LastPlayCount. Example: with three last plays, the count is column 6.
            record.LastPlayDate[i] = DayNumber::toDateTime(query.value(2 * i).toDouble());
            record.LastPlayBy[i] = query.value(2 * i + 1).toInt();
        }
        const int count = query.value(2 * CartRecord::LastPlayCount).toInt();
        // Finished before the UPDATE reuses the same query.
        query.finish();
        // Day and time of day become one moment, to the millisecond. Example: TimeOfDay 3723.5
        // gives 01:02:03.500 on that day.
        const QDateTime when =
            QDateTime(DayNumber::toDate(play.DayNumber), QTime(0, 0)).addMSecs(std::llround(play.TimeOfDay * 1000.0));
        record.addLastPlay(when, play.ComputerNumber);
        QStringList assignments;
        QVariantList bound;
        for (int i = 0; i < CartRecord::LastPlayCount; ++i) {
            assignments << columns[2 * i] + QStringLiteral(" = ?") << columns[2 * i + 1] + QStringLiteral(" = ?");
            bound << DayNumber::fromDateTime(record.LastPlayDate[i]) << record.LastPlayBy[i];
        }
        assignments << q("PlayCount") + QStringLiteral(" = ?");
        // The count goes up by one, and the cart number is bound last for the WHERE.
        bound << count + 1 << play.CartNumber;
        if (!run(db, query,
                 QStringLiteral("UPDATE ") + q("Carts") + " SET " + assignments.join(QStringLiteral(", ")) + " WHERE " +
                     q("CartNumber") + " = ?",
                 bound, what))
            return db.lastErrorNumber();
        // Its last plays and count are shown wherever the cart is.
        transaction.publish(StationChanges::cartChanged(), play.CartNumber);
    }
    query.finish();
    // playAdded is published for every logged play, whether or not the cart has a row.
    transaction.publish(StationChanges::playAdded(), play.CartNumber);
    return transaction.commit();
}

QList<PlayRecord> PlayoutLogging::playsOfDay(int dayNumber, double fromTime, double toTime) const
{
    QList<PlayRecord> list;
    if (m_playout->beginCall())
        return list;
    // In the order of the PlaysByDay index, so the rows come sorted from it.
    static const QString sql = QStringLiteral("SELECT ") + columnList(StationSchema::table(QStringLiteral("Plays"))) +
                               " FROM " + q("Plays") + " WHERE " + q("PlayDay") + " = ? AND " + q("PlayTime") +
                               " >= ? AND " + q("PlayTime") + " <= ? ORDER BY " + q("PlayTime") + ", " +
                               q("CartNumber");
    // Both times are inclusive, within the one day.
    KeptQuery query(m_playout->database(), sql, {dayNumber, fromTime, toTime},
                    QStringLiteral("read the plays of a day"));
    while (query.next())
        list << playFromQuery(query.query());
    return list;
}

QList<PlayRecord> PlayoutLogging::plays(int firstDay, int lastDay, int firstCart, int lastCart) const
{
    QList<PlayRecord> list;
    if (m_playout->beginCall())
        return list;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    query.setForwardOnly(true);
    // All four bounds are inclusive.
    if (!run(db, query,
             QStringLiteral("SELECT ") + columnList(StationSchema::table(QStringLiteral("Plays"))) + " FROM " +
                 q("Plays") + " WHERE " + q("PlayDay") + " >= ? AND " + q("PlayDay") + " <= ? AND " + q("CartNumber") +
                 " >= ? AND " + q("CartNumber") + " <= ? ORDER BY " + q("PlayDay") + ", " + q("PlayTime") + ", " +
                 q("CartNumber"),
             {firstDay, lastDay, firstCart, lastCart}, QStringLiteral("read the plays")))
        return list;
    while (query.next())
        list << playFromQuery(query);
    return list;
}

int PlayoutLogging::addScheduledItems(const QList<ScheduledItem>& items)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    for (const ScheduledItem& item : items) {
        // Cart 0 is allowed, for items without a cart; any other number must be valid. Every item
        // is checked before the transaction begins.
        if (item.CartNumber != 0 && !CartRecord::isValidCartNumber(item.CartNumber))
            return db.fail(StationDatabaseError::CartOutOfRange,
                           QStringLiteral("%1 is not a cart number").arg(item.CartNumber));
    }
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    // All items are inserted in one transaction, in list order. A failed insert returns before
    // commit.
    const QString sql = QStringLiteral("INSERT INTO ") + q("ScheduledLog") + " (" +
                        columnList(StationSchema::table(QStringLiteral("ScheduledLog"))) +
                        ") VALUES (?, ?, ?, ?, ?, ?, ?)";
    for (const ScheduledItem& item : items) {
        if (!run(db, query, sql,
                 {item.DayNumber, item.TimeOfDay, item.CartNumber, item.ItemType, item.Description, item.Duration,
                  item.Reference},
                 QStringLiteral("add to the scheduled log")))
            return db.lastErrorNumber();
    }
    query.finish();
    return transaction.commit();
}

int PlayoutLogging::scheduledItemCount() const
{
    // -1 on failure, so a failure is not mistaken for an empty log.
    if (m_playout->beginCall())
        return -1;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    if (!run(db, query, QStringLiteral("SELECT COUNT(*) FROM ") + q("ScheduledLog"), {},
             QStringLiteral("count the scheduled log")) ||
        !query.next())
        return -1;
    // COUNT(*) is read as a 64-bit value and narrowed to int.
    return static_cast<int>(query.value(0).toLongLong());
}

QList<ScheduledItem> PlayoutLogging::scheduledItems() const
{
    QList<ScheduledItem> list;
    if (m_playout->beginCall())
        return list;
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    query.setForwardOnly(true);
    if (!run(db, query,
             QStringLiteral("SELECT ") + columnList(StationSchema::table(QStringLiteral("ScheduledLog"))) + " FROM " +
                 q("ScheduledLog") + " ORDER BY " + q("ItemDay") + ", " + q("ItemTime"),
             {}, QStringLiteral("read the scheduled log")))
        return list;
    // Reads by position in the ScheduledLog column order: day, time, cart, type, description,
    // duration, reference.
    while (query.next())
        list << ScheduledItem{query.value(0).toInt(),    query.value(1).toDouble(), query.value(2).toInt(),
                              query.value(3).toInt(),    query.value(4).toString(), query.value(5).toDouble(),
                              query.value(6).toString()};
    return list;
}

int PlayoutLogging::removeAllScheduledItems()
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    // Empties the whole table. The debug line is written before the commit.
    if (!run(db, query, QStringLiteral("DELETE FROM ") + q("ScheduledLog"), {},
             QStringLiteral("empty the scheduled log")))
        return db.lastErrorNumber();
    query.finish();
    brGeneral::WriteDebugLine(QStringLiteral("All items removed from the Scheduled Log"));
    return transaction.commit();
}
