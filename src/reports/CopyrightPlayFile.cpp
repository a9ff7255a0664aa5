/*
 * Keeps found plays in a temporary file of fixed-size records. create() makes a fresh file,
 * deleting any earlier one. append() encodes plays and writes them as one block after the last
 * record. read() seeks to a record by its number, counted from 1, and decodes it. m_count is the
 * number of records written and places every write and read, so the file's own length is never
 * consulted. Each failure leaves its text in m_lastError.
 */
#include "reports/CopyrightPlayFile.h"

#include "core/TempFile.h"

#include <QtEndian>

#include <cstring>

namespace {
constexpr int kCartTextSize = 32;
}

// Deleting the file here means the temporary file does not outlive the object.
CopyrightPlayFile::~CopyrightPlayFile() { remove(); }

bool CopyrightPlayFile::create()
{
    if (!remove())
        return false;
    const QString name = brGeneral::GetTempFile(QString(), QStringLiteral("TMP"));
    if (name.isEmpty()) {
        m_lastError = QStringLiteral("No temporary file could be made");
        return false;
    }
    m_file.setFileName(name);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        m_lastError = m_file.errorString();
        return false;
    }
    m_count = 0;
    return true;
}

QByteArray CopyrightPlayFile::encode(const FoundPlay& play)
{
    QByteArray record(RecordSize, '\0');
    // The text is padded with spaces to 32 bytes; for example, cart 1234 becomes four digits
    // followed by 28 spaces.
    QByteArray cart = QByteArray::number(play.CartNumber).left(kCartTextSize);
    cart = cart.leftJustified(kCartTextSize, ' ');
    std::memcpy(record.data(), cart.constData(), kCartTextSize);
    // The numeric fields follow the text: day at byte 32, time at 36, duration at 40, and the
    // 2-byte computer number at 44, ending at 46, which is RecordSize.
    char* at = record.data() + kCartTextSize;
    qToLittleEndian<qint32>(play.DayNumber, at);
    qToLittleEndian<float>(float(play.TimeOfDay), at + 4);
    qToLittleEndian<float>(float(play.PlayedDuration), at + 8);
    qToLittleEndian<qint16>(qint16(play.ComputerNumber), at + 12);
    return record;
}

FoundPlay CopyrightPlayFile::decode(const QByteArray& record)
{
    FoundPlay play;
    // A record of the wrong size decodes as a default FoundPlay rather than failing.
    if (record.size() != RecordSize)
        return play;
    play.CartNumber = record.left(kCartTextSize).trimmed().toInt();
    const char* at = record.constData() + kCartTextSize;
    play.DayNumber = qFromLittleEndian<qint32>(at);
    play.TimeOfDay = qFromLittleEndian<float>(at + 4);
    play.PlayedDuration = qFromLittleEndian<float>(at + 8);
    play.ComputerNumber = qFromLittleEndian<qint16>(at + 12);
    return play;
}

bool CopyrightPlayFile::append(const QList<FoundPlay>& plays)
{
    QByteArray records;
    records.reserve(qsizetype(plays.size()) * RecordSize);
    for (const FoundPlay& play : plays)
        records += encode(play);
    return appendRecords(records);
}

bool CopyrightPlayFile::appendRecords(const QByteArray& records)
{
    if (records.size() % RecordSize != 0) {
        m_lastError = QStringLiteral("A play's record is not %1 bytes long").arg(RecordSize);
        return false;
    }
    // The write position comes from m_count rather than the file's current position, which read()
    // may have moved; this way new records always land after the last one.
    if (!m_file.isOpen() || !m_file.seek(qint64(m_count) * RecordSize) || m_file.write(records) != records.size()) {
        m_lastError = m_file.errorString();
        return false;
    }
    // The count advances only after the whole block was written, so read() never reaches a record
    // that was not written.
    m_count += int(records.size() / RecordSize);
    return true;
}

std::optional<FoundPlay> CopyrightPlayFile::read(int number)
{
    // Record numbers start at 1, so record 3 starts at byte 92.
    if (number < 1 || number > m_count || !m_file.seek(qint64(number - 1) * RecordSize))
        return std::nullopt;
    const QByteArray record = m_file.read(RecordSize);
    if (record.size() != RecordSize)
        return std::nullopt;
    return decode(record);
}

bool CopyrightPlayFile::remove()
{
    if (m_file.fileName().isEmpty())
        return true;
    m_file.close();
    // A file that has already vanished counts as removed. Only a failed delete keeps the name and
    // count, so remove() can be tried again.
    if (m_file.exists() && !m_file.remove()) {
        m_lastError = m_file.errorString();
        return false;
    }
    m_file.setFileName(QString());
    m_count = 0;
    return true;
}
