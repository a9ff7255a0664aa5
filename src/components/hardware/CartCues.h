#pragma once

#include <QList>

#include <cstdint>

class CartRecord;
namespace Hardware3_FN {
class LineTable;
}

// The hardware cues of a cart placed on the frames of its audio: a player playing the cart
// asks, for each stretch of frames it has played, which cues it passed, and fires them on
// the line table, so each cue fires on its marker's frame.
class CartCues {
public:
    struct Cue {
        qint64 frame = 0;
        std::uint16_t value = 0;  // line in bits 0 to 9, action above
        bool operator==(const Cue&) const = default;
    };

    // The cues of the markers that carry one (intro start and end, extro, hook start and
    // end), in frame order, for audio of 'sampleRate' frames a second.
    CartCues(const CartRecord& cart, int sampleRate);

    const QList<Cue>& cues() const { return m_cues; }
    // The cues on frames from 'from' up to, not including, 'to'.
    QList<Cue> reached(qint64 from, qint64 to) const;
    // Fires those cues on the table, in order; answers how many were applied.
    int fire(Hardware3_FN::LineTable& table, qint64 from, qint64 to) const;

private:
    QList<Cue> m_cues;
};
