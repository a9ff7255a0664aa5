#pragma once

#include "components/audio/AudioInput.h"
#include "editor/AudioBlocks.h"

#include <vector>

// Gathers what an input records into the editor's blocks as it arrives, so a long take never
// sits in one huge buffer. Attach it before the input starts; take() answers the take so far.
class RecordedTake final : public AudioInputSink {
public:
    // Starts a new, empty take of the input's format and makes it the input's sink.
    void attach(AudioInput& input);
    // Stops receiving (the frames gathered stay).
    void detach();

    // The take so far.
    AudioVersion take();

    void receive(const float* frames, qint64 count) override;

private:
    AudioInput* m_input = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<float> m_partial;  // frames not yet a whole block
    std::vector<AudioBlockPtr> m_blocks;
};
