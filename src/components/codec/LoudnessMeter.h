#pragma once

#include <cstddef>
#include <memory>
#include <optional>

// Integrated loudness (EBU R 128, LUFS) and true peak (dBTP) of interleaved float audio
// (full scale 1.0), measured by libebur128: what the import's loudness normalisation and
// the editor's both measure with.
class LoudnessMeter {
public:
    LoudnessMeter(int channels, int sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // False when the meter cannot take audio of these channels and rate.
    bool isOpen() const { return m_state != nullptr; }
    int channels() const { return m_channels; }
    bool add(const float* frames, size_t count);

    // The integrated loudness; -infinity for silence (below the meter's gate) or nothing measured.
    double integratedLoudness() const;
    // The highest true peak of all channels, in dB of full scale.
    double truePeakDb() const;

    struct Gain {
        double db = 0;
        bool capped = false;  // lowered to keep the true peak at the ceiling
    };
    // The gain that brings the measured audio to 'targetLufs' while its true peak stays at or
    // below 'ceilingDbtp'; nothing for silence, which stays as it is.
    std::optional<Gain> gainTo(double targetLufs, double ceilingDbtp) const;

private:
    struct State;
    std::unique_ptr<State> m_state;  // none when the meter could not be set up
    int m_channels = 0;
};
