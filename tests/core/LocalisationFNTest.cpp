/*
 * Tests the locale helpers in LocalisationFN. The tests cover the mapping from a code page string
 * to a font character set, and the country and code page read from a POSIX-style locale name. They
 * also cover cutting locale text to what a fixed buffer holds, and which keys a station name
 * accepts at a given character set. Finally they check that Start reads the system locale once and
 * sets the current text code page.
 */
#include "core/LocalisationFN.h"

#include "core/CodePage.h"

#include <gtest/gtest.h>

namespace {

using namespace LocalisationFN;

TEST(LocalisationFN, CodePageToCharacterSet)
{
    // Only an exact code page string matches. A leading zero or a trailing space gives 0, as do
    // the empty string and code pages without an entry.
    const struct {
        const char* codePage;
        quint16 charSet;
    } cases[] = {
        {"932", 128},  {"936", 134},  {"949", 129},  {"950", 136},  {"1250", 238}, {"1251", 204},
        {"1252", 0},   {"1253", 161}, {"1254", 162}, {"1255", 177}, {"1256", 178}, {"1257", 186},
        {"1258", 0},   {"874", 0},    {"437", 0},    {"", 0},       {"01251", 0},  {"1251 ", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharSetFromCodePage(QString::fromLatin1(c.codePage)), c.charSet) << c.codePage;
}

TEST(LocalisationFN, LocaleToCountryAndCodePage)
{
    const struct {
        const char* locale;
        int countryCode;
        const char* countryName;
        const char* codePage;
        quint16 charSet;
    } cases[] = {
        {"en_US.UTF-8", 1, "United States", "1252", 0},
        {"en_GB", 44, "United Kingdom", "1252", 0},
        {"de_DE.UTF-8", 49, "Germany", "1252", 0},
        {"ru_RU.UTF-8", 7, "Russia", "1251", 204},
        {"uk_UA", 380, "Ukraine", "1251", 204},
        {"pl_PL.ISO-8859-2", 48, "Poland", "1250", 238},
        {"cs_CZ", 420, "Czechia", "1250", 238},
        {"el_GR", 30, "Greece", "1253", 161},
        {"tr_TR", 90, "Turkey", "1254", 162},
        {"he_IL", 972, "Israel", "1255", 177},
        {"ar_SA", 966, "Saudi Arabia", "1256", 178},
        {"lt_LT", 370, "Lithuania", "1257", 186},
        {"ja_JP.UTF-8", 81, "Japan", "932", 128},
        {"zh_CN", 86, "China", "936", 134},
        {"zh_TW", 886, "Taiwan", "950", 136},
        {"ko_KR", 82, "South Korea", "949", 129},
        {"sr_RS@latin", 381, "Serbia", "1250", 238},
        {"vi_VN", 84, "Vietnam", "1258", 0},
        {"C", 0, "", "1252", 0},
        {"C.UTF-8", 0, "", "1252", 0},
    };
    for (const auto& c : cases) {
        const LocaleInfo info = InfoForLocaleName(QString::fromLatin1(c.locale));
        EXPECT_EQ(info.countryCode, c.countryCode) << c.locale;
        EXPECT_EQ(info.countryName, QString::fromLatin1(c.countryName)) << c.locale;
        EXPECT_EQ(info.codePage, QString::fromLatin1(c.codePage)) << c.locale;
        EXPECT_EQ(info.charSet, c.charSet) << c.locale;
    }
    // nativeCountryName is the country's name in the locale's own language.
    EXPECT_EQ(InfoForLocaleName(QStringLiteral("ru_RU")).nativeCountryName, QString::fromUtf8("Россия"));
    EXPECT_EQ(InfoForLocaleName(QStringLiteral("de_DE")).nativeCountryName, QStringLiteral("Deutschland"));
}

TEST(LocalisationFN, LocaleTextIsCutAtNulAndAtTheBufferLength)
{
    // Text is kept up to 256 characters and ends at the first NUL. A null string stays null.
    EXPECT_EQ(HeldLocaleText(QString(300, u'x')), QString(256, u'x'));
    EXPECT_EQ(HeldLocaleText(QString(256, u'x')), QString(256, u'x'));
    EXPECT_EQ(HeldLocaleText(QStringLiteral("1251") + QChar(u'\0') + QStringLiteral("junk")), QStringLiteral("1251"));
    EXPECT_EQ(HeldLocaleText(QString()), QString());
}

TEST(LocalisationFN, StationNameKeys)
{
    // With character set 0, only letters, digits, space, -, _, @, backspace and return are
    // accepted. Path and quoting punctuation, non-ASCII letters and NUL are refused. Character
    // sets 204 and 128 accept every key in this table.
    const struct {
        char16_t key;
        bool acceptedWithCharSet0;
    } cases[] = {
        {u'A', true},  {u'z', true},  {u'7', true},   {u' ', true},  {u'-', true},  {u'_', true},
        {u'@', true},  {u'\b', true}, {u'\r', true},  {u'.', false}, {u'/', false}, {u'\\', false},
        {u'\'', false}, {u'"', false}, {u'*', false}, {u':', false}, {u';', false}, {u'é', false},
        {u'Ж', false}, {u'\0', false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StationNameKeyAccepted(QChar(c.key), 0), c.acceptedWithCharSet0) << int(c.key);
        EXPECT_TRUE(StationNameKeyAccepted(QChar(c.key), 204)) << int(c.key);
        EXPECT_TRUE(StationNameKeyAccepted(QChar(c.key), 128)) << int(c.key);
    }
}

TEST(LocalisationFN, StartHoldsTheSystemLocaleOnceAndSetsTheTextCodePage)
{
    // The state is reset so that Start actually reads the locale. Before Start, Current falls back
    // to code page 1252 and the font character set is 0.
    resetLocalisationState();
    EXPECT_FALSE(Started());
    EXPECT_EQ(Current().codePage, QStringLiteral("1252"));
    EXPECT_EQ(FontCharSet(), 0);
    const QString before = CodePage::current();
    Start();
    EXPECT_TRUE(Started());
    const LocaleInfo& held = Current();
    EXPECT_EQ(held.charSet, CharSetFromCodePage(held.codePage));
    // A code page becomes current only if CodePage knows an encoding for it, so the check is
    // skipped otherwise.
    if (!CodePage::encodingName(held.codePage).isEmpty())
        EXPECT_EQ(CodePage::current(), held.codePage);
    // Filled once: a second start reads nothing again.
    const LocaleInfo first = held;
    Start();
    EXPECT_EQ(Current().codePage, first.codePage);
    EXPECT_EQ(Current().countryName, first.countryName);
    // Puts the earlier code page and the reset state back so later tests start from the defaults.
    CodePage::setCurrent(before);
    resetLocalisationState();
}

}  // namespace
