#pragma once

#include <QString>
#include <QStringList>

// The copyright code of a cart (one character) and the list it is chosen from, and the
// copy buttons that fill copyright details from the description lines and the audio length.
namespace CopyrightCodes {

// "<Not Specified>", "C - Commercial", "D - Disc", "L - Live/Local", "P - Promo",
// "S - Station Ident", in this order.
QStringList entries();

// The entry to show for a stored code: the first entry after "<Not Specified>" whose first
// character is the code, without regard to case; 0 ("<Not Specified>") when none is.
int indexOfCode(const QString& storedCode);

// The code stored when an entry is chosen: its first character ("<" for "<Not Specified>").
QString codeOfEntry(const QString& entryText);
// The same by position in the list; empty for a position outside it.
QString codeOfIndex(int index);

// Music Title and Product Title: description line 1, trimmed.
QString copyMusicTitle(const QString& line1);
QString copyProductTitle(const QString& line1);

// Performer from description lines 2 and 3: "line 2 / line 3", or whichever of them is
// filled; 'current' unchanged when both are blank.
QString copyPerformer(const QString& line2, const QString& line3, const QString& current);

// Total Duration: the audio length cut to whole seconds, as a plain number (183.7 gives
// "183"). A negative or unmeasured length gives "0".
QString copyTotalDuration(double lengthSeconds);

}  // namespace CopyrightCodes
