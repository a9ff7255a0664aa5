/*
 * Parses dropped cart-reference text and turns its cart numbers into records from the playout
 * audio. Each missing cart, and each reference refused for naming another Station Database, is
 * logged.
 */
#include "players/DroppedCarts.h"

#include "components/CartReference.h"
#include "components/PlayoutAudio.h"
#include "core/DiagnosticLog.h"

namespace DroppedCarts {

bool accepts(const QString& text) { return !CartReference::Parse(text).carts.isEmpty(); }

QList<CartRecord> load(const QString& text, const QString& ourStation, const PlayoutAudio& audio)
{
    const CartReference::Parsed reference = CartReference::Parse(text);
    // An empty database name is taken as ours, and the names are compared without regard to case.
    if (!reference.stationDatabase.isEmpty() && reference.stationDatabase.compare(ourStation, Qt::CaseInsensitive) != 0) {
        brGeneral::WriteDebugLine(QStringLiteral("Carts of the Station Database '") + reference.stationDatabase +
                                  QStringLiteral("' not loaded: this one is '") + ourStation + u'\'');
        return {};
    }
    return found(reference.carts, audio);
}

QList<CartRecord> found(const QList<int>& numbers, const PlayoutAudio& audio)
{
    QList<CartRecord> carts;
    for (int number : numbers) {
        // A number with no cart is logged and skipped, so the result may be shorter than the list,
        // or empty.
        if (std::optional<CartRecord> cart = audio.cart(number))
            carts << *cart;
        else
            brGeneral::WriteDebugLine(QStringLiteral("Cart ") + QString::number(number) + QStringLiteral(" not found, left out"));
    }
    return carts;
}

}  // namespace DroppedCarts
