#include "reports/CopyrightReturn.h"

#include "components/DayNumber.h"
#include "core/NearestLetters.h"
#include "core/ErrorReport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

using namespace CopyrightColumn;

const QString kLineEnd = QStringLiteral("\r\n");
const QString kSeparator = QStringLiteral(",");

// A text for a field that is never quoted: commas and line breaks become spaces.
QString unquotable(const QString& text)
{
    // The alternation tries "\r\n" first, so a CR LF pair becomes one space rather than two; for
    // example, "a,b\r\nc" comes out as "a b c".
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n]"));
    QString clean = text;
    clean.replace(breaks, QStringLiteral(" "));
    clean.replace(u',', u' ');
    return clean;
}

QString playDate(const CopyrightRow& row)
{
    // A collated row has no airDay and gets an empty date field; a play's day is written as
    // two-digit day, two-digit month and four-digit year.
    return row.airDay ? DayNumber::toDate(*row.airDay).toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The usage the UK return gives a play: "S" for a disc, "I" for anything else.
QString ukUsage(const QString& code) { return code == QLatin1String("D") ? QStringLiteral("S") : QStringLiteral("I"); }

// The type the Irish music return gives a play: commercial, disc ("S") or anything else.
QString imroType(const QString& code)
{
    if (code == QLatin1String("C"))
        return QStringLiteral("C");
    return code == QLatin1String("D") ? QStringLiteral("S") : QStringLiteral("I");
}

// The copyright fields every return has, from the music title to the record number.
QStringList rightsFields(const CopyrightRow& row)
{
    // The fifth field is left empty and lines up with the "Arrangers" heading; these seven fields
    // fill the same stretch of all three layouts' headers.
    return {row.cell(MusicTitle), row.cell(Performer), row.cell(Composer), row.cell(Publisher),
            QString(),            row.cell(RecordLabel), row.cell(RecordNumber)};
}

QStringList ukPrsFields(const CopyrightRow& row)
{
    // Five leading fields, seven rights fields and three trailing fields make 15, one per UK
    // heading. The station name and tune code stay empty, the programme name is the fixed word
    // "Programme", and the play's air time stands for the programme start time.
    return QStringList{QString(), playDate(row), QStringLiteral("Programme"), row.cell(AirTime),
                       ukUsage(row.cell(Code))} +
           rightsFields(row) + QStringList{row.cell(PlayedDuration), row.cell(PlayCount), QString()};
}

QStringList imroCommercialFields(const CopyrightRow& row)
{
    // Four fields, seven rights fields and two trailing fields make 13, matching the 13 commercial
    // headings; the full duration comes from the music duration column.
    return QStringList{row.cell(CartNumber), playDate(row), row.cell(AirTime), row.cell(ProductTitle)} +
           rightsFields(row) + QStringList{row.cell(MusicDuration), row.cell(PlayedDuration)};
}

QStringList imroMusicFields(const CopyrightRow& row)
{
    // Three fields, seven rights fields and two trailing fields make 12, matching the 12 music
    // headings.
    return QStringList{playDate(row), row.cell(AirTime), imroType(row.cell(Code))} + rightsFields(row) +
           QStringList{row.cell(MusicDuration), row.cell(PlayedDuration)};
}

// Pairs a society's header names with the function that produces one row's fields; the two must
// keep the same length and order.
struct ReturnLayout {
    QStringList header;
    QStringList (*fields)(const CopyrightRow&);
};

// The layouts are built once, on the first call. Any layout other than the two Irish ones gets the
// UK layout; fileBytes never passes GridCopy here.
const ReturnLayout& returnLayout(CopyrightReturn::Layout layout)
{
    static const ReturnLayout ukPrs{
        {"StationName", "AirDate", "ProgrammeName", "ProgrammeStartTime", "UsageIndicator", "MusicTitle", "Artist",
         "Composers", "Publishers", "Arrangers", "RecordLabel", "RecordNumber", "Duration", "NumberOfPlays",
         "TuneCode"},
        ukPrsFields};
    static const ReturnLayout imroCommercials{
        {"CartNumber", "PlayedDate", "PlayedTime", "ProductTitle", "Title", "Artist", "Composers", "Publishers",
         "Arrangers", "RecordLabel", "RecordNumber", "FullDuration", "PlayedDuration"},
        imroCommercialFields};
    static const ReturnLayout imroMusic{
        {"PlayedDate", "PlayedTime", "Type", "Title", "Artist", "Composers", "Publishers", "Arrangers", "RecordLabel",
         "RecordNumber", "FullDuration", "PlayedDuration"},
        imroMusicFields};
    switch (layout) {
    case CopyrightReturn::Layout::ImroCommercials:
        return imroCommercials;
    case CopyrightReturn::Layout::ImroMusic:
        return imroMusic;
    default:
        return ukPrs;
    }
}

QString returnText(CopyrightReturn::Layout layout, const QList<CopyrightRow>& rows)
{
    const ReturnLayout& shape = returnLayout(layout);
    // The header names are joined as they stand, without going through unquotable.
    QString text = shape.header.join(kSeparator) + kLineEnd;
    for (const CopyrightRow& row : rows) {
        QStringList fields = shape.fields(row);
        // Each field loses its commas and line breaks after the layout has picked it, so derived
        // texts such as the date and the usage letter are treated the same way.
        for (QString& field : fields)
            field = unquotable(field);
        text += fields.join(kSeparator) + kLineEnd;
    }
    return text;
}

// A cell of the plain copy, quoted when it holds what would split it.
QString quotedCell(const QString& cell)
{
    // Only a comma, a double quote, CR or LF forces quoting; a cell without any of them is written
    // exactly as it is.
    static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
    if (!cell.contains(special))
        return cell;
    QString doubled = cell;
    // Each quote is doubled first and the outer quotes are added afterwards: say "hi" becomes "say
    // ""hi""".
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString gridLine(const QStringList& cells)
{
    QStringList quoted;
    // Every line has exactly Count cells, because value() returns an empty string for a column the
    // row lacks; a short row still fills every field.
    for (int column = 0; column < Count; ++column)
        quoted << quotedCell(cells.value(column));
    return quoted.join(kSeparator) + kLineEnd;
}

QString gridText(const QList<CopyrightRow>& rows)
{
    // The headings go through the same quoting as the cells.
    QString text = gridLine(CopyrightReturn::columnHeadings());
    for (const CopyrightRow& row : rows)
        text += gridLine(row.cells);
    return text;
}

}  // namespace

const QStringList& CopyrightReturn::columnHeadings()
{
    static const QStringList headings{"Cart Number",       "Air Date",   "Air Time",      "Air Location",
                                      "Product Title",     "Play Count", "Music Title",   "Code",
                                      "Performer",         "Composer / Arranger",         "Publisher",
                                      "Record Label",      "Record(ing) Number",          "Music Dur",
                                      "Played Duration"};
    return headings;
}

QByteArray CopyrightReturn::fileBytes(Layout layout, const QList<CopyrightRow>& rows)
{
    return NearestLetters::encode(layout == Layout::GridCopy ? gridText(rows) : returnText(layout, rows));
}

bool CopyrightReturn::save(Layout layout, const QList<CopyrightRow>& rows, const QString& path)
{
    m_lastError.clear();
    // Every failure path runs through this lambda. It builds the message from Qt's error text and
    // the path in native separators, hands that message and the error number to brGeneral, and
    // makes save return false.
    const auto fail = [this, &path](const QString& where, int number, const QString& description) {
        m_lastError = description + QStringLiteral(": ") + QDir::toNativeSeparators(path);
        brGeneral::setCurrentError(number, m_lastError);
        brGeneral::ErrorTextFromErr(where, number);
        return false;
    };
    // QSaveFile writes to a temporary file and replaces 'path' only on commit, so an abandoned
    // write leaves any earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // A directory that exists points to an access problem; a missing directory means the path
        // is not found.
        const int number = QFileInfo(path).absoluteDir().exists() ? ErrorNumber::PathFileAccessError
                                                                   : ErrorNumber::PathNotFound;
        return fail(QStringLiteral("opening the file to export to"), number, file.errorString());
    }
    const QByteArray bytes = fileBytes(layout, rows);
    // A short write and a failed commit are treated as one failure. A resource error maps to
    // DiskFull, and anything else maps to DeviceIOError.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const int number =
            file.error() == QFileDevice::ResourceError ? ErrorNumber::DiskFull : ErrorNumber::DeviceIOError;
        return fail(QStringLiteral("writing the file to export to"), number, file.errorString());
    }
    return true;
}
