#pragma once

#include "components/ReconciliationSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The reconciliation files that the station's advert sales system reads: their names and the
// fixed layout of their lines.
namespace AdvertLog_FN {

// One play as a reconciliation file lists it.
struct ReconciliationLine {
    int day = 0;           // the play's day number: the file it goes in
    QString time;          // "HH:mm:ss"
    int cart = 0;
    QString description;
    double playedSeconds = 0.0;
    QString reference;

    bool operator==(const ReconciliationLine&) const = default;
};

// The field widths, in bytes of the program's code page.
constexpr int TimeWidth = 8;
constexpr int StationCodeWidth = 4;
constexpr int CartWidth = 8;
constexpr int DescriptionWidth = 30;
constexpr int PlayedWidth = 4;

// The file name part of a day's file: prefix + the day in the date format + ".REC".
QString fileName(const ReconciliationSettings& settings, int day);
// The folder, "/" and the file name.
QString filePath(const ReconciliationSettings& settings, int day);
// Why the settings cannot name a day's file (a "/" in the prefix or the formatted date
// would put it in another folder); empty when they can.
QString nameRefusal(const ReconciliationSettings& settings, int day);

// One line with its CR LF: time, station code, cart number and description padded to their
// widths, the played length rounded to whole seconds, then the reference as it is; fields
// joined by "|", in the program's code page (a letter it cannot hold as its nearest letters,
// NearestLetters). Numbers are right-aligned and written whole even when wider than their
// field; a longer text is cut at a character; a "|" or line break in a text is written as a
// space, so no text adds a field.
QByteArray lineBytes(const ReconciliationSettings& settings, const ReconciliationLine& line);

// The lines one after another, as lineBytes writes each.
QByteArray fileBytes(const ReconciliationSettings& settings, const QList<ReconciliationLine>& lines);

}  // namespace AdvertLog_FN
