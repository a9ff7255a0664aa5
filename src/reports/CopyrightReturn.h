#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The columns of the copyright report's list, in their order there.
namespace CopyrightColumn {
enum : int {
    CartNumber,
    AirDate,
    AirTime,
    AirLocation,
    ProductTitle,
    PlayCount,
    MusicTitle,
    Code,
    Performer,
    Composer,
    Publisher,
    RecordLabel,
    RecordNumber,
    MusicDuration,
    PlayedDuration,
    Count
};
}  // namespace CopyrightColumn

// One row of the copyright report as the user sees it: the texts of its cells, and the day
// of the play it shows (none for a row that collates a cart's plays).
struct CopyrightRow {
    QStringList cells;  // CopyrightColumn::Count texts
    std::optional<int> airDay;

    QString cell(int column) const { return cells.value(column); }
};

// The returns made from the copyright report's rows for the collecting societies, and a
// plain copy of the list.
//
// Layouts 1 to 3 are the societies' files: a header line of field names, then one line per
// row in the list's order, fields joined by "," and never quoted, lines ending CR LF, the
// text in the program's code page, a letter it cannot hold written as its nearest letters
// (NearestLetters). As no field is quoted, every comma and line break in a
// text becomes a space, so no text can shift the fields after it. The date of a play is
// written "dd/mm/yyyy" from its day; a collated row has none and leaves the field empty.
//
// Layout 4 is every cell of the list, the headings first, in the program's code page (the same
// way) with
// CR LF: a cell holding a comma, a double quote or a line break is written between double
// quotes, a quote inside doubled.
//
// A file is written beside its place and renamed into it, so a failed write leaves no half
// file and an earlier file of that name as it was.
class CopyrightReturn {
public:
    enum class Layout { UkPrs = 1, ImroCommercials = 2, ImroMusic = 3, GridCopy = 4 };

    // The headings of the list's columns, in CopyrightColumn's order.
    static const QStringList& columnHeadings();

    // The whole file of a layout.
    static QByteArray fileBytes(Layout layout, const QList<CopyrightRow>& rows);

    // Writes the file of a layout to 'path', replacing one that is there. False when it
    // could not be written: the fault was reported through ErrorTextFromErr, and
    // lastError() says what it was.
    bool save(Layout layout, const QList<CopyrightRow>& rows, const QString& path);
    QString lastError() const { return m_lastError; }

private:
    QString m_lastError;
};
