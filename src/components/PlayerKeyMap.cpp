/*
 * Turns the workstation's player-key setting to and from its stored text and checks it. fromText
 * splits the text into "key=player" entries, turns each key name into a Qt key code through
 * keyFromName, then hands the whole list to problemOf for the rules every map keeps; toText writes
 * the list back through keyName. keyName and keyFromName accept the same keys, so a name that
 * toText writes reads back as the same key. keys() gives the map's own list, or builds the
 * standard one from F1 upward.
 */
#include "components/PlayerKeyMap.h"

#include "components/AudioSettings.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {
// keyName accepts Qt::Key_F1 up to Qt::Key_F1 + 23, so F24 is the last function key a map can
// hold.
constexpr int kLastFunctionKey = 24;
}

// Example: a map with no keys of its own and 3 players gives F1=1, F2=2, F3=3; with 12 players it
// stops at F8=8. With 0 or fewer players the standard list is empty.
QList<PlayerKey> PlayerKeyMap::keys(int players) const
{
    if (m_keys)
        return *m_keys;
    QList<PlayerKey> standard;
    for (int n = 1; n <= std::min(players, StandardKeyCount); ++n)
        standard << PlayerKey{Qt::Key_F1 + n - 1, n};
    return standard;
}

// The standard map has no list, so value_or gives an empty one and the text is empty; an own map
// with no keys also gives empty text.
QString PlayerKeyMap::toText() const
{
    QStringList entries;
    for (const PlayerKey& k : m_keys.value_or(QList<PlayerKey>{}))
        entries << keyName(k.key) + u'=' + QString::number(k.player);
    return entries.join(u' ');
}

std::optional<PlayerKeyMap> PlayerKeyMap::fromText(const QString& text, QString* problem)
{
    QList<PlayerKey> keys;
    // Entries are split on any run of whitespace. An empty text gives no entries, so the result is
    // an own map with no keys, not the standard map.
    for (const QString& entry : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        bool numeric = false;
        // Everything after the first '=' must read as an integer: "F1" and "F1=x" fail here. The
        // player's range is left to problemOf.
        const int player = equals < 0 ? 0 : entry.mid(equals + 1).toInt(&numeric);
        if (equals < 0 || !numeric) {
            if (problem)
                *problem = QStringLiteral("\"") + entry + QStringLiteral("\" is not a key and a player number");
            return std::nullopt;
        }
        // An unknown name such as "F25" or "F01" gives 0 and ends the parse.
        const int key = keyFromName(entry.left(equals));
        if (key == 0) {
            if (problem)
                *problem = QStringLiteral("\"") + entry.left(equals) + QStringLiteral("\" is not a key a player can have");
            return std::nullopt;
        }
        keys << PlayerKey{key, player};
    }
    // problem is always overwritten, with an empty text when the map is good.
    const QString why = problemOf(keys);
    if (problem)
        *problem = why;
    return why.isEmpty() ? std::optional<PlayerKeyMap>(PlayerKeyMap(keys)) : std::nullopt;
}

QString PlayerKeyMap::problemOf(const QList<PlayerKey>& keys)
{
    // Only the first broken rule, in list order, is reported. A repeated key is named at its
    // second entry.
    QSet<int> seen;
    for (const PlayerKey& k : keys) {
        const QString name = keyName(k.key);
        if (name.isEmpty())
            return QStringLiteral("Every player key needs a key: F1 to F24, a letter or a digit");
        if (k.player < 1 || k.player > AudioSettings::MaximumPlayers)
            return QStringLiteral("%1 is given player %2; players are numbered from 1 to %3")
                .arg(name)
                .arg(k.player)
                .arg(AudioSettings::MaximumPlayers);
        if (seen.contains(k.key))
            return name + QStringLiteral(" is given to more than one player");
        seen.insert(k.key);
    }
    return {};
}

QString PlayerKeyMap::keyName(int key)
{
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kLastFunctionKey)
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    // Qt's codes for A to Z and 0 to 9 equal their uppercase ASCII codes, so the code itself is
    // the character.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key));
    return {};
}

int PlayerKeyMap::keyFromName(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    // A single character counts when keyName accepts its code: "p" gives 'P'. "F" alone is taken
    // as the letter key F, not as a function key.
    if (upper.size() == 1 && !keyName(upper.at(0).unicode()).isEmpty())
        return upper.at(0).unicode();
    bool numeric = false;
    // Example: "f12" becomes "F12"; "12" reads as 12, which gives Qt::Key_F1 + 11.
    const int function = upper.startsWith(u'F') ? upper.mid(1).toInt(&numeric) : 0;
    // "F01" and "F+1" are not how keys are named.
    if (!numeric || function < 1 || function > kLastFunctionKey || upper.mid(1) != QString::number(function))
        return 0;
    return Qt::Key_F1 + function - 1;
}
