/*
 * Wraps a libebur128 state, set up for integrated loudness and true peak, in a private State that
 * destroys it. When the channel count or rate is below 1, or ebur128_init fails, no state is made.
 * In that case add returns false, both measurements give -infinity, and gainTo gives nothing.
 * Callers add interleaved float frames, then ask for the loudness, the peak, or the gain that
 * combines them.
 */
#include "components/codec/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

struct LoudnessMeter::State {
    explicit State(ebur128_state* meter) : meter(meter) {}
    // ebur128_destroy takes the address of the pointer and frees the state it points to.
    ~State() { ebur128_destroy(&meter); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* meter;
};

LoudnessMeter::LoudnessMeter(int channels, int sampleRate)
{
    if (channels < 1 || sampleRate < 1)
        return;
    ebur128_state* meter = ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                                        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (!meter)
        return;
    m_state = std::make_unique<State>(meter);
    m_channels = channels;
}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::add(const float* frames, size_t count)
{
    // count is in frames, not samples; the library reads count times the channel count floats.
    return m_state && ebur128_add_frames_float(m_state->meter, frames, count) == EBUR128_SUCCESS;
}

double LoudnessMeter::integratedLoudness() const
{
    constexpr double silence = -std::numeric_limits<double>::infinity();
    double loudness = silence;
    if (!m_state || ebur128_loudness_global(m_state->meter, &loudness) != EBUR128_SUCCESS)
        return silence;
    // A non-finite result from the library is reported as the same -infinity as an unmeasured
    // meter.
    return std::isfinite(loudness) ? loudness : silence;
}

double LoudnessMeter::truePeakDb() const
{
    // Peaks come back linear, with 1.0 as full scale; the highest channel that answered wins. For
    // example, 0.5 becomes 20·log10(0.5), about -6.02 dB. No answer, or all zero, gives -infinity.
    double highest = 0;
    for (int c = 0; m_state && c < m_channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(m_state->meter, unsigned(c), &peak) == EBUR128_SUCCESS)
            highest = std::max(highest, peak);
    }
    return highest > 0 ? 20.0 * std::log10(highest) : -std::numeric_limits<double>::infinity();
}

std::optional<LoudnessMeter::Gain> LoudnessMeter::gainTo(double targetLufs, double ceilingDbtp) const
{
    const double loudness = integratedLoudness();
    if (!std::isfinite(loudness))
        return std::nullopt;
    Gain gain{targetLufs - loudness, false};
    const double peak = truePeakDb();
    // Example: target -23 LUFS, measured -30, true peak -3 dBTP, ceiling -1. The 7 dB gain would
    // lift the peak to +4, so the gain becomes -1 - (-3) = 2 dB, marked capped.
    if (std::isfinite(peak) && peak + gain.db > ceilingDbtp)
        gain = {ceilingDbtp - peak, true};
    return gain;
}
