#include "components/files/cCSVFile.h"

#include "core/CodePage.h"
#include "core/DiagnosticLog.h"
#include "core/NearestLetters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {

const QChar kQuote = QLatin1Char('"');

// A line longer than this is not a record of a text file we can use; refusing it keeps a
// file without line breaks from filling memory.
constexpr qint64 kMaxRecordBytes = 4 * 1024 * 1024;

// Text files hold no control bytes other than tab and line breaks; any other one means
// the file is binary.
bool isBinaryByte(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// The files are in the program's text code page, unless they begin with a UTF-8 byte
// order mark.
QString decodeText(const QByteArray& bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : CodePage::decode(bytes);
}

// Splits one line of a file that quotes: a value that begins with a double quote runs to
// the next quote not doubled, and text after that quote up to the separator is kept as it
// is; any other value is literal. False when a quoted value is not closed on the line: the
// line then came from a program that never quotes (a value of its own began with a quote).
bool splitQuoted(const QString& line, const QString& separator, QStringList& out)
{
    QStringList fields;
    QString current;
    bool inQuotes = false;
    bool atFieldStart = true;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c != kQuote) {
                current += c;
                ++i;
            } else if (i + 1 < n && line.at(i + 1) == kQuote) {
                current += kQuote;
                i += 2;
            } else {
                inQuotes = false;
                ++i;
            }
            continue;
        }
        if (atFieldStart && c == kQuote) {
            inQuotes = true;
            atFieldStart = false;
            ++i;
            continue;
        }
        if (QStringView(line).sliced(i).startsWith(separator)) {
            fields << current;
            current.clear();
            atFieldStart = true;
            i += separator.size();
            continue;
        }
        atFieldStart = false;
        current += c;
        ++i;
    }
    if (inQuotes)
        return false;
    fields << current;
    out = fields;
    return true;
}

// One line is one record. Its quotes are honoured when they balance; a line whose quotes
// do not balance is split at every separator, as a file that never quotes is meant to be
// read, and never reaches into the lines after it.
QStringList splitLine(const QString& line, const QString& separator)
{
    QStringList values;
    if (line.contains(kQuote) && splitQuoted(line, separator, values))
        return values;
    return line.split(separator);
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool needsQuotes(const QString& value, const QString& separator)
{
    return value.contains(separator) || value.contains(kQuote);
}

QString quoted(const QString& value)
{
    QString doubled = value;
    doubled.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + doubled + kQuote;
}

// "Product vMajor.Minor.Revision", always three numbers.
QString softwareText()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << QString::number(i < parts.size() ? parts[i].toInt() : 0);
    return QCoreApplication::applicationName() + QStringLiteral(" v") + numbers.join(QLatin1Char('.'));
}

// The system's general date format: short date and the long time without a zone.
QString generalDateNow()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(now.time(), timeFormat.trimmed());
}

}  // namespace

cCSVFile::cCSVFile() = default;

// Destroying does not close the file in the sense of CloseFile (no result, nothing else
// reset for later use), but what was written is kept, as the user of a file left open
// expects: it is put in place now. A write that failed still leaves the old file.
cCSVFile::~cCSVFile()
{
    if (m_writer && !keepWritten())
        brGeneral::WriteDebugLine(QStringLiteral("CSV file left open could not be written: ") + m_fileName);
}

// Puts what was written in place of the target; false (the temporary file is then
// discarded with the writer) when a write failed or the file cannot be put in place.
bool cCSVFile::keepWritten()
{
    return !m_writeFailed && m_writer->commit();
}

void cCSVFile::reset()
{
    m_reader.reset();
    m_writer.reset();
    m_state = csvClosed;
    m_fileName.clear();
    m_separator = QStringLiteral(",");
    m_software.clear();
    m_version.clear();
    m_date.clear();
    m_fieldList.clear();
    m_fieldNames.clear();
    m_comments.clear();
    m_utf8 = false;
    m_writeFailed = false;
}

int cCSVFile::OpenForWrite(const QString& path, bool overwrite, const QString& version, const QString& separator)
{
    if (path.isEmpty())
        return csvInvalidParameter;
    if (m_state != csvClosed)
        return csvAlreadyOpen;
    // A separator that is empty or holds a quote or a line break could not be read back.
    if (separator.isEmpty() || separator.contains(kQuote) || separator.contains(QLatin1Char('\r'))
        || separator.contains(QLatin1Char('\n')))
        return csvInvalidParameter;

    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (!overwrite) {
            brGeneral::WriteDebugLine(QStringLiteral("CSV file not written, it already exists: ") + path);
            return csvFileExists;
        }
        // The old file is replaced only when the new one is complete; it must be a file
        // in a folder we may change.
        if (info.isDir() || !QFileInfo(info.absolutePath()).isWritable()) {
            brGeneral::WriteDebugLine(QStringLiteral("CSV file cannot be replaced: ") + path);
            return csvCannotDelete;
        }
    }

    auto writer = std::make_unique<QSaveFile>(path);
    if (!writer->open(QIODevice::WriteOnly)) {
        brGeneral::WriteDebugLine(QStringLiteral("CSV file could not be created: ") + path + QStringLiteral(" (")
                                  + writer->errorString() + QLatin1Char(')'));
        return csvOpenFailed;
    }
    if (m_writeUtf8 && writer->write("\xEF\xBB\xBF") != 3) {
        brGeneral::WriteDebugLine(QStringLiteral("CSV file could not be written: ") + path);
        return csvWriteError;
    }
    m_writer = std::move(writer);
    m_fileName = path;
    m_separator = separator;
    m_version = version;
    m_state = csvWriting;
    m_writeFailed = false;
    brGeneral::WriteDebugLine(QStringLiteral("CSV file open for writing: ") + path);
    return csvNoError;
}

int cCSVFile::OpenForRead(const QString& path)
{
    if (m_state != csvClosed)
        return csvAlreadyOpen;
    if (path.isEmpty())
        return csvInvalidParameter;
    const QFileInfo info(path);
    if (!info.exists())
        return csvFileMissing;
    if (info.isDir())
        return csvOpenFailed;

    auto reader = std::make_unique<QFile>(path);
    if (!reader->open(QIODevice::ReadOnly)) {
        brGeneral::WriteDebugLine(QStringLiteral("CSV file could not be opened: ") + path + QStringLiteral(" (")
                                  + reader->errorString() + QLatin1Char(')'));
        return csvOpenFailed;
    }
    m_reader = std::move(reader);
    m_fileName = path;
    m_state = csvReading;

    const QByteArray bom("\xEF\xBB\xBF");
    if (m_reader->peek(3) == bom) {
        m_utf8 = true;
        m_reader->skip(3);
    }

    const int result = readHeader();
    if (result != csvNoError) {
        brGeneral::WriteDebugLine(QStringLiteral("CSV file header could not be read: ") + path);
        reset();
        return result;
    }
    return csvNoError;
}

int cCSVFile::readHeader()
{
    bool haveFieldList = false;
    for (;;) {
        const qint64 position = m_reader->pos();
        QString line;
        const LineStatus status = nextLine(line);
        if (status == LineStatus::End)
            break;
        if (status == LineStatus::Bad)
            return csvReadError;

        if (line.startsWith(QLatin1Char('#'))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            const QString key = colon < 0 ? QString() : line.mid(1, colon - 1).trimmed().toLower();
            const QString rest = colon < 0 ? QString() : line.mid(colon + 1);
            const QString value = rest.trimmed();
            if (key == QLatin1String("software")) {
                m_software = value;
            } else if (key == QLatin1String("version")) {
                m_version = value;
            } else if (key == QLatin1String("date")) {
                m_date = value;
            } else if (key == QLatin1String("separator")) {
                // Trimming would lose a tab separator.
                if (!value.isEmpty())
                    m_separator = value;
                else if (rest.contains(QLatin1Char('\t')))
                    m_separator = QStringLiteral("\t");
            } else if (key == QLatin1String("fields")) {
                m_fieldList = value;
                haveFieldList = true;
            } else {
                m_comments << line.mid(1);
            }
            continue;
        }

        if (haveFieldList)
            m_reader->seek(position);
        else
            m_fieldList = line;
        break;
    }

    m_fieldNames.clear();
    if (m_fieldList.isEmpty())
        return csvNoError;
    QStringList names = splitLine(m_fieldList, m_separator);
    for (QString& name : names) {
        if (name.startsWith(kQuote))
            name.remove(kQuote);
    }
    m_fieldNames = names;
    return csvNoError;
}

// Reads one line: it ends at LF, CR LF or a CR alone, or at the end of the file. The line
// is consumed even when it is refused (control bytes, or longer than any record), so the
// next call goes on after it.
cCSVFile::LineStatus cCSVFile::nextLine(QString& line)
{
    if (!m_reader || m_reader->atEnd())
        return LineStatus::End;
    // Looked at in pieces, small at first as a line is usually short, larger while a long
    // one goes on; a file without line breaks is never read whole.
    constexpr qint64 kFirstPiece = 512;
    constexpr qint64 kLargestPiece = 64 * 1024;
    qint64 pieceSize = kFirstPiece;
    QByteArray bytes;
    bool tooLong = false;
    for (;;) {
        const QByteArray piece = m_reader->peek(pieceSize);
        if (piece.isEmpty()) {
            if (!m_reader->atEnd()) {
                // The file cannot be read on: nothing after this point is read again.
                m_reader->seek(m_reader->size());
                return LineStatus::Bad;
            }
            break;
        }
        pieceSize = qMin(pieceSize * 2, kLargestPiece);
        qsizetype cut = 0;
        while (cut < piece.size() && piece.at(cut) != '\r' && piece.at(cut) != '\n')
            ++cut;
        if (!tooLong && bytes.size() + cut > kMaxRecordBytes)
            tooLong = true;
        if (!tooLong)
            bytes.append(piece.constData(), cut);
        if (cut == piece.size()) {
            m_reader->skip(cut);
            continue;
        }
        qsizetype breakSize = 1;
        if (piece.at(cut) == '\r') {
            // CR LF, split between two pieces or not, is one line break.
            const bool lf = cut + 1 < piece.size() ? piece.at(cut + 1) == '\n'
                                                   : m_reader->peek(cut + 2).endsWith("\r\n");
            if (lf)
                breakSize = 2;
        }
        m_reader->skip(cut + breakSize);
        break;
    }
    if (tooLong)
        return LineStatus::Bad;  // longer than any record we accept
    for (const char c : std::as_const(bytes)) {
        if (isBinaryByte(static_cast<unsigned char>(c)))
            return LineStatus::Bad;
    }
    line = decodeText(bytes, m_utf8);
    return LineStatus::Ok;
}

int cCSVFile::CloseFile()
{
    int result = csvNoError;
    if (m_writer) {
        if (!keepWritten()) {
            brGeneral::WriteDebugLine(QStringLiteral("CSV file could not be written: ") + m_fileName);
            result = csvWriteError;
        }
    }
    reset();
    return result;
}

int cCSVFile::writeLine(const QString& text)
{
    const QByteArray bytes = (m_writeUtf8 ? text.toUtf8() : NearestLetters::encode(text)) + QByteArrayLiteral("\r\n");
    if (m_writer->write(bytes) != bytes.size()) {
        m_writeFailed = true;
        return csvWriteError;
    }
    return csvNoError;
}

QString cCSVFile::joinValues(const QStringList& values) const
{
    QStringList out;
    out.reserve(values.size());
    for (const QString& value : values)
        out << (needsQuotes(value, m_separator) ? quoted(value) : value);
    return out.join(m_separator);
}

int cCSVFile::WriteHeader(const QObject* application)
{
    if (m_state != csvWriting)
        return csvWrongState;
    if (!application || application != QCoreApplication::instance())
        return csvInvalidParameter;
    m_software = softwareText();
    m_date = generalDateNow();
    const QStringList lines{QStringLiteral("#Software: ") + m_software, QStringLiteral("#Version: ") + m_version,
                            QStringLiteral("#Separator: ") + m_separator, QStringLiteral("#Date: ") + m_date};
    for (const QString& line : lines) {
        const int result = writeLine(line);
        if (result != csvNoError)
            return result;
    }
    return csvNoError;
}

int cCSVFile::WriteFields(const QStringList& names)
{
    if (m_state != csvWriting)
        return csvWrongState;
    // The field line is read as one line: no names, or a name with a line break, could
    // not be read back.
    if (names.isEmpty())
        return csvInvalidParameter;
    for (const QString& name : names) {
        if (holdsLineBreak(name))
            return csvInvalidParameter;
    }
    const QString list = joinValues(names);
    const int result = writeLine(QStringLiteral("#Fields: ") + list);
    if (result != csvNoError)
        return result;
    m_fieldList = list;
    m_fieldNames = names;
    return csvNoError;
}

int cCSVFile::WriteComment(const QString& key, const QString& text)
{
    if (m_state != csvWriting)
        return csvWrongState;
    // A key with a colon or a line break would be read back as something else.
    if (key.contains(QLatin1Char(':')) || holdsLineBreak(key))
        return csvInvalidParameter;
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return writeLine(QLatin1Char('#') + key + QStringLiteral(": ") + flat);
}

int cCSVFile::WriteRecord(const QStringList& values)
{
    if (m_state != csvWriting)
        return csvWrongState;
    // A record is one line; a value with a line break in it could not be read back.
    if (values.isEmpty())
        return csvInvalidParameter;
    for (const QString& value : values) {
        if (holdsLineBreak(value))
            return csvInvalidParameter;
    }
    return writeLine(joinValues(values));
}

int cCSVFile::ReadRecord(QStringList& values)
{
    if (m_state != csvReading)
        return csvWrongState;
    QString line;
    const LineStatus status = nextLine(line);
    if (status == LineStatus::End)
        return csvEndOfFile;
    if (status == LineStatus::Bad)
        return csvReadError;  // that line is passed; the next call reads the one after it
    if (line.isEmpty())
        return csvNoError;
    values = splitLine(line, m_separator);
    return csvNoError;
}

QString cCSVFile::ReadRawLine()
{
    if (m_state != csvReading)
        return QString();
    QString line;
    return nextLine(line) == LineStatus::Ok ? line : QString();
}

int cCSVFile::FieldCount() const
{
    return static_cast<int>(m_fieldNames.size());
}

QString cCSVFile::FieldName(int position) const
{
    if (position < 1 || position > m_fieldNames.size())
        return QString();
    return m_fieldNames.at(position - 1);
}

int cCSVFile::FieldIndex(const QString& name) const
{
    if (name.isEmpty())
        return 0;
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i + 1);
    }
    return 0;
}

QString cCSVFile::FieldValue(const QString& name, const QStringList& record) const
{
    const int index = FieldIndex(name);
    if (index < 1 || index > record.size())
        return QString();
    return record.at(index - 1);
}

QString cCSVFile::ResultText(int code) const
{
    switch (code) {
    case csvNoError:
        return QStringLiteral("No Error");
    case csvAlreadyOpen:
        return QStringLiteral("You already have a CSV file open.");
    case csvInvalidParameter:
        return QStringLiteral("Invalid Parameter");
    case csvOpenFailed:
        return QString();
    case csvWrongState:
        switch (m_state) {
        case csvReading:
            return QStringLiteral("You tried to write to file open for reading");
        case csvWriting:
            return QStringLiteral("You tried to read from a file open for writing");
        default:
            return QStringLiteral("There is no file open to read or write from");
        }
    case csvCannotDelete:
        return QStringLiteral("The file you are overwriting could not be deleted.");
    case csvFileExists:
        return QStringLiteral("The file you are opening already exists");
    case csvFileMissing:
        return QStringLiteral("The file does not exist");
    case csvWriteError:
        return QStringLiteral("Error writing data to the file");
    case csvReadError:
        return QStringLiteral("Error reading data from the file");
    default:
        return QStringLiteral("Unknown Error Code");
    }
}
