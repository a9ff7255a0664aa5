#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct SwrContext;

// Converts interleaved float frames from one rate to another, keeping the channel count, for
// audio in memory whose rate differs from the device's (files are converted by their decoder).
class RateConverter {
public:
    RateConverter() = default;
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // False with errorText() when the conversion cannot be set up.
    bool open(int fromRate, int toRate, int channels);
    // Frames that 'frames' input frames can give at most.
    int outputRoom(int frames) const;
    // Converts 'frames' frames (null: what the converter still holds, at the end) into 'out'
    // (room for outputRoom(frames) frames); answers the frames given, -1 on failure.
    int convert(const float* in, int frames, float* out, int room);
    QString errorText() const { return m_error; }

private:
    SwrContext* m_swr = nullptr;
    int m_channels = 0;
    QString m_error;
};
