/*
 * Encodes 16-bit samples to 4-bit OKI ADPCM codes, one call per sample. The predictor and step
 * index carry over from call to call and follow the decoder's own updates of both. reset() returns
 * them to the starting state for a new stream.
 */
#include "components/OkiAdpcm.h"

#include <algorithm>

namespace {
constexpr int kSteps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,
                            55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157, 173,
                            190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
                            658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int kIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
}  // namespace

void OkiAdpcmEncoder::reset()
{
    m_predictor = 0;
    m_stepIndex = 0;
}

uint8_t OkiAdpcmEncoder::encode(int16_t sample)
{
    // The arithmetic shift keeps the top 12 bits: 32767 gives 2047 and -32768 gives -2048.
    const int target = sample >> 4;  // 12 bits
    const int step = kSteps[m_stepIndex];
    int diff = target - m_predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // The decoder rebuilds the difference as step/8 + the chosen fractions of step, so the
    // encoder chooses those fractions and tracks the decoder's own reconstruction.
    int delta = step >> 3;
    // Code bits 4, 2 and 1 add a whole, half and quarter step. With step 16 and diff 20, the code
    // is 5 and delta is 2+16+4=22.
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    if (diff >= step >> 1) {
        code |= 2;
        diff -= step >> 1;
        delta += step >> 1;
    }
    if (diff >= step >> 2) {
        code |= 1;
        delta += step >> 2;
    }
    m_predictor += (code & 8) ? -delta : delta;
    m_predictor = std::clamp(m_predictor, -2048, 2047);
    // Magnitudes 0 to 3 shrink the index by one and larger ones grow it, always within the table's
    // 0..48.
    m_stepIndex = std::clamp(m_stepIndex + kIndexShift[code & 7], 0, 48);
    return code;
}
