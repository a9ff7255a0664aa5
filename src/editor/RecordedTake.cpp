/*
 * Collects frames pushed by an AudioInput into fixed-size blocks. receive() appends to m_partial
 * and cuts off each whole block of AudioBlock::MaxFrames frames. take() copies those blocks plus
 * the leftover frames into an AudioVersion and clears nothing, so it can be called again while
 * recording goes on.
 */
#include "editor/RecordedTake.h"

void RecordedTake::attach(AudioInput& input)
{
    detach();
    m_input = &input;
    m_rate = 0;
    m_channels = 0;
    m_partial.clear();
    m_blocks.clear();
    input.setSink(this);
}

void RecordedTake::detach()
{
    if (m_input)
        m_input->setSink(nullptr);
    m_input = nullptr;
}

void RecordedTake::receive(const float* frames, qint64 count)
{
    if (!m_input || count <= 0)
        return;
    m_rate = m_input->sampleRate();
    m_channels = m_input->channels();
    m_partial.insert(m_partial.end(), frames, frames + count * m_channels);
    // A block holds MaxFrames frames of interleaved samples, so its size in floats grows with the
    // channel count.
    const size_t blockSamples = size_t(AudioBlock::MaxFrames * m_channels);
    size_t used = 0;
    while (m_partial.size() - used >= blockSamples) {
        m_blocks.push_back(std::make_shared<const AudioBlock>(m_partial.data() + used, AudioBlock::MaxFrames, m_channels));
        used += blockSamples;
    }
    // The consumed samples are erased once after the loop, so the leftover is moved once per call.
    m_partial.erase(m_partial.begin(), m_partial.begin() + qint64(used));
}

AudioVersion RecordedTake::take()
{
    if (m_input && m_input->channels() > 0) {
        m_rate = m_input->sampleRate();
        m_channels = m_input->channels();
    }
    // No format is known yet (nothing attached or received): an empty AudioVersion.
    if (m_rate <= 0 || m_channels <= 0)
        return {};
    std::vector<AudioBlockPtr> blocks = m_blocks;
    if (!m_partial.empty())
        blocks.push_back(std::make_shared<const AudioBlock>(m_partial.data(), qint64(m_partial.size()) / m_channels, m_channels));
    return AudioVersion::fromBlocks(m_rate, m_channels, std::move(blocks));
}
