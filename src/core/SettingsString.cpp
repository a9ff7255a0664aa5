/*
 * Splits a settings string into key/value pairs that remember where each pair sits. Reads look a
 * key up among them, and writes splice a new quoted pair over the old pair's exact span. Keys
 * match without regard to case, and only the first pair with a given key is ever read or
 * rewritten.
 */
#include "core/SettingsString.h"

#include <QList>

namespace SettingsString {

namespace {

// One key=value pair of a settings string, as positions into it.
struct Pair {
    qsizetype start = 0;  // first character of the key
    qsizetype end = 0;    // one past the pair (past the closing quote)
    QString key;
    QString value;
};

// Scans left to right: skips spaces, reads a key up to "=" or a space, then reads a quoted value
// up to the next quote or an unquoted one up to the next space. Example: `a=1 b="x y"` gives a→1
// (start 0, end 3) and b→x y (start 4, end 11).
QList<Pair> parsePairs(const QString& settings)
{
    QList<Pair> pairs;
    const qsizetype n = settings.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && settings[i] == u' ')
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && settings[i] != u'=' && settings[i] != u' ')
            ++i;
        // A bare word leaves i on the space that stopped it, or at the end, so the next round
        // skips that space and starts a new word.
        if (i >= n || settings[i] != u'=')
            continue;  // a word without "=": not a pair
        Pair p;
        p.start = start;
        p.key = settings.mid(start, i - start);
        ++i;  // past "="
        if (i < n && settings[i] == u'"') {
            const qsizetype close = settings.indexOf(u'"', i + 1);
            const qsizetype valueEnd = close < 0 ? n : close;
            p.value = settings.mid(i + 1, valueEnd - i - 1);
            // An unclosed quote takes the rest of the string as the value.
            i = close < 0 ? n : close + 1;
        } else {
            qsizetype space = settings.indexOf(u' ', i);
            if (space < 0)
                space = n;
            p.value = settings.mid(i, space - i);
            i = space;
        }
        p.end = i;
        pairs << p;
    }
    return pairs;
}

const Pair* findPair(const QList<Pair>& pairs, const QString& key)
{
    for (const Pair& p : pairs)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

}  // namespace

QString ReadSettingValue(const QString& settings, const QString& key)
{
    const QList<Pair> pairs = parsePairs(settings);
    const Pair* p = findPair(pairs, key);
    return p ? p->value : QString();
}

double ReadSettingNumber(const QString& settings, const QString& key)
{
    bool ok = false;
    const double value = ReadSettingValue(settings, key).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

int ReadSettingInt(const QString& settings, const QString& key)
{
    const double value = ReadSettingNumber(settings, key);
    // Values out of int range, including exactly 2147483647, read as 0. Others are truncated
    // toward zero, so 3.9 gives 3 and -2.5 gives -2.
    if (value >= 2147483647.0 || value <= -2147483648.0)
        return 0;
    return int(value);
}

QString WriteSettingValue(const QString& settings, const QString& key, const QString& value)
{
    QString clean = value;
    clean.remove(u'"');
    const QList<Pair> pairs = parsePairs(settings);
    if (const Pair* p = findPair(pairs, key)) {
        QString result = settings;
        // Keeps the key's spelling from the string and rewrites an unquoted old value in quotes:
        // `Size=10` set to 12 becomes `Size="12"`.
        result.replace(p->start, p->end - p->start, p->key + QStringLiteral("=\"") + clean + u'"');
        return result;
    }
    const QString pair = key + QStringLiteral("=\"") + clean + u'"';
    return settings.isEmpty() ? pair : settings + u' ' + pair;
}

}  // namespace SettingsString
