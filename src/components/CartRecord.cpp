/*
 * Converts a cart record to and from a map of named values, and keeps the record's derived fields:
 * description lines addressed by number, the air window as date-times, the five last plays and
 * packed hardware cue values. One field list drives writing the map, reading it back and listing
 * the names, so all three use the same names in the same order. When reading, the overload is
 * picked by the member's type. The scalar readers refuse lists and maps, and the integer readers
 * refuse values outside the member's range, so one bad value stops the whole read instead of being
 * truncated.
 */
#include "components/CartRecord.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Every field with its name, in one list, so that the map, its reading and the field names
// can never disagree. 'f' is called as f(name, member).
template <typename Record, typename F>
void forEachField(Record& r, F&& f)
{
    // Record is either CartRecord or const CartRecord, so this one list serves toVariantMap, which
    // only reads members, and fromVariantMap and fieldNames, which write or ignore them. The order
    // here is the order fieldNames returns.
    f(QStringLiteral("CartNumber"), r.CartNumber);
    f(QStringLiteral("FileName"), r.FileName);
    f(QStringLiteral("Description"), r.Description);
    f(QStringLiteral("DescriptionLine2"), r.DescriptionLine[0]);
    f(QStringLiteral("DescriptionLine3"), r.DescriptionLine[1]);
    f(QStringLiteral("Category"), r.Category);
    f(QStringLiteral("OutCue"), r.OutCue);
    f(QStringLiteral("AudioEnding"), r.AudioEnding);
    f(QStringLiteral("BackColour"), r.BackColour);
    f(QStringLiteral("ForeColour"), r.ForeColour);
    f(QStringLiteral("Notes"), r.Notes);
    f(QStringLiteral("NotesRtf"), r.NotesRtf);
    f(QStringLiteral("DabText"), r.DabText);
    f(QStringLiteral("DabRtf"), r.DabRtf);
    f(QStringLiteral("WebNotes"), r.WebNotes);
    f(QStringLiteral("ArtistWebLink"), r.ArtistWebLink);
    f(QStringLiteral("OnlineStoreRef"), r.OnlineStoreRef);
    f(QStringLiteral("ProductTitle"), r.ProductTitle);
    f(QStringLiteral("MusicTitle"), r.MusicTitle);
    f(QStringLiteral("RecordLabel"), r.RecordLabel);
    f(QStringLiteral("RecordNumber"), r.RecordNumber);
    f(QStringLiteral("Composer"), r.Composer);
    f(QStringLiteral("Performer"), r.Performer);
    f(QStringLiteral("Publisher"), r.Publisher);
    f(QStringLiteral("CopyrightCode"), r.CopyrightCode);
    f(QStringLiteral("RightsManagementRef"), r.RightsManagementRef);
    f(QStringLiteral("TotalDuration"), r.TotalDuration);
    f(QStringLiteral("MusicDuration"), r.MusicDuration);
    f(QStringLiteral("AirStartDate"), r.AirStartDate);
    f(QStringLiteral("AirStartTime"), r.AirStartTime);
    f(QStringLiteral("AirEndDate"), r.AirEndDate);
    f(QStringLiteral("AirEndTime"), r.AirEndTime);
    f(QStringLiteral("Client"), r.Client);
    f(QStringLiteral("SchedulerID"), r.SchedulerID);
    f(QStringLiteral("Originator"), r.Originator);
    f(QStringLiteral("OriginationDate"), r.OriginationDate);
    f(QStringLiteral("Pictures"), r.Pictures);
    // Plays are flattened with suffixes that start at 1, dates and computers interleaved: index 0
    // gives LastPlayDate1 and LastPlayBy1, and index 4 gives LastPlayDate5 and LastPlayBy5.
    for (int i = 0; i < CartRecord::LastPlayCount; ++i) {
        f(QStringLiteral("LastPlayDate") + QString::number(i + 1), r.LastPlayDate[i]);
        f(QStringLiteral("LastPlayBy") + QString::number(i + 1), r.LastPlayBy[i]);
    }
    f(QStringLiteral("PlayCount"), r.PlayCount);
    f(QStringLiteral("LinkedFile"), r.LinkedFile);
    f(QStringLiteral("Length"), r.Length);
    f(QStringLiteral("Start"), r.Start);
    f(QStringLiteral("End"), r.End);
    f(QStringLiteral("IntroStart"), r.IntroStart);
    f(QStringLiteral("IntroEnd"), r.IntroEnd);
    f(QStringLiteral("Extro"), r.Extro);
    f(QStringLiteral("HookStart"), r.HookStart);
    f(QStringLiteral("HookEnd"), r.HookEnd);
    f(QStringLiteral("LoopStart"), r.LoopStart);
    f(QStringLiteral("LoopEnd"), r.LoopEnd);
    f(QStringLiteral("MaxLoop"), r.MaxLoop);
    f(QStringLiteral("LoopJump"), r.LoopJump);
    f(QStringLiteral("IntroStartCue"), r.IntroStartCue);
    f(QStringLiteral("IntroEndCue"), r.IntroEndCue);
    f(QStringLiteral("ExtroCue"), r.ExtroCue);
    f(QStringLiteral("HookStartCue"), r.HookStartCue);
    f(QStringLiteral("HookEndCue"), r.HookEndCue);
}

// Containers are told apart by meta type id, so a list or map is refused before toString or
// toLongLong is tried on it.
bool isListOrMap(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QVariantMap || id == QMetaType::QStringList ||
           id == QMetaType::QVariantHash;
}

// Accepts a whole number in [low, high]. It may come as a floating value with no fraction, or as
// anything else read through its text: 3.0 reads as 3, 3.5 is refused, " 42 " reads as 42 after
// trimming, and "4x" fails toLongLong.
bool readInteger(const QVariant& v, qint64 low, qint64 high, qint64& out)
{
    if (isListOrMap(v))
        return false;
    bool ok = false;
    qint64 value = 0;
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        const double d = v.toDouble();
        // A fraction is detected by truncating to qint64 and comparing back: 2.5 becomes 2, which
        // differs from 2.5, so the value is refused.
        if (d != static_cast<double>(static_cast<qint64>(d)))
            return false;
        value = static_cast<qint64>(d);
        ok = true;
    } else {
        value = v.toString().trimmed().toLongLong(&ok);
    }
    // The range is checked on the qint64 before the caller narrows it, so the cast cannot wrap:
    // 70000 is refused for a uint16 field instead of being stored as 4464.
    if (!ok || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Any value that is not a container becomes its text, so a number sent for a text field is kept as
// its digits rather than refused.
bool readValue(const QVariant& v, QString& out)
{
    if (isListOrMap(v))
        return false;
    out = v.toString();
    return true;
}

bool readValue(const QVariant& v, int& out)
{
    qint64 value = 0;
    if (!readInteger(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value))
        return false;
    out = static_cast<int>(value);
    return true;
}

// The colour fields are unsigned 32-bit. Because the range is checked as qint64, values with the
// top bit set, such as the system colour codes, fit, while negative values are refused.
bool readValue(const QVariant& v, std::uint32_t& out)
{
    qint64 value = 0;
    if (!readInteger(v, 0, 0xFFFFFFFFLL, value))
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Used for the packed cue values, so anything outside 0 to 65535 is refused.
bool readValue(const QVariant& v, std::uint16_t& out)
{
    qint64 value = 0;
    if (!readInteger(v, 0, 0xFFFF, value))
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool readValue(const QVariant& v, float& out)
{
    if (isListOrMap(v))
        return false;
    bool ok = false;
    const double value = v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    out = static_cast<float>(value);
    return true;
}

bool readValue(const QVariant& v, QDate& out)
{
    if (v.metaType().id() == QMetaType::QDate) {
        out = v.toDate();
        return true;
    }
    if (isListOrMap(v))
        return false;
    const QString text = v.toString().trimmed();
    // Empty text clears the date to null, which for the air dates means no restriction. Any other
    // text must be an ISO date (yyyy-MM-dd) or the field is refused.
    if (text.isEmpty()) {
        out = QDate();
        return true;
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return false;
    out = date;
    return true;
}

bool readValue(const QVariant& v, QDateTime& out)
{
    if (v.metaType().id() == QMetaType::QDateTime) {
        out = v.toDateTime();
        return true;
    }
    if (isListOrMap(v))
        return false;
    const QString text = v.toString().trimmed();
    // As for dates: empty text gives an invalid date-time, which is how an empty last-play slot is
    // kept, and other text must be ISO.
    if (text.isEmpty()) {
        out = QDateTime();
        return true;
    }
    const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return false;
    out = when;
    return true;
}

bool readValue(const QVariant& v, QStringList& out)
{
    const int id = v.metaType().id();
    // Only a real list is accepted; a single string is refused rather than turned into a one-item
    // list.
    if (id == QMetaType::QStringList || id == QMetaType::QVariantList) {
        out = v.toStringList();
        return true;
    }
    return false;
}

QVariant toVariant(const QString& v) { return v; }
QVariant toVariant(int v) { return v; }
// Widened to qlonglong so that colours with the top bit set stay positive numbers in the map;
// readValue for uint32 accepts them back through the same range.
QVariant toVariant(std::uint32_t v) { return static_cast<qlonglong>(v); }
QVariant toVariant(std::uint16_t v) { return static_cast<int>(v); }
QVariant toVariant(float v) { return static_cast<double>(v); }
QVariant toVariant(const QDate& v) { return v; }
QVariant toVariant(const QDateTime& v) { return v; }
QVariant toVariant(const QStringList& v) { return v; }

}  // namespace

QString CartRecord::descriptionLine(int line) const
{
    if (line == 1)
        return Description;
    if (line == 2 || line == 3)
        return DescriptionLine[line - 2];
    return {};
}

// Any line number other than 1 to 3 is ignored without a sign.
void CartRecord::setDescriptionLine(int line, const QString& text)
{
    if (line == 1)
        Description = text;
    else if (line == 2 || line == 3)
        DescriptionLine[line - 2] = text;
}

QDateTime CartRecord::AirStart() const
{
    // The time is added as seconds onto midnight, so AirStartTime 3600 gives 01:00, and a value of
    // 86400 or more runs into the next day.
    return AirStartDate.isValid() ? QDateTime(AirStartDate, QTime(0, 0)).addSecs(AirStartTime) : QDateTime();
}

QDateTime CartRecord::AirEnd() const
{
    return AirEndDate.isValid() ? QDateTime(AirEndDate, QTime(0, 0)).addSecs(AirEndTime) : QDateTime();
}

void CartRecord::addLastPlay(const QDateTime& when, int computerNumber)
{
    // An invalid time is dropped, because invalid dates mark empty slots and it could never be
    // told apart from one.
    if (!when.isValid())
        return;
    // The valid existing plays plus the new one, six at most, are gathered, sorted newest first,
    // and the first five kept. A new play older than all five falls off, and the stable sort puts
    // it after an existing play with the same time.
    std::vector<std::pair<QDateTime, int>> plays;
    for (int i = 0; i < LastPlayCount; ++i) {
        if (LastPlayDate[i].isValid())
            plays.emplace_back(LastPlayDate[i], LastPlayBy[i]);
    }
    plays.emplace_back(when, computerNumber);
    // Plays may arrive late (a workstation catching up); the newest five win whatever the order.
    std::stable_sort(plays.begin(), plays.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Slots are cleared before refilling so that gaps between old plays are closed and unused
    // slots end up empty rather than stale.
    eraseLastPlays();
    for (int i = 0; i < LastPlayCount && i < static_cast<int>(plays.size()); ++i) {
        LastPlayDate[i] = plays[i].first;
        LastPlayBy[i] = plays[i].second;
    }
}

void CartRecord::eraseLastPlays()
{
    LastPlayDate.fill(QDateTime());
    LastPlayBy.fill(0);
}

QString CartRecord::validate() const
{
    if (!isValidCartNumber(CartNumber))
        return QStringLiteral("The cart number %1 is not between %2 and %3")
            .arg(CartNumber)
            .arg(MinCartNumber)
            .arg(MaxCartNumber);
    // Only the first problem is reported. size() counts UTF-16 code units, so a character outside
    // the Basic Multilingual Plane counts as two.
    for (int line = 1; line <= 3; ++line) {
        if (descriptionLine(line).size() > MaxDescriptionLength)
            return QStringLiteral("Description line %1 is longer than %2 characters").arg(line).arg(MaxDescriptionLength);
    }
    return {};
}

std::uint16_t CartRecord::packCue(int line, int type)
{
    if (line < 1)
        return 0;
    return static_cast<std::uint16_t>((line & 0x3FF) | ((type & 0x3F) << 10));
}

QVariantMap CartRecord::toVariantMap() const
{
    QVariantMap map;
    forEachField(*this, [&map](const QString& name, const auto& value) { map.insert(name, toVariant(value)); });
    return map;
}

std::optional<CartRecord> CartRecord::fromVariantMap(const QVariantMap& map, QString* problem)
{
    CartRecord record;
    QString bad;
    // Once a field has failed, every later call returns at once, so 'bad' names the first failing
    // field in list order. Keys that are missing leave the default, and keys outside the list are
    // never looked at.
    forEachField(record, [&](const QString& name, auto& value) {
        if (!bad.isEmpty())
            return;
        const auto it = map.constFind(name);
        if (it == map.constEnd())
            return;
        // A failing reader leaves the member unchanged, but the record is discarded in that case
        // anyway.
        if (!readValue(*it, value))
            bad = name;
    });
    if (!bad.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("The value of the field '%1' is not valid").arg(bad);
        return std::nullopt;
    }
    return record;
}

QStringList CartRecord::fieldNames()
{
    QStringList names;
    // A default record exists only to drive the field list; its values are not used.
    CartRecord record;
    forEachField(record, [&names](const QString& name, const auto&) { names << name; });
    return names;
}
