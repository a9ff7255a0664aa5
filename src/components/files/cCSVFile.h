#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QObject;
class QSaveFile;

// Reads or writes one delimited text file with a small header of "#key: value" lines
// (software, version, separator, date, field names) in front of the data lines.
// Every operation answers a result code (0 = success) that ResultText turns into a
// message; nothing is thrown and nothing is shown.
//
// One line is one record; a line ends at LF, CR LF or a CR alone. Values that hold the
// separator or a double quote are written between double quotes (a quote inside doubled);
// all others are written as they are, and a value with a line break is refused. The reader
// takes a value that begins with a double quote as quoted in the same way when the line's
// quotes balance; a line whose quotes do not balance comes from a program that never
// quotes and is split at every separator. A line that cannot be a record (control bytes,
// or longer than any record) gives a read error once, and the next read goes on after it.
//
// A written file is built in a temporary file in the same folder and renamed over the
// target when CloseFile is called, or when the instance is destroyed without it (what was
// written is kept). A failed write leaves no half-written file and an overwritten file
// intact.
class cCSVFile {
public:
    // Result codes.
    static constexpr int csvNoError = 0;
    static constexpr int csvAlreadyOpen = 1;
    static constexpr int csvInvalidParameter = 2;
    static constexpr int csvOpenFailed = 3;
    static constexpr int csvWrongState = 4;
    static constexpr int csvCannotDelete = 100;
    static constexpr int csvFileExists = 101;
    static constexpr int csvFileMissing = 102;
    static constexpr int csvWriteError = 103;
    static constexpr int csvReadError = 105;
    static constexpr int csvEndOfFile = 106;

    // CsvState values.
    static constexpr int csvClosed = 0;
    static constexpr int csvReading = 1;
    static constexpr int csvWriting = 2;

    cCSVFile();
    ~cCSVFile();
    cCSVFile(const cCSVFile&) = delete;
    cCSVFile& operator=(const cCSVFile&) = delete;

    int OpenForWrite(const QString& path, bool overwrite, const QString& version,
                     const QString& separator = QStringLiteral(","));
    int OpenForRead(const QString& path);
    int CloseFile();
    // Files opened for writing from now on are written in UTF-8 behind a byte-order mark
    // (which spreadsheets take as the sign of it), in place of the workstation's code page.
    void SetWriteUtf8(bool on) { m_writeUtf8 = on; }

    // 'application' must be the running QCoreApplication instance.
    int WriteHeader(const QObject* application);
    int WriteFields(const QStringList& names);
    int WriteComment(const QString& key, const QString& text);
    int WriteRecord(const QStringList& values);

    int ReadRecord(QStringList& values);
    QString ReadRawLine();

    int FieldCount() const;
    QString FieldName(int position) const;
    int FieldIndex(const QString& name) const;
    QString FieldValue(const QString& name, const QStringList& record) const;

    QString ResultText(int code) const;

    // Accessors.
    QString FileName() const { return m_fileName; }
    int CsvState() const { return m_state; }
    QString Version() const { return m_version; }
    QString Software() const { return m_software; }
    QString Date() const { return m_date; }
    QString Separator() const { return m_separator; }
    QString FieldList() const { return m_fieldList; }
    QStringList FieldNames() const { return m_fieldNames; }
    QStringList Comments() const { return m_comments; }

private:
    enum class LineStatus { Ok, End, Bad };
    LineStatus nextLine(QString& line);
    int readHeader();
    int writeLine(const QString& text);
    bool keepWritten();
    QString joinValues(const QStringList& values) const;
    void reset();

    int m_state = csvClosed;
    QString m_fileName;
    QString m_separator = QStringLiteral(",");
    QString m_software;
    QString m_version;
    QString m_date;
    QString m_fieldList;
    QStringList m_fieldNames;
    QStringList m_comments;
    bool m_utf8 = false;      // the file being read began with a UTF-8 byte order mark
    bool m_writeFailed = false;
    bool m_writeUtf8 = false;
    std::unique_ptr<QFile> m_reader;
    std::unique_ptr<QSaveFile> m_writer;
};
