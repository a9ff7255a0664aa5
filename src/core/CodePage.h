#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The program's text code page: the single-byte (or, in East Asian systems, double-byte)
// character set that files shared with the rest of the suite use for their texts. Start-up's
// localisation sets it from the system's default code page; until then, and whenever the code
// page given is unknown, it is windows-1252.
namespace CodePage {

constexpr int kDefaultCodePage = 1252;

// The code page in use, as its number ("1252").
QString current();

// Uses the code page with this number ("1252", "1251", "932"). False, and the code page in
// use unchanged, when the text is not a code page this program can convert.
bool setCurrent(const QString& codePage);

// The encoding name the text converters know for a code page number; empty when unknown.
QString encodingName(const QString& codePage);

// Text stored in the code page in use to characters. Every byte of a single-byte code page
// becomes exactly one character, NUL bytes and the bytes the code page leaves undefined
// included, so a fixed-width field keeps its width.
QString decode(QByteArrayView bytes);

// Characters to the code page in use; a character it cannot hold becomes the code page's
// substitute byte.
QByteArray encode(QStringView text);

}  // namespace CodePage
