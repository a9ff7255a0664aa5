#pragma once

#include "reports/PlaySearch.h"

#include <QFile>
#include <QString>

#include <optional>

// The copyright report's plays, kept on disk rather than in memory so that a year of plays
// costs disk space only: a temporary file ("TMP") of fixed 46-byte records, numbered from 1
// in the order the plays were found, read back one record at a time.
//
// A record, little-endian: the cart number as text, left-aligned and padded with spaces to
// 32 bytes; the air day (day number, 32-bit); the air time and the played duration in
// seconds (32-bit floats); the computer number (16-bit).
class CopyrightPlayFile {
public:
    static constexpr int RecordSize = 46;

    CopyrightPlayFile() = default;
    ~CopyrightPlayFile();
    CopyrightPlayFile(const CopyrightPlayFile&) = delete;
    CopyrightPlayFile& operator=(const CopyrightPlayFile&) = delete;

    // Makes a new, empty file in the user's temporary folder. False with lastError().
    bool create();
    // Appends the plays as records in one write: a record at a time would cost a seek and a
    // write a play, since every seek flushes the file's buffer.
    bool append(const QList<FoundPlay>& plays);
    // Record 'number' (from 1); nothing when there is no such record or it cannot be read.
    std::optional<FoundPlay> read(int number);
    int count() const { return m_count; }
    QString fileName() const { return m_file.fileName(); }
    bool isOpen() const { return m_file.isOpen(); }

    // Closes and deletes the file; true when there was none. False with lastError() when it
    // could not be deleted.
    bool remove();
    QString lastError() const { return m_lastError; }

    static QByteArray encode(const FoundPlay& play);
    static FoundPlay decode(const QByteArray& record);

private:
    bool appendRecords(const QByteArray& records);

    QFile m_file;
    int m_count = 0;
    QString m_lastError;
};
