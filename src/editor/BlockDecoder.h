#pragma once

#include "editor/AudioBlocks.h"

namespace AudioCodec {
class Decoder;
}

// Reads an opened decoder into the editor's blocks at the source's precision: 16-bit
// sources through the decoder's 16-bit samples (exact in float, and the summary comes
// from the integers), finer ones (24-bit, float) as floats, never cut to 16 bits.
class BlockDecoder {
public:
    explicit BlockDecoder(AudioCodec::Decoder& decoder);

    // The next block of up to AudioBlock::MaxFrames frames into 'block'; answers its frames,
    // 0 at the end, -1 on a decoding error (the decoder's errorText()).
    int read(AudioBlockPtr& block);

private:
    AudioCodec::Decoder& m_decoder;
    int m_channels;
    bool m_float;
    std::vector<qint16> m_pcm;
    std::vector<float> m_samples;
};
