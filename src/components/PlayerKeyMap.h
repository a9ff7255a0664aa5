#pragma once

#include <QList>
#include <QString>

#include <optional>

// One player key: the key alone plays or stops the player, with Shift it loads the cart
// offered with it into the player.
struct PlayerKey {
    int key = 0;     // a Qt::Key
    int player = 0;  // from 1

    bool operator==(const PlayerKey&) const = default;
};

// Which keys work which cart players, a setting of the workstation. A map without keys of
// its own holds the standard keys: F1 to F8 for players 1 to 8, as far as there are players.
// Keys are function keys F1 to F24, letters and digits, named as they are printed on them.
class PlayerKeyMap {
public:
    static constexpr int StandardKeyCount = 8;

    // The standard keys.
    PlayerKeyMap() = default;
    // Keys of its own (none at all is a map too: no player keys).
    explicit PlayerKeyMap(QList<PlayerKey> keys) : m_keys(std::move(keys)) {}

    bool isStandard() const { return !m_keys.has_value(); }
    // The keys for a run with this many players: its own, or the standard ones.
    QList<PlayerKey> keys(int players) const;

    // The map as stored: "F1=1 F2=2 P=3". The standard map is not stored.
    QString toText() const;
    // The map of a stored text; nothing, with 'problem' saying why, when the text is not
    // one (an unknown key, a player out of range, a key given twice).
    static std::optional<PlayerKeyMap> fromText(const QString& text, QString* problem = nullptr);
    // Why these keys cannot be a map (the same rules); empty when they can.
    static QString problemOf(const QList<PlayerKey>& keys);

    // A key's name ("F1", "P", "7"); empty for a key a map cannot hold.
    static QString keyName(int key);
    // The key of a name, case aside; 0 for none.
    static int keyFromName(const QString& name);

    bool operator==(const PlayerKeyMap&) const = default;

private:
    std::optional<QList<PlayerKey>> m_keys;
};
