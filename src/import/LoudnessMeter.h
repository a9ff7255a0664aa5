#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Integrated loudness (EBU R 128, LUFS) and true peak (dBTP) of interleaved 16-bit audio,
// measured by libebur128. The library is loaded on first use, so a program that never
// measures does not need it; available() says whether it could be loaded.
class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    static bool available();

    bool open(int channels, int sampleRate);
    bool add(const int16_t* frames, size_t count);
    // The integrated loudness; -infinity for silence (or nothing measured).
    double integratedLoudness() const;
    // The highest true peak of all channels, in dB of full scale.
    double truePeakDb() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
