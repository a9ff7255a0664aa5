/*
 * Decodes into shared, read-only editor blocks, choosing float or 16-bit buffers once at
 * construction from the source's depth; the buffer chosen is reused on every read.
 */
#include "editor/BlockDecoder.h"

#include "components/AudioDecoder.h"
#include "editor/WavFileWriter.h"

BlockDecoder::BlockDecoder(AudioCodec::Decoder& decoder)
    : m_decoder(decoder),
      m_channels(decoder.outputChannels()),
      m_float(WavFileWriter::depthFor(decoder.info().bitsPerSample) > 16)
{
    if (m_float)
        m_samples.resize(size_t(AudioBlock::MaxFrames * m_channels));
    else
        m_pcm.resize(size_t(AudioBlock::MaxFrames * m_channels));
}

int BlockDecoder::read(AudioBlockPtr& block)
{
    const int got = m_float ? m_decoder.read(m_samples.data(), int(AudioBlock::MaxFrames))
                            : m_decoder.read(m_pcm.data(), int(AudioBlock::MaxFrames));
    // At the end or on an error, 'block' is left as it was.
    if (got > 0)
        block = m_float ? std::make_shared<const AudioBlock>(m_samples.data(), got, m_channels)
                        : std::make_shared<const AudioBlock>(m_pcm.data(), got, m_channels);
    return got;
}
