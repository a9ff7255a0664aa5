#include "components/AudioDecoder.h"

#include "components/AudioCodec.h"

#include <QFile>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace AudioCodec {

namespace {

AVChannelLayout layoutFor(const AVChannelLayout& given)
{
    AVChannelLayout layout{};
    if (given.order == AV_CHANNEL_ORDER_UNSPEC || given.nb_channels <= 0)
        av_channel_layout_default(&layout, std::max(1, given.nb_channels));
    else
        av_channel_layout_copy(&layout, &given);
    return layout;
}

}  // namespace

struct Decoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    SourceInfo info;
    QString error;
    int outRate = 0;
    int outChannels = 0;
    qint64 exactFrames = -1;  // trim decoding to this many source frames
    qint64 decodedFrames = 0;
    bool inputDone = false;
    bool decoderDone = false;
    bool swrFlushed = false;
    std::vector<int16_t> pending;
    size_t pendingPos = 0;  // in samples

    ~Impl() { close(); }

    void close()
    {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        stream = -1;
        pending.clear();
        pendingPos = 0;
        inputDone = decoderDone = swrFlushed = false;
        decodedFrames = 0;
    }

    bool fail(const QString& what, int rc)
    {
        error = what + ": " + errorString(rc);
        close();
        return false;
    }

    bool openFile(const QString& path)
    {
        close();
        error.clear();
        const QByteArray name = QFile::encodeName(path);
        int rc = avformat_open_input(&format, name.constData(), nullptr, nullptr);
        if (rc < 0)
            return fail("opening the file", rc);
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0)
            return fail("reading the stream information", rc);
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream < 0)
            return fail("finding an audio stream", stream);
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != stream)
                format->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = format->streams[stream];
        const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
        if (!decoder)
            return fail("finding a decoder", AVERROR_DECODER_NOT_FOUND);
        codec = avcodec_alloc_context3(decoder);
        if (!codec)
            return fail("allocating a decoder", AVERROR(ENOMEM));
        avcodec_parameters_to_context(codec, st->codecpar);
        codec->pkt_timebase = st->time_base;
        rc = avcodec_open2(codec, decoder, nullptr);
        if (rc < 0)
            return fail("opening the decoder", rc);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            return fail("allocating buffers", AVERROR(ENOMEM));

        if (!probeStream(format, stream, decoder, path, info, exactFrames))
            return fail("reading the audio format", AVERROR_INVALIDDATA);
        if (outRate <= 0)
            outRate = info.sampleRate;
        if (outChannels <= 0)
            outChannels = info.channels;
        return true;
    }

    bool setupSwr(const AVFrame* f)
    {
        AVChannelLayout in = layoutFor(f->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, outChannels);
        int rc = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, outRate, &in, AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (rc >= 0)
            rc = swr_init(swr);
        if (rc < 0) {
            error = "setting up the sample conversion: " + errorString(rc);
            return false;
        }
        return true;
    }

    // Converts one decoded frame (or, with null, flushes the converter) into 'pending'.
    bool convert(const AVFrame* f)
    {
        int inSamples = f ? f->nb_samples : 0;
        if (f && exactFrames >= 0) {
            inSamples = int(std::clamp<qint64>(exactFrames - decodedFrames, 0, inSamples));
            decodedFrames += f->nb_samples;
        }
        if (!swr) {
            if (!f)
                return true;
            if (!setupSwr(f))
                return false;
        }
        const int capacity = swr_get_out_samples(swr, inSamples) + 16;
        pending.resize(size_t(capacity) * outChannels);
        pendingPos = 0;
        uint8_t* outData[1] = {reinterpret_cast<uint8_t*>(pending.data())};
        const int produced = swr_convert(swr, outData, capacity, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, inSamples);
        if (produced < 0) {
            error = "converting samples: " + errorString(produced);
            return false;
        }
        pending.resize(size_t(produced) * outChannels);
        return true;
    }

    // Fills 'pending' with the next decoded audio; false at the end or on error (error set).
    bool refill()
    {
        while (true) {
            if (decoderDone) {
                if (swrFlushed)
                    return false;
                swrFlushed = true;
                if (!convert(nullptr))
                    return false;
                return !pending.empty();
            }
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                const bool ok = convert(frame);
                av_frame_unref(frame);
                if (!ok)
                    return false;
                if (!pending.empty())
                    return true;
                continue;
            }
            if (rc == AVERROR_EOF) {
                decoderDone = true;
                continue;
            }
            if (rc != AVERROR(EAGAIN)) {
                error = "decoding: " + errorString(rc);
                return false;
            }
            if (inputDone) {
                decoderDone = true;
                continue;
            }
            rc = av_read_frame(format, packet);
            if (rc < 0) {
                inputDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                rc = avcodec_send_packet(codec, packet);
                // A damaged packet is skipped, as players do; the rest still decodes.
                (void)rc;
            }
            av_packet_unref(packet);
        }
    }
};

Decoder::Decoder() : d(std::make_unique<Impl>()) { quietLibraries(); }
Decoder::~Decoder() = default;

bool Decoder::open(const QString& path, bool accurateLength)
{
    if (!d->openFile(path))
        return false;
    if (accurateLength && d->exactFrames < 0) {
        // Count the decoded frames at the source's own rate, then start again.
        const int keepRate = d->outRate, keepChannels = d->outChannels;
        d->outRate = d->info.sampleRate;
        d->outChannels = d->info.channels;
        qint64 frames = 0;
        while (d->refill()) {
            frames += qint64(d->pending.size()) / d->outChannels;
            d->pending.clear();
        }
        if (!d->error.isEmpty()) {
            d->close();
            return false;
        }
        SourceInfo counted = d->info;
        counted.lengthFrames = frames;
        counted.exactLength = true;
        counted.durationMs = frames * 1000.0 / counted.sampleRate;
        d->outRate = keepRate == counted.sampleRate ? 0 : keepRate;
        d->outChannels = keepChannels == counted.channels ? 0 : keepChannels;
        if (!d->openFile(path))
            return false;
        d->info = counted;
    }
    return true;
}

bool Decoder::isOpen() const { return d->format != nullptr; }
QString Decoder::errorText() const { return d->error; }
const SourceInfo& Decoder::info() const { return d->info; }

void Decoder::setOutput(int sampleRate, int channels)
{
    d->outRate = sampleRate > 0 ? sampleRate : d->info.sampleRate;
    d->outChannels = channels > 0 ? channels : d->info.channels;
    swr_free(&d->swr);
}

int Decoder::outputRate() const { return d->outRate; }
int Decoder::outputChannels() const { return d->outChannels; }

int Decoder::read(int16_t* out, int maxFrames)
{
    if (!d->format)
        return -1;
    int done = 0;
    while (done < maxFrames) {
        if (d->pendingPos >= d->pending.size()) {
            d->pending.clear();
            d->pendingPos = 0;
            if (!d->refill())
                return d->error.isEmpty() ? done : (done > 0 ? done : -1);
        }
        const size_t available = (d->pending.size() - d->pendingPos) / d->outChannels;
        const size_t take = std::min<size_t>(available, size_t(maxFrames - done));
        std::memcpy(out + size_t(done) * d->outChannels, d->pending.data() + d->pendingPos, take * d->outChannels * sizeof(int16_t));
        d->pendingPos += take * d->outChannels;
        done += int(take);
    }
    return done;
}

void Decoder::close()
{
    d->close();
    d->outRate = 0;
    d->outChannels = 0;
}

}  // namespace AudioCodec
