#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QtGlobal>

// The system's locale as the rest of the suite sees it: the country and the default
// single-byte (ANSI) code page the suite's text files are written in, and the font
// character set that windows showing cart text need so titles in other scripts display.
// Read once at start-up.
namespace LocalisationFN {

// The longest locale text held; anything beyond is cut.
constexpr int kLocaleTextLength = 256;

struct LocaleInfo {
    int countryCode = 0;          // international dialling code ("country" of the suite's locale data)
    QString countryName;          // in English
    QString nativeCountryName;    // in the country's own language
    QString codePage = QStringLiteral("1252");  // default ANSI code page, as its number
    quint16 charSet = 0;          // font character set derived from codePage
};

// The font character set for a code page number; 0 for "1252" and any code page not known.
quint16 CharSetFromCodePage(const QString& codePage);

// The default ANSI code page of a locale's language ("1251" for Russian, "932" for Japanese);
// "1252" for the C locale and every language without its own.
QString CodePageForLocale(const QLocale& locale);

// The international dialling code of a territory; 0 when not known.
int CountryCodeForTerritory(QLocale::Territory territory);

// A locale text as held: up to its first NUL and at most kLocaleTextLength characters.
QString HeldLocaleText(const QString& text);

// Everything held for a locale (a name such as "ru_RU.UTF-8", "ja_JP", "C").
LocaleInfo InfoForLocale(const QLocale& locale);
LocaleInfo InfoForLocaleName(const QString& name);

// Start-up: reads the system's locale once (later calls change nothing), holds it and makes
// its code page the one the program's text files use. A code page the text converters do not
// know leaves them at windows-1252.
void Start();
bool Started();
// The values held (the defaults before Start).
const LocaleInfo& Current();
quint16 FontCharSet();

// The general library's key filter of kind 4, for names that travel between systems:
// letters and digits of the basic Latin alphabet, space, and the editing keys (backspace,
// tab, Enter, Escape). True when the key passes.
bool KeyFilterKind4(QChar key);

// The setup wizard's station name box: with character set 0 "-", "_" and "@" pass and every
// other key goes through KeyFilterKind4; with any other character set every key passes.
bool StationNameKeyAccepted(QChar key, quint16 charSet);
bool StationNameKeyAccepted(QChar key);  // with the held character set

// Back to the state of a fresh process (tests).
void resetLocalisationState();

}  // namespace LocalisationFN
