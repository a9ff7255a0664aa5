/*
 * Wraps libswresample for interleaved 32-bit float frames, with the same default channel layout on
 * both sides. open() must succeed before outputRoom() or convert() give anything.
 */
#include "components/audio/RateConverter.h"

#include "components/AudioCodec.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

RateConverter::~RateConverter() { swr_free(&m_swr); }

bool RateConverter::open(int fromRate, int toRate, int channels)
{
    // Freeing first lets open() be called again on the same converter.
    swr_free(&m_swr);
    m_channels = channels;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    int rc = swr_alloc_set_opts2(&m_swr, &layout, AV_SAMPLE_FMT_FLT, toRate, &layout, AV_SAMPLE_FMT_FLT, fromRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc >= 0)
        rc = swr_init(m_swr);
    if (rc < 0) {
        m_error = "converting the sample rate: " + AudioCodec::errorString(rc);
        swr_free(&m_swr);
        return false;
    }
    return true;
}

// Adds 16 frames above libswresample's own estimate.
int RateConverter::outputRoom(int frames) const { return m_swr ? swr_get_out_samples(m_swr, frames) + 16 : 0; }

int RateConverter::convert(const float* in, int frames, float* out, int room)
{
    if (!m_swr)
        return -1;
    const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(in)};
    uint8_t* output[1] = {reinterpret_cast<uint8_t*>(out)};
    // A null 'in' passes no input, so the converter flushes the frames it still holds.
    return swr_convert(m_swr, output, room, in ? input : nullptr, in ? frames : 0);
}
