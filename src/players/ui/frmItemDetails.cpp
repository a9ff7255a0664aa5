/*
 * Shows the details of the cart that a search condition names, with a clock above them. The rows
 * are rebuilt on each successful setCondition; a condition with no cart leaves the rows as they
 * were. The clock updates once a second from the current time.
 */
#include "players/ui/frmItemDetails.h"

#include "components/PlayoutAudio.h"
#include "core/Prompter.h"
#include "players/ItemDetails.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

frmItemDetails::frmItemDetails(const PlayoutAudio& audio, QWidget* parent) : QWidget(parent), m_audio(audio)
{
    setObjectName(QStringLiteral("frmItemDetails"));
    setWindowTitle(QStringLiteral("Cart Details"));
    lblClock = new QLabel(this);
    lblClock->setObjectName(QStringLiteral("lblClock"));
    lblClock->setAlignment(Qt::AlignRight);
    QFont big = lblClock->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblClock->setFont(big);
    m_details = new QFormLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblClock);
    layout->addLayout(m_details);
    layout->addStretch(1);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    // The tick runs once at once, so the clock is not blank for the first second.
    const auto tick = [this] { lblClock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    connect(m_clock, &QTimer::timeout, this, tick);
    tick();
    m_clock->start();
}

bool frmItemDetails::setCondition(const QString& condition)
{
    const std::optional<int> number = ItemDetails::cartOf(condition);
    const std::optional<CartRecord> cart = number ? m_audio.cart(*number) : std::nullopt;
    // No number and no cart are handled alike: a message is shown and the rows already shown stay.
    if (!cart) {
        prompter().message(QStringLiteral("There is no cart for ") + condition, PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    // Removing row 0 until none are left clears the form, and removeRow also deletes the row's
    // widgets before the new lines are added.
    while (m_details->rowCount() > 0)
        m_details->removeRow(0);
    for (const ItemDetails::Line& line : ItemDetails::linesOf(*cart)) {
        auto* text = new QLabel(line.text, this);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_details->addRow(line.label + u':', text);
    }
    // The title carries the cart's number, so several detail windows can be told apart.
    setWindowTitle(QStringLiteral("Cart Details - ") + QString::number(cart->CartNumber));
    return true;
}
