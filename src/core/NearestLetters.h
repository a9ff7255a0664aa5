#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text for the files other systems read in the program's code page (the copyright returns,
// the play logs CSV, the reconciliation files). A character the code page cannot hold is
// written as the letter nearest to it, never as the code page's substitute byte (0x1A), which
// such readers take for the end of the file or a control character: "Zoë Łukasz" in a code page
// without "ë" or "Ł" is "Zoe Lukasz".
namespace NearestLetters {

// The text in the code page in use (CodePage): each character it cannot hold becomes its
// nearest letters (of() below) when the code page holds those, else "?".
QByteArray encode(QStringView text);

// The Latin letters nearest to a character: its base letter by Unicode decomposition ("é" is
// "e", "ﬁ" is "fi"), and for the letters that have none (the stroke letters and ligatures:
// "Ł" is "L", "ø" is "o", "ß" is "ss", "Æ" is "AE", "þ" is "th") the letters they are written
// with. Empty when there are none.
QString of(char32_t character);

}  // namespace NearestLetters
