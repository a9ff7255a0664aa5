#pragma once

#include "editor/AudioBlocks.h"

#include <QString>

#include <functional>
#include <optional>

class CartEditorSession;

// The cart editor's audio exchanged with other carts of the Reredurid: a cart's whole audio
// as a source to insert, and copy to cart, which makes a selection another cart's audio.
class CartClipExchange {
public:
    // 'openInEditor' answers whether a cart editor (this one included) holds a cart: that
    // editor's save would put back what a copy wrote.
    CartClipExchange(CartEditorSession& session, std::function<bool(int cart)> openInEditor);

    // Line 1 of a cart made by copy to cart: "Clip of '" + line 1 + "'", line 1 cut short
    // so that the whole fits a description line.
    static QString clipTitle(const QString& line1);

    // The audio file of a cart to insert; absent (the user told) when it has no audio.
    std::optional<QString> audioOf(int cart) const;

    // Copy to cart: the workstation's write check, a cart open in an editor refused, the
    // overwrite question for a cart holding audio; then the clip becomes the target's audio
    // with its description lines in one change (the target is never emptied first; its last
    // plays stay with its number). True when written.
    bool copyToCart(const AudioVersion& clip, int target);

private:
    bool mayCopyInto(int target) const;

    CartEditorSession& m_session;
    std::function<bool(int)> m_openInEditor;
};
