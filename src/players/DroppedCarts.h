#pragma once

#include "components/CartRecord.h"

#include <QList>
#include <QString>

class PlayoutAudio;

// Carts dragged onto a player as a cart reference ("!BRHardDiskItem StationDatabase=...
// Reference=12,13").
namespace DroppedCarts {

// Whether dragged text may be dropped on a player: a cart reference naming carts.
bool accepts(const QString& text);

// The carts of a dropped reference that exist, in the reference's order. A reference made
// on another Station Database (its name differs from 'ourStation', case aside) names other
// carts than ours with the same numbers, so it gives none; one without a name is ours.
QList<CartRecord> load(const QString& text, const QString& ourStation, const PlayoutAudio& audio);

// The carts of a list of numbers that exist, in order.
QList<CartRecord> found(const QList<int>& numbers, const PlayoutAudio& audio);

}  // namespace DroppedCarts
