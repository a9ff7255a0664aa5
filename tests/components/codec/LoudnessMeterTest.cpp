/*
 * Checks LoudnessMeter by feeding it interleaved float frames through add, then reading back the
 * integrated loudness, the true peak and the gain that gainTo suggests for a target loudness under
 * a peak ceiling. A sine of known level fixes the expected numbers. Silence, a meter that was
 * never fed and a meter with no channels must all yield no gain.
 */
#include "components/codec/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Five seconds of a 997 Hz sine of this peak on every channel, interleaved, at 48 kHz.
std::vector<float> sine(int channels, double peak)
{
    constexpr int rate = 48000;
    std::vector<float> frames(size_t(5 * rate * channels));
    for (size_t f = 0; f < frames.size() / size_t(channels); ++f)
        for (int c = 0; c < channels; ++c)
            frames[f * size_t(channels) + size_t(c)] = float(peak * std::sin(2 * M_PI * 997.0 * double(f) / rate));
    return frames;
}

TEST(LoudnessMeter, MeasuresASineAndGivesTheGainWithinTheCeiling)
{
    // A mono sine peaking at -20 dBFS measures -23 LUFS (EBU Tech 3341); in stereo 3 LU more.
    struct Case {
        int channels;
        double target;
        double ceiling;
        double loudness;
        double gainDb;
        bool capped;
    };
    // Unless the peak would pass the ceiling, the gain is target minus loudness: -10 from -23 is
    // +13 dB. Otherwise it is capped at ceiling minus peak: for target 0 that is -1 - (-20) = 19
    // dB, and with a -12 ceiling it is -12 - (-20) = 8 dB.
    const Case cases[] = {
        {1, -23, -1, -23.0, 0.0, false},
        {1, -10, -1, -23.0, 13.0, false},
        {1, 0, -1, -23.0, 19.0, true},  // +23 dB would put the peak at +3 dBTP
        {1, -10, -12, -23.0, 8.0, true},
        {2, -23, -1, -20.0, -3.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, target " << c.target << ", ceiling " << c.ceiling);
        LoudnessMeter meter(c.channels, 48000);
        ASSERT_TRUE(meter.isOpen());
        // A peak of 0.1 is -20 dBFS, which is the level the true peak check expects.
        const std::vector<float> audio = sine(c.channels, 0.1);
        // add takes a count of frames, not samples, hence the division by the channel count.
        ASSERT_TRUE(meter.add(audio.data(), audio.size() / size_t(c.channels)));
        EXPECT_NEAR(meter.integratedLoudness(), c.loudness, 0.1);
        EXPECT_NEAR(meter.truePeakDb(), -20.0, 0.2);
        const std::optional<LoudnessMeter::Gain> gain = meter.gainTo(c.target, c.ceiling);
        ASSERT_TRUE(gain.has_value());
        EXPECT_NEAR(gain->db, c.gainDb, 0.2);
        EXPECT_EQ(gain->capped, c.capped);
    }
}

TEST(LoudnessMeter, SilenceAndNothingMeasuredGetNoGain)
{
    LoudnessMeter silent(2, 44100);
    const std::vector<float> zeros(44100 * 2 * 3, 0.0f);
    ASSERT_TRUE(silent.add(zeros.data(), zeros.size() / 2));
    // Pure silence measures as infinitely quiet, so no finite gain can reach the target.
    EXPECT_TRUE(std::isinf(silent.integratedLoudness()));
    EXPECT_FALSE(silent.gainTo(-23, -1).has_value());

    LoudnessMeter empty(1, 44100);
    EXPECT_FALSE(empty.gainTo(-23, -1).has_value());

    LoudnessMeter impossible(0, 44100);
    EXPECT_FALSE(impossible.isOpen());
    EXPECT_FALSE(impossible.add(zeros.data(), 10));
    EXPECT_FALSE(impossible.gainTo(-23, -1).has_value());
}

}  // namespace
