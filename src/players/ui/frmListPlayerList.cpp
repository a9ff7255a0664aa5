/*
 * Lists the carts in one list player's play list, rebuilt as a whole on every listEvent. The
 * current item is marked and bold, and played items are greyed. Remove asks the player to remove
 * the selected row's item, and the list redraws on the next listEvent.
 */
#include "players/ui/frmListPlayerList.h"

#include "players/CartPlayer.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmListPlayerList::frmListPlayerList(CartPlayer& player, QWidget* parent) : QWidget(parent), m_player(&player)
{
    setObjectName(QStringLiteral("frmListPlayerList"));
    setWindowTitle(player.name() + QStringLiteral(" - List"));
    lstItems = new QListWidget(this);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    cmdRemove = new QPushButton(QStringLiteral("&Remove"), this);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRemove);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstItems, 1);
    layout->addLayout(buttons);

    connect(&player.list(), &PlayList::listEvent, this, [this](ListEvent) { UpdateDisplay(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] {
        // With no row selected, Remove does nothing.
        if (m_player && lstItems->currentRow() >= 0)
            m_player->removeItem(lstItems->currentRow());
    });
    UpdateDisplay();
}

void frmListPlayerList::UpdateDisplay()
{
    // The selection is kept by row index across the rebuild. If it is past the new end, it moves
    // to the last row.
    const int selected = lstItems->currentRow();
    lstItems->clear();
    // When there is no player, the list stays empty.
    if (!m_player)
        return;
    const PlayList& list = m_player->list();
    for (int i = 0; i < list.count(); ++i) {
        const PlayList::Item& item = list.items()[i];
        // Rows other than the current one get spaces in place of the marker, so the cart numbers
        // stay aligned.
        const QString marker = i == list.current() ? QStringLiteral("\u25B6 ") : QStringLiteral("   ");
        auto* row = new QListWidgetItem(marker + QString::number(item.cart.CartNumber) + QStringLiteral("  ") +
                                            item.cart.Description,
                                        lstItems);
        if (item.played)
            row->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        if (i == list.current()) {
            QFont bold = row->font();
            bold.setBold(true);
            row->setFont(bold);
        }
    }
    // Clamped to the new count: row 4 with three rows selects row 2. With no selection, or an
    // empty list, it stays at -1.
    lstItems->setCurrentRow(std::min(selected, int(lstItems->count()) - 1));
}
