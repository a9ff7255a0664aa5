#pragma once

#include <QString>

// A window that has a cart selected: the player keys pressed in it act on that cart (Shift
// with a player's key loads it into the player). Windows without one pass no cart.
class SelectedCartSource {
public:
    virtual ~SelectedCartSource() = default;

    // The selected cart's number as text; empty when nothing is selected.
    virtual QString selectedCartNumber() const = 0;

protected:
    // A cart number as the text above: empty for none (0 or less).
    static QString cartNumberText(int cart) { return cart > 0 ? QString::number(cart) : QString(); }
};
