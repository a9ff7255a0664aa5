#pragma once

#include "components/PlayerKeyMap.h"

#include <QGroupBox>

#include <optional>

class QPushButton;
class QSpinBox;
class QTableWidget;

// The Audio Settings' table of player keys: each row a key, the player it works and what it
// does. Until a row is changed the table shows the standard keys, following the number of
// players as it is changed; "Standard Keys" goes back to them.
class PlayerKeyFields : public QGroupBox {
    Q_OBJECT
public:
    // 'players' is the dialog's number of players, which the standard keys follow.
    PlayerKeyFields(const PlayerKeyMap& keys, QSpinBox* players, QWidget* parent = nullptr);

    // The keys as entered; nothing, with 'problem' saying why, when they cannot be used.
    std::optional<PlayerKeyMap> value(QString& problem) const;

    QTableWidget* tblPlayerKeys = nullptr;
    QPushButton* cmdAddPlayerKey = nullptr;
    QPushButton* cmdRemovePlayerKey = nullptr;
    QPushButton* cmdStandardPlayerKeys = nullptr;

private:
    void fill(const QList<PlayerKey>& keys);
    void addRow(const QString& key, const QString& player);
    // The row's last column says what its key does.
    void describe(int row);
    void showStandard();
    void changedByUser();

    QSpinBox* m_players;
    bool m_standard;
    bool m_filling = false;
};
