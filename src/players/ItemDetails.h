#pragma once

#include "components/CartRecord.h"

#include <QString>

#include <optional>

class PlayoutAudio;

// The cart details window's search: it is given a condition ("[HDReference]=" and the cart
// number in double quotes) and reads the cart's number from it, nothing else.
namespace ItemDetails {

QString conditionFor(int cart);
// The cart number of such a condition; nothing when it names none.
std::optional<int> cartOf(const QString& condition);

// The lines the window shows of a cart: titles, timing points, notes, DAB and web notes.
struct Line {
    QString label;
    QString text;
};
QList<Line> linesOf(const CartRecord& cart);

}  // namespace ItemDetails
