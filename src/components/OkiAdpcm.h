#pragma once

#include <cstdint>

// Dialogic/OKI ("VOX") 4-bit ADPCM of 12-bit samples. FFmpeg decodes it but has no encoder,
// so this one is ours. The nibble order (high nibble first) is the one decoders expect.
class OkiAdpcmEncoder {
public:
    // One sample (16-bit, of which the top 12 bits are coded) to its 4-bit code.
    uint8_t encode(int16_t sample);
    void reset();

private:
    int m_predictor = 0;  // 12-bit signed
    int m_stepIndex = 0;
};
