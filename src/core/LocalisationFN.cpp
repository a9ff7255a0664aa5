/*
 * Works out the locale facts the program holds: Start reads the C library's LC_CTYPE locale name
 * once and InfoForLocaleName and InfoForLocale turn it into a dialling code, country names, a code
 * page number and a font character set. The lookups chain: the language picks the code page, the
 * code page picks the character set, the territory picks the dialling code. The result sits in one
 * function-local State that Current and FontCharSet read, and Start hands the code page to
 * CodePage. The station name key filter uses the held character set; resetLocalisationState
 * returns State to its defaults so that Start can run again.
 */
#include "core/LocalisationFN.h"

#include "core/CodePage.h"
#include "core/DiagnosticLog.h"

#include <QHash>

#include <clocale>

namespace LocalisationFN {

namespace {

// started keeps a second Start from doing anything; info keeps LocaleInfo's defaults ("1252",
// character set 0) until Start fills it.
struct State {
    bool started = false;
    LocaleInfo info;
};

State& state()
{
    // Function-local static built on first use, so callers before Start see the defaults.
    static State s;
    return s;
}

}  // namespace

quint16 CharSetFromCodePage(const QString& codePage)
{
    static const QHash<QString, quint16> table = {
        {QStringLiteral("932"), 128},  {QStringLiteral("936"), 134},  {QStringLiteral("949"), 129},
        {QStringLiteral("950"), 136},  {QStringLiteral("1250"), 238}, {QStringLiteral("1251"), 204},
        {QStringLiteral("1252"), 0},   {QStringLiteral("1253"), 161}, {QStringLiteral("1254"), 162},
        {QStringLiteral("1255"), 177}, {QStringLiteral("1256"), 178}, {QStringLiteral("1257"), 186},
    };
    // Code pages not in the table fall back to 0, the same value "1252" has; "874" and "1258",
    // which CodePageForLocale can return, are not listed and so give 0.
    return table.value(codePage, 0);
}

QString CodePageForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Japanese:
        return QStringLiteral("932");
    case QLocale::Chinese: {
        const QLocale::Territory t = locale.territory();
        // The script decides first, and only when no Han script is named does the territory
        // choose: Chinese for Taiwan with no script gives "950", while a simplified script for
        // Hong Kong gives "936".
        const bool traditional = locale.script() == QLocale::TraditionalHanScript ||
                                 (locale.script() != QLocale::SimplifiedHanScript &&
                                  (t == QLocale::Taiwan || t == QLocale::HongKong || t == QLocale::Macao));
        return traditional ? QStringLiteral("950") : QStringLiteral("936");
    }
    case QLocale::Korean:
        return QStringLiteral("949");
    case QLocale::Czech:
    case QLocale::Polish:
    case QLocale::Hungarian:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
        return QStringLiteral("1250");
    case QLocale::Serbian:
        // Serbian counts as Cyrillic unless the locale names the Latin script.
        return locale.script() == QLocale::LatinScript ? QStringLiteral("1250") : QStringLiteral("1251");
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return QStringLiteral("1251");
    case QLocale::Greek:
        return QStringLiteral("1253");
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return QStringLiteral("1254");
    case QLocale::Hebrew:
        return QStringLiteral("1255");
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return QStringLiteral("1256");
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return QStringLiteral("1257");
    case QLocale::Vietnamese:
        return QStringLiteral("1258");
    case QLocale::Thai:
        return QStringLiteral("874");
    default:
        return QStringLiteral("1252");
    }
}

int CountryCodeForTerritory(QLocale::Territory territory)
{
    // Keyed by the territory's int value; territories may share a code, as Russia and Kazakhstan
    // both give 7.
    static const QHash<int, int> table = {
        {QLocale::UnitedStates, 1},     {QLocale::Canada, 2},         {QLocale::Russia, 7},
        {QLocale::Kazakhstan, 7},       {QLocale::Egypt, 20},         {QLocale::SouthAfrica, 27},
        {QLocale::Greece, 30},          {QLocale::Netherlands, 31},   {QLocale::Belgium, 32},
        {QLocale::France, 33},          {QLocale::Spain, 34},         {QLocale::Hungary, 36},
        {QLocale::Italy, 39},           {QLocale::Romania, 40},       {QLocale::Switzerland, 41},
        {QLocale::Austria, 43},         {QLocale::UnitedKingdom, 44}, {QLocale::Denmark, 45},
        {QLocale::Sweden, 46},          {QLocale::Norway, 47},        {QLocale::Poland, 48},
        {QLocale::Germany, 49},         {QLocale::Mexico, 52},        {QLocale::Argentina, 54},
        {QLocale::Brazil, 55},          {QLocale::Chile, 56},         {QLocale::Colombia, 57},
        {QLocale::Malaysia, 60},        {QLocale::Australia, 61},     {QLocale::Indonesia, 62},
        {QLocale::Philippines, 63},     {QLocale::NewZealand, 64},    {QLocale::Singapore, 65},
        {QLocale::Thailand, 66},        {QLocale::Japan, 81},         {QLocale::SouthKorea, 82},
        {QLocale::Vietnam, 84},         {QLocale::China, 86},         {QLocale::Turkey, 90},
        {QLocale::India, 91},           {QLocale::Pakistan, 92},      {QLocale::Iran, 98},
        {QLocale::Portugal, 351},       {QLocale::Ireland, 353},      {QLocale::Iceland, 354},
        {QLocale::Finland, 358},        {QLocale::Bulgaria, 359},     {QLocale::Lithuania, 370},
        {QLocale::Latvia, 371},         {QLocale::Estonia, 372},      {QLocale::Ukraine, 380},
        {QLocale::Serbia, 381},         {QLocale::Croatia, 385},      {QLocale::Slovenia, 386},
        {QLocale::CzechRepublic, 420},  {QLocale::Slovakia, 421},     {QLocale::HongKong, 852},
        {QLocale::Taiwan, 886},         {QLocale::Israel, 972},       {QLocale::SaudiArabia, 966},
        {QLocale::UnitedArabEmirates, 971},
    };
    // AnyTerritory and every territory not listed give 0.
    return table.value(int(territory), 0);
}

QString HeldLocaleText(const QString& text)
{
    // Cut at the first NUL, then at kLocaleTextLength: a 300-character text with no NUL keeps 256
    // characters, and "ab", NUL, "cd" keeps "ab".
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return text.left(nul < 0 ? kLocaleTextLength : qMin<qsizetype>(nul, kLocaleTextLength));
}

LocaleInfo InfoForLocale(const QLocale& locale)
{
    LocaleInfo info;
    const QLocale::Territory territory = locale.territory();
    info.countryCode = CountryCodeForTerritory(territory);
    // With no territory both names stay empty; countryCode is still looked up and gives 0.
    if (territory != QLocale::AnyTerritory) {
        info.countryName = HeldLocaleText(QLocale::territoryToString(territory));
        info.nativeCountryName = HeldLocaleText(locale.nativeTerritoryName());
    }
    // The character set is derived from the code page text as held, so the two always agree.
    info.codePage = HeldLocaleText(CodePageForLocale(locale));
    info.charSet = CharSetFromCodePage(info.codePage);
    return info;
}

LocaleInfo InfoForLocaleName(const QString& name)
{
    // The C library names a script with a modifier ("sr_RS@latin"), which Qt's parser skips.
    const QLocale base(name);
    // section(u'@', 1) is the text after the first '@' ("latin" for "sr_RS@latin", empty with no
    // '@'); only "latin", in any case, forces the Latin script, and language and territory are
    // kept.
    if (name.section(u'@', 1).compare(QLatin1String("latin"), Qt::CaseInsensitive) == 0)
        return InfoForLocale(QLocale(base.language(), QLocale::LatinScript, base.territory()));
    return InfoForLocale(base);
}

void Start()
{
    State& s = state();
    // Later calls stop here, so the values and the code page set by the first call stay until
    // resetLocalisationState.
    if (s.started)
        return;
    s.started = true;
    // The C library's view of the user's locale (LC_ALL, LC_CTYPE, LANG) decides, as it does
    // for every other program on the system; Qt's locale data names its country and language.
    const char* cName = std::setlocale(LC_CTYPE, nullptr);
    const QString name = QString::fromLocal8Bit(cName ? cName : "C");
    s.info = (name == QLatin1String("C") || name.isEmpty()) ? InfoForLocale(QLocale::system()) : InfoForLocaleName(name);
    // When CodePage refuses the number the program goes on and logs which code page text files
    // stay in; LocaleInfo still holds the refused number and its character set.
    if (!CodePage::setCurrent(s.info.codePage))
        brGeneral::WriteDebugLine(QStringLiteral("Code page ") + s.info.codePage +
                                  QStringLiteral(" not available; text files stay in ") + CodePage::current());
}

bool Started() { return state().started; }

const LocaleInfo& Current() { return state().info; }

quint16 FontCharSet() { return state().info.charSet; }

bool KeyFilterKind4(QChar key)
{
    const char16_t c = key.unicode();
    // The editing keys pass before the alphanumeric test; 27 is Escape.
    if (c == u'\b' || c == u'\t' || c == u'\r' || c == u'\n' || c == 27)
        return true;
    // Only basic Latin letters and digits pass, so "é" or a Cyrillic letter is refused.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' ';
}

bool StationNameKeyAccepted(QChar key, quint16 charSet)
{
    // With a Russian locale, for example, the code page is "1251", the character set 204, and
    // every key passes here.
    if (charSet != 0)
        return true;
    if (key == u'-' || key == u'_' || key == u'@')
        return true;
    return KeyFilterKind4(key);
}

// Reads the held value, so before Start it filters as for character set 0.
bool StationNameKeyAccepted(QChar key) { return StationNameKeyAccepted(key, FontCharSet()); }

// Replaces the whole state, so the next Start reads the locale again; it makes no call to
// CodePage, so the code page already set stays.
void resetLocalisationState() { state() = State{}; }

}  // namespace LocalisationFN
