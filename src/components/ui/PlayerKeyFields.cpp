/*
 * Edits a table of player keys, one row per key, each with its player and a read-only description.
 * It also tracks whether the shown keys are the standard ones. m_standard starts from the given
 * map and is cleared by any edit, addition or removal. While it is set, a change in the number of
 * players refills the standard keys, and value() answers a default map. m_filling is set while the
 * code writes cells itself, so itemChanged does not count those writes as edits.
 */
#include "components/ui/PlayerKeyFields.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

enum Column { KeyColumn, PlayerColumn, DoesColumn };

QString cellText(const QTableWidget& table, int row, int column)
{
    // A cell without an item reads as an empty string.
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

PlayerKeyFields::PlayerKeyFields(const PlayerKeyMap& keys, QSpinBox* players, QWidget* parent)
    : QGroupBox(QStringLiteral("Player keys (in every window; in text boxes only function keys)"), parent),
      m_players(players), m_standard(keys.isStandard())
{
    setObjectName(QStringLiteral("fraPlayerKeys"));
    tblPlayerKeys = new QTableWidget(0, 3);
    tblPlayerKeys->setObjectName(QStringLiteral("tblPlayerKeys"));
    tblPlayerKeys->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Player"), QStringLiteral("What it does")});
    tblPlayerKeys->verticalHeader()->hide();
    tblPlayerKeys->horizontalHeader()->setStretchLastSection(true);
    tblPlayerKeys->setColumnWidth(KeyColumn, 60);
    tblPlayerKeys->setColumnWidth(PlayerColumn, 60);
    tblPlayerKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblPlayerKeys->setWordWrap(false);
    tblPlayerKeys->verticalHeader()->setDefaultSectionSize(tblPlayerKeys->fontMetrics().height() + 6);
    tblPlayerKeys->setMinimumSize(480, 150);
    cmdAddPlayerKey = new QPushButton(QStringLiteral("&Add Key"));
    cmdAddPlayerKey->setObjectName(QStringLiteral("cmdAddPlayerKey"));
    cmdRemovePlayerKey = new QPushButton(QStringLiteral("&Remove Key"));
    cmdRemovePlayerKey->setObjectName(QStringLiteral("cmdRemovePlayerKey"));
    cmdStandardPlayerKeys = new QPushButton(QStringLiteral("&Standard Keys"));
    cmdStandardPlayerKeys->setObjectName(QStringLiteral("cmdStandardPlayerKeys"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAddPlayerKey);
    buttons->addWidget(cmdRemovePlayerKey);
    buttons->addWidget(cmdStandardPlayerKeys);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tblPlayerKeys, 1);
    layout->addLayout(buttons);

    // The table is filled before itemChanged is connected, and fill() also sets m_filling, so this
    // first fill never counts as an edit.
    fill(keys.keys(m_players->value()));
    connect(tblPlayerKeys, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling)
            return;
        // A user edit refreshes that row's description and marks the keys as no longer standard.
        describe(item->row());
        changedByUser();
    });
    connect(cmdAddPlayerKey, &QPushButton::clicked, this, [this] {
        changedByUser();
        // The new row starts with no key and the next player number, so a fourth row gets player
        // 4.
        addRow({}, QString::number(tblPlayerKeys->rowCount() + 1));
        tblPlayerKeys->setCurrentCell(tblPlayerKeys->rowCount() - 1, KeyColumn);
    });
    connect(cmdRemovePlayerKey, &QPushButton::clicked, this, [this] {
        // With no current row, nothing is removed and the standard flag stays as it is.
        if (tblPlayerKeys->currentRow() < 0)
            return;
        changedByUser();
        tblPlayerKeys->removeRow(tblPlayerKeys->currentRow());
    });
    connect(cmdStandardPlayerKeys, &QPushButton::clicked, this, &PlayerKeyFields::showStandard);
    connect(m_players, &QSpinBox::valueChanged, this, [this] {
        if (m_standard)
            showStandard();
    });
}

std::optional<PlayerKeyMap> PlayerKeyFields::value(QString& problem) const
{
    if (m_standard)
        return PlayerKeyMap{};
    QList<PlayerKey> keys;
    for (int row = 0; row < tblPlayerKeys->rowCount(); ++row) {
        const QString name = cellText(*tblPlayerKeys, row, KeyColumn);
        const int key = PlayerKeyMap::keyFromName(name);
        // keyFromName answers 0 for a name it does not know. The first such row stops the read
        // with a message naming the key.
        if (key == 0) {
            problem = QStringLiteral("Player key \"") + name +
                      QStringLiteral("\" is not a key a player can have: F1 to F24, a letter or a digit");
            return std::nullopt;
        }
        // A player cell that is not a number is read as 0 by toInt(), and problemOf then judges
        // the whole list.
        keys << PlayerKey{key, cellText(*tblPlayerKeys, row, PlayerColumn).toInt()};
    }
    problem = PlayerKeyMap::problemOf(keys);
    return problem.isEmpty() ? std::optional<PlayerKeyMap>(PlayerKeyMap(keys)) : std::nullopt;
}

void PlayerKeyFields::fill(const QList<PlayerKey>& keys)
{
    m_filling = true;
    tblPlayerKeys->setRowCount(0);
    for (const PlayerKey& k : keys)
        addRow(PlayerKeyMap::keyName(k.key), QString::number(k.player));
    m_filling = false;
}

void PlayerKeyFields::addRow(const QString& key, const QString& player)
{
    // std::exchange keeps the caller's flag, so addRow works both inside fill() and on its own,
    // and restores the flag afterwards.
    const bool filling = std::exchange(m_filling, true);
    const int row = tblPlayerKeys->rowCount();
    tblPlayerKeys->insertRow(row);
    tblPlayerKeys->setItem(row, KeyColumn, new QTableWidgetItem(key));
    tblPlayerKeys->setItem(row, PlayerColumn, new QTableWidgetItem(player));
    auto* does = new QTableWidgetItem;
    // Only the enabled flag is set, without editable or selectable, so the description cannot be
    // typed over.
    does->setFlags(Qt::ItemIsEnabled);
    tblPlayerKeys->setItem(row, DoesColumn, does);
    describe(row);
    m_filling = filling;
}

void PlayerKeyFields::describe(int row)
{
    QTableWidgetItem* does = tblPlayerKeys->item(row, DoesColumn);
    if (!does)
        return;
    // The key is upper-cased for the lookup and the text, so a typed "f5" with player 2 reads
    // "Plays or stops Player 2; Shift+F5 loads the selected cart".
    const QString key = cellText(*tblPlayerKeys, row, KeyColumn).toUpper();
    const QString player = QStringLiteral("Player ") + cellText(*tblPlayerKeys, row, PlayerColumn);
    // setText on the description cell fires itemChanged too; the flag keeps that write from
    // counting as a user edit.
    const bool filling = std::exchange(m_filling, true);
    does->setText(PlayerKeyMap::keyFromName(key) == 0
                      ? QStringLiteral("(not a key: F1 to F24, a letter or a digit)")
                      : QStringLiteral("Plays or stops %1; Shift+%2 loads the selected cart").arg(player, key));
    m_filling = filling;
}

void PlayerKeyFields::showStandard()
{
    // The flag is set before fill(), and fill's own writes are ignored, so showing the standard
    // keys leaves it set.
    m_standard = true;
    fill(PlayerKeyMap{}.keys(m_players->value()));
}

void PlayerKeyFields::changedByUser() { m_standard = false; }
