/*
 * Station-wide settings and the list of computers, kept as rows in the Station Database. Settings
 * are stored as name and text pairs in StationSettings: the typed getters parse that text and fall
 * back to a default when it is missing, cannot be parsed or lies out of range, while the setters
 * check their values first and then store through setSettings, which updates or inserts every pair
 * in one transaction. setHavrelLibrary opens the Station Database from the library's location or
 * server when none is open yet.
 */
#include "components/PlayoutGeneral.h"

#include "components/CartRecord.h"
#include "components/HavrelLibrary.h"
#include "components/StationDatabase.h"
#include "components/StationQuery.h"

#include <cmath>

namespace {

using StationQuery::q;
using StationQuery::run;

// The settings kept in the StationSettings table.
const QString kMainAudioFormat = QStringLiteral("MainAudioFormat");
const QString kNormaliseLevel = QStringLiteral("NormaliseLevel");
const QString kLoudnessTarget = QStringLiteral("ImportLoudnessTarget");
const QString kTruePeakCeiling = QStringLiteral("ImportTruePeakCeiling");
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

constexpr int kDefaultFirstCart = 1;
// Used when the stored last cart number is invalid or below the first.
constexpr int kDefaultLastCart = 99999;
constexpr double kDefaultLevelTriggerLevel = 2.0;

// The getters read these back through settingInt, where any nonzero number counts as on.
QString boolText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// Opens a database only when a library is given and none is open: at the library's data location
// when it names no server, otherwise on that server.
void PlayoutGeneral::setHavrelLibrary(HavrelLibrary* library)
{
    m_library = library;
    if (!m_library || m_playout->hasStationDatabase())
        return;
    const QString server = m_library->stationDatabaseServer();
    if (server.isEmpty())
        m_playout->openStationDatabase(m_library->dataLocation());
    else
        m_playout->openStationDatabaseOnServer(server, m_library->stationDatabaseName());
}

// An empty list means either no computers or a failure.
QList<StationComputer> PlayoutGeneral::computers() const
{
    QList<StationComputer> list;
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

// Negative numbers are refused; zero and above are accepted.
int PlayoutGeneral::addComputer(int number, const QString& name)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    if (number < 0)
        return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("%1 is not a computer number").arg(number));
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    if (!run(db, query,
             QStringLiteral("UPDATE ") + q("Computers") + " SET " + q("ComputerName") + " = ? WHERE " +
                 q("ComputerNumber") + " = ?",
             {name, number}, QStringLiteral("rename the computer")))
        return db.lastErrorNumber();
    // Update first, then insert only when no row was changed, so an existing number is renamed
    // rather than added twice; both steps share one transaction.
    if (query.numRowsAffected() <= 0 &&
        !run(db, query,
             QStringLiteral("INSERT INTO ") + q("Computers") + " (" + q("ComputerNumber") + ", " + q("ComputerName") +
                 ") VALUES (?, ?)",
             {number, name}, QStringLiteral("add the computer")))
        return db.lastErrorNumber();
    query.finish();
    return transaction.commit();
}

// An empty name comes back for an unknown number as well as on a failure.
QString PlayoutGeneral::computerName(int number) const
{
    if (m_playout->beginCall())
        return {};
    const StationDatabase& db = m_playout->database();
    QSqlQuery query(db.db());
    if (!run(db, query,
             QStringLiteral("SELECT ") + q("ComputerName") + " FROM " + q("Computers") + " WHERE " +
                 q("ComputerNumber") + " = ?",
             {number}, QStringLiteral("read the computer's name")) ||
        !query.next())
        return {};
    return query.value(0).toString();
}

// The default is used only when no row exists or the read fails; a stored empty value is returned
// as empty.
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

int PlayoutGeneral::setSetting(const QString& name, const QString& value) { return setSettings({{name, value}}); }

// Every name is checked before the transaction begins, so one blank name stores nothing; a name
// given twice ends with its last value, since the second update overwrites the first.
int PlayoutGeneral::setSettings(const QList<std::pair<QString, QString>>& values)
{
    if (const int r = m_playout->beginCall())
        return r;
    const StationDatabase& db = m_playout->database();
    for (const auto& [name, value] : values)
        if (name.trimmed().isEmpty())
            return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("A setting needs a name"));
    StationTransaction transaction(db);
    if (const int r = transaction.begin())
        return r;
    QSqlQuery query(db.db());
    for (const auto& [name, value] : values) {
        if (!run(db, query,
                 QStringLiteral("UPDATE ") + q("StationSettings") + " SET " + q("SettingValue") + " = ? WHERE " +
                     q("SettingName") + " = ?",
                 {value, name}, QStringLiteral("store the setting ") + name))
            return db.lastErrorNumber();
        // A result of 0 or below, including an unknown count, falls through to the insert.
        if (query.numRowsAffected() <= 0 &&
            !run(db, query,
                 QStringLiteral("INSERT INTO ") + q("StationSettings") + " (" + q("SettingName") + ", " +
                     q("SettingValue") + ") VALUES (?, ?)",
                 {name, value}, QStringLiteral("store the setting ") + name))
            return db.lastErrorNumber();
    }
    query.finish();
    return transaction.commit();
}

int PlayoutGeneral::settingInt(const QString& name, int defaultValue) const
{
    bool ok = false;
    // The text is trimmed first: " 12 " gives 12, while a missing setting or "abc" gives the
    // default.
    const int value = setting(name).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

double PlayoutGeneral::settingDouble(const QString& name, double defaultValue) const
{
    bool ok = false;
    const double value = setting(name).trimmed().toDouble(&ok);
    // Text that parses to infinity or NaN is treated as unparsable and gives the default.
    return ok && std::isfinite(value) ? value : defaultValue;
}

StationAudioFormat PlayoutGeneral::formatSetting(const QString& name) const
{
    // Text that does not parse as a format gives a default-constructed one.
    return StationAudioFormat::fromText(setting(name)).value_or(StationAudioFormat{});
}

int PlayoutGeneral::setFormatSetting(const QString& name, const StationAudioFormat& format)
{
    if (!format.isValid())
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The audio format %1 is not valid").arg(format.toText()));
    return setSetting(name, format.toText());
}

StationAudioFormat PlayoutGeneral::mainAudioFormat() const { return formatSetting(kMainAudioFormat); }

int PlayoutGeneral::setMainAudioFormat(const StationAudioFormat& format) { return setFormatSetting(kMainAudioFormat, format); }

double PlayoutGeneral::normaliseLevel() const { return settingDouble(kNormaliseLevel, 0.0); }

int PlayoutGeneral::setNormaliseLevel(double percent) { return setImportLevels({percent, {}, {}}); }

std::optional<double> PlayoutGeneral::loudnessTarget() const
{
    bool ok = false;
    const double lufs = setting(kLoudnessTarget).trimmed().toDouble(&ok);
    // The negated range test also rejects NaN; an empty stored value, as written when the target
    // is cleared, reads as absent.
    if (!ok || !(lufs >= MinLoudnessTarget && lufs <= MaxLoudnessTarget))
        return std::nullopt;
    return lufs;
}

int PlayoutGeneral::setLoudnessTarget(std::optional<double> lufs)
{
    // The outer optional marks the field for change, the inner one holds the target; an inner
    // nullopt clears it, storing empty text.
    return setImportLevels({{}, std::optional<std::optional<double>>(std::in_place, lufs), {}});
}

double PlayoutGeneral::truePeakCeiling() const
{
    const double dbtp = settingDouble(kTruePeakCeiling, DefaultTruePeakCeiling);
    // An out-of-range stored ceiling reads as the default, the same as a missing one.
    return dbtp >= MinTruePeakCeiling && dbtp <= MaxTruePeakCeiling ? dbtp : DefaultTruePeakCeiling;
}

int PlayoutGeneral::setTruePeakCeiling(double dbtp) { return setImportLevels({{}, {}, dbtp}); }

// Each given field is checked before anything is written, so one bad value stores none of them:
// {50, absent, absent} stores only NormaliseLevel as "50".
int PlayoutGeneral::setImportLevels(const ImportLevelChanges& changes)
{
    const StationDatabase& db = m_playout->database();
    QList<std::pair<QString, QString>> values;
    if (const std::optional<double> percent = changes.normaliseLevel) {
        // Written as a negated range test so that NaN is refused too.
        if (!(*percent >= 0.0 && *percent <= 100.0))
            return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("The normalise level must be from 0 to 100"));
        values.append({kNormaliseLevel, QString::number(*percent)});
    }
    if (const std::optional<std::optional<double>> target = changes.loudnessTarget) {
        const std::optional<double> lufs = *target;
        if (lufs && !(*lufs >= MinLoudnessTarget && *lufs <= MaxLoudnessTarget))
            return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("The loudness target must be from -70 to 0 LUFS"));
        values.append({kLoudnessTarget, lufs ? QString::number(*lufs) : QString()});
    }
    if (const std::optional<double> dbtp = changes.truePeakCeiling) {
        if (!(*dbtp >= MinTruePeakCeiling && *dbtp <= MaxTruePeakCeiling))
            return db.fail(StationDatabaseError::InvalidValue, QStringLiteral("The true-peak ceiling must be from -20 to 0 dBTP"));
        values.append({kTruePeakCeiling, QString::number(*dbtp)});
    }
    // With no field given, 0 is answered without touching the database.
    return values.isEmpty() ? 0 : setSettings(values);
}

// When unset, AutoTop reads as off while linking and FreeDB lookups read as allowed.
bool PlayoutGeneral::autoTop() const { return settingInt(kAutoTop, 0) != 0; }
int PlayoutGeneral::setAutoTop(bool on) { return setSetting(kAutoTop, boolText(on)); }
bool PlayoutGeneral::linkAllowed() const { return settingInt(kLinkAllowed, 1) != 0; }
int PlayoutGeneral::setLinkAllowed(bool allowed) { return setSetting(kLinkAllowed, boolText(allowed)); }
bool PlayoutGeneral::freeDbLookupAllowed() const { return settingInt(kFreeDbLookupAllowed, 1) != 0; }
int PlayoutGeneral::setFreeDbLookupAllowed(bool allowed) { return setSetting(kFreeDbLookupAllowed, boolText(allowed)); }
int PlayoutGeneral::numberingOptions() const { return settingInt(kNumberingOptions, 0); }
int PlayoutGeneral::setNumberingOptions(int flags) { return setSetting(kNumberingOptions, QString::number(flags)); }
QString PlayoutGeneral::reconciliationSettingsFile() const { return setting(kReconciliationSettingsFile); }

int PlayoutGeneral::setReconciliationSettingsFile(const QString& path)
{
    // A NUL character or a line break is refused; any other text is stored as given.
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
    // A stored mode outside Never to Always reads as Never.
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
    // NaN fails the negated range test and is refused.
    if (!(percent >= 0.0 && percent <= 100.0))
        return m_playout->database().fail(StationDatabaseError::InvalidValue,
                                          QStringLiteral("The level-trigger level must be from 0 to 100"));
    return setSetting(kLevelTriggerLevel, QString::number(percent));
}

int PlayoutGeneral::firstCartNumber() const
{
    const int first = settingInt(kFirstCartNumber, kDefaultFirstCart);
    // An invalid stored first number reads as 1.
    return CartRecord::isValidCartNumber(first) ? first : kDefaultFirstCart;
}

int PlayoutGeneral::lastCartNumber() const
{
    const int last = settingInt(kLastCartNumber, kDefaultLastCart);
    // The last number must also not be below the first: with a first of 100 and a stored last of
    // 50, 99999 is answered.
    return CartRecord::isValidCartNumber(last) && last >= firstCartNumber() ? last : kDefaultLastCart;
}

int PlayoutGeneral::setCartNumberRange(int first, int last)
{
    // Both numbers must be valid cart numbers and in order; equal numbers make a range of one
    // cart.
    if (!CartRecord::isValidCartNumber(first) || !CartRecord::isValidCartNumber(last) || first > last)
        return m_playout->database().fail(StationDatabaseError::CartOutOfRange,
                                          QStringLiteral("The cart numbers %1 to %2 are not a range of carts")
                                              .arg(first)
                                              .arg(last));
    // The two values are stored by separate calls, each committed on its own; the last number is
    // not stored when storing the first fails.
    if (const int r = setSetting(kFirstCartNumber, QString::number(first)))
        return r;
    return setSetting(kLastCartNumber, QString::number(last));
}
