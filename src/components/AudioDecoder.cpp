/*
 * A streaming decoder built on FFmpeg's demuxer, decoder and resampler, kept behind a pimpl.
 * openFile sets up the contexts and probes the stream. read() fixes the sample format, then
 * readFrames copies out of `pending`; when `pending` runs dry it calls refill, which sends packets
 * to the decoder and hands each frame to convert, and convert resamples the frame into `pending`.
 * Frame positions are counted from firstPts. A seek either seeks in the file or reopens it and
 * skips packets; convert then drops frames until dropBefore, and exactFrames trims the output to a
 * known length.
 */
#include "components/AudioDecoder.h"

#include "components/AudioCodec.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace AudioCodec {

namespace {

// Used when the stream gives no channel order or no count: the default layout for that count takes
// its place, and mono when the count is 0, so swresample always gets a usable input layout.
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
    // Filled in by probeStream in openFile; -1 means there is no trim.
    qint64 exactFrames = -1;  // trim decoding to this many source frames
    // Counted in source frames, before any rate conversion, and compared with exactFrames.
    qint64 decodedFrames = 0;
    // The three flags mark the stages of the end, in the order refill passes them: no more
    // packets, the decoder drained, and the converter flushed.
    bool inputDone = false;
    bool decoderDone = false;
    bool swrFlushed = false;
    AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
    std::vector<uint8_t> pending;  // converted frames in outFormat
    size_t pendingPos = 0;         // in bytes
    QString path;
    // The timestamp (stream time base) of the first frame a decode from the start gives:
    // frame positions are counted from it, so a seek lands where a decode from the start would.
    int64_t firstPts = AV_NOPTS_VALUE;
    // After a seek: source frames before this one are dropped (-1: none).
    qint64 dropBefore = -1;
    // After a seek from the start: packets that end before this timestamp are not decoded.
    int64_t skipPacketsBefore = AV_NOPTS_VALUE;

    ~Impl() { close(); }

    // The bytes of one output frame: 4 for stereo 16-bit and 8 for stereo float.
    size_t frameBytes() const { return size_t(outChannels) * size_t(av_get_bytes_per_sample(outFormat)); }

    // Delivers the other kind of samples from now on: what is converted and not yet read is
    // changed in place, and the converter is made anew for the next decoded frame.
    void useFormat(AVSampleFormat format)
    {
        if (format == outFormat)
            return;
        // Only the unread part is kept. For example, 6 bytes of 16-bit audio are 3 samples, which
        // become 12 bytes of float.
        std::vector<uint8_t> rest(pending.begin() + std::ptrdiff_t(pendingPos), pending.end());
        const size_t samples = rest.size() / size_t(av_get_bytes_per_sample(outFormat));
        pending.assign(samples * size_t(av_get_bytes_per_sample(format)), 0);
        pendingPos = 0;
        const auto* shorts = reinterpret_cast<const int16_t*>(rest.data());
        const auto* floats = reinterpret_cast<const float*>(rest.data());
        for (size_t i = 0; i < samples; ++i) {
            if (format == AV_SAMPLE_FMT_FLT)
                reinterpret_cast<float*>(pending.data())[i] = float(shorts[i]) / 32768.0f;
            else
                reinterpret_cast<int16_t*>(pending.data())[i] = int16_t(std::clamp(std::lrint(floats[i] * 32768.0f), -32768L, 32767L));
        }
        outFormat = format;
        // Freeing the converter makes setupSwr build it again, for the new format, on the next
        // decoded frame.
        swr_free(&swr);
    }

    // Up to maxFrames converted frames into 'out'; 0 at the end, -1 on a decoding error.
    int readFrames(uint8_t* out, int maxFrames)
    {
        if (!format)
            return -1;
        // Computed once per call: useFormat runs before readFrames, so the format cannot change
        // inside the loop.
        const size_t bytes = frameBytes();
        int done = 0;
        while (done < maxFrames) {
            if (pendingPos >= pending.size()) {
                pending.clear();
                pendingPos = 0;
                if (!refill())
                    return error.isEmpty() ? done : (done > 0 ? done : -1);
            }
            // swresample gives whole frames, so `pending` holds a whole number of frames and the
            // division has no remainder.
            const size_t available = (pending.size() - pendingPos) / bytes;
            const size_t take = std::min<size_t>(available, size_t(maxFrames - done));
            std::memcpy(out + size_t(done) * bytes, pending.data() + pendingPos, take * bytes);
            pendingPos += take * bytes;
            done += int(take);
        }
        return done;
    }

    void close()
    {
        // close keeps info, the output form, firstPts, exactFrames, path and error: seek reopens
        // through openFile, fail keeps its message, and open() resets firstPts itself.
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
        dropBefore = -1;
        skipPacketsBefore = AV_NOPTS_VALUE;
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
        this->path = path;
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
        // The demuxer is told to drop the packets of every other stream, so av_read_frame delivers
        // mainly packets of the chosen audio stream.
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
        // This puts the decoder's best_effort_timestamp in the stream's time base, which
        // frameIndex relies on.
        codec->pkt_timebase = st->time_base;
        rc = avcodec_open2(codec, decoder, nullptr);
        if (rc < 0)
            return fail("opening the decoder", rc);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            return fail("allocating buffers", AVERROR(ENOMEM));

        // probeStream fills info and exactFrames.
        if (!probeStream(format, stream, decoder, path, info, exactFrames))
            return fail("reading the audio format", AVERROR_INVALIDDATA);
        // An output rate or channel count of 0 means the source's own, unless setOutput or an
        // earlier open chose one.
        if (outRate <= 0)
            outRate = info.sampleRate;
        if (outChannels <= 0)
            outChannels = info.channels;
        return true;
    }

    // The converter is built from the first decoded frame, because only a decoded frame tells the
    // real input format, rate and layout. The output is interleaved, since outFormat is S16 or
    // FLT.
    bool setupSwr(const AVFrame* f)
    {
        AVChannelLayout in = layoutFor(f->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, outChannels);
        int rc = swr_alloc_set_opts2(&swr, &out, outFormat, outRate, &in, AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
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

    // The source frame a decoded frame starts on, -1 when its timestamp does not tell.
    qint64 frameIndex(const AVFrame* f) const
    {
        if (f->best_effort_timestamp == AV_NOPTS_VALUE || firstPts == AV_NOPTS_VALUE)
            return -1;
        // Example: a time base of 1/1000 at 48000 Hz, with a timestamp 250 past firstPts, gives
        // frame 12000.
        return av_rescale_q(f->best_effort_timestamp - firstPts, format->streams[stream]->time_base, AVRational{1, f->sample_rate});
    }

    // Converts one decoded frame (or, with null, flushes the converter) into 'pending'.
    bool convert(const AVFrame* f)
    {
        // The first frame decoded since open() sets the origin, and a reopen inside seek keeps it.
        if (f && firstPts == AV_NOPTS_VALUE)
            firstPts = f->best_effort_timestamp;
        int first = 0;  // samples of the frame dropped at its start
        // Example: with dropBefore 1000 and a 1152-sample frame at 0, first is 1000 and 152
        // samples pass. With dropBefore 2000 the whole frame is dropped and the check repeats on
        // the next frame. When the timestamp does not tell the position, dropping stops and the
        // frame passes whole.
        if (f && dropBefore >= 0) {
            const qint64 at = frameIndex(f);
            if (at >= 0) {
                decodedFrames = at;
                if (dropBefore - at >= f->nb_samples) {
                    decodedFrames += f->nb_samples;
                    pending.clear();
                    pendingPos = 0;
                    return true;
                }
                first = int(std::max<qint64>(0, dropBefore - at));
            }
            dropBefore = -1;
        }
        int inSamples = f ? f->nb_samples - first : 0;
        if (f && exactFrames >= 0) {
            // Example: with exactFrames 1000, 900 already decoded and a frame of 1152, only 100
            // samples are converted. decodedFrames still grows by the whole frame.
            inSamples = int(std::clamp<qint64>(exactFrames - decodedFrames - first, 0, inSamples));
            decodedFrames += f->nb_samples;
        }
        std::vector<const uint8_t*> planes;
        if (f) {
            const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f->format));
            const int bytes = av_get_bytes_per_sample(AVSampleFormat(f->format));
            const int count = planar ? f->ch_layout.nb_channels : 1;
            const int step = planar ? bytes : bytes * f->ch_layout.nb_channels;
            // Each plane's pointer moves past the dropped samples: by `first` samples per plane
            // for planar formats, and by `first` samples times the channel count for the one
            // packed plane.
            for (int p = 0; p < count; ++p)
                planes.push_back(f->extended_data[p] + size_t(first) * step);
        }
        if (!swr) {
            // With no converter there was never a frame, so there is nothing to flush.
            if (!f)
                return true;
            if (!setupSwr(f))
                return false;
        }
        // swr_get_out_samples bounds the output, including what the converter still holds; the 16
        // frames are extra room.
        const int capacity = swr_get_out_samples(swr, inSamples) + 16;
        pending.resize(size_t(capacity) * frameBytes());
        pendingPos = 0;
        uint8_t* outData[1] = {pending.data()};
        // With null input and 0 samples, swr_convert returns what the converter still holds; this
        // is the flush at the end.
        const int produced = swr_convert(swr, outData, capacity, f ? planes.data() : nullptr, inSamples);
        if (produced < 0) {
            error = "converting samples: " + errorString(produced);
            return false;
        }
        pending.resize(size_t(produced) * frameBytes());
        return true;
    }

    // Fills 'pending' with the next decoded audio; false at the end or on error (error set).
    bool refill()
    {
        // Runs until `pending` holds something, or until the end or an error. Frames that were
        // wholly dropped or trimmed leave `pending` empty and the loop goes on.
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
            // EAGAIN means the decoder wants another packet; any other failure stops decoding.
            if (rc != AVERROR(EAGAIN)) {
                error = "decoding: " + errorString(rc);
                return false;
            }
            if (inputDone) {
                decoderDone = true;
                continue;
            }
            rc = av_read_frame(format, packet);
            // Any read failure, not only the end of the file, ends the input. The null packet puts
            // the decoder into draining, so receive_frame later gives its last frames and then
            // AVERROR_EOF.
            if (rc < 0) {
                inputDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // After a reopening seek, packets that end before the preroll window are not decoded
            // at all.
            if (packet->stream_index == stream && skipPacketsBefore != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE &&
                packet->pts + packet->duration <= skipPacketsBefore) {
                av_packet_unref(packet);
                continue;
            }
            if (packet->stream_index == stream) {
                // The first packet that is sent clears the window, so later packets are never
                // checked against it.
                skipPacketsBefore = AV_NOPTS_VALUE;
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
    // firstPts belongs to one file; the counting pass or the first decoded frame sets it anew.
    d->firstPts = AV_NOPTS_VALUE;
    if (!d->openFile(path))
        return false;
    // The counting pass runs only when the probe gave no exact length.
    if (accurateLength && d->exactFrames < 0) {
        // Count the decoded frames at the source's own rate, then start again.
        const int keepRate = d->outRate, keepChannels = d->outChannels;
        // The count is taken at the source's own rate and channel count, so each output frame is
        // one source frame.
        d->outRate = d->info.sampleRate;
        d->outChannels = d->info.channels;
        qint64 frames = 0;
        while (d->refill()) {
            frames += qint64(d->pending.size() / d->frameBytes());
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
        // A kept value equal to the source's becomes 0, and openFile then takes the source's value
        // again. For example, a caller's 48000 Hz on a 44100 Hz file stays 48000.
        d->outRate = keepRate == counted.sampleRate ? 0 : keepRate;
        d->outChannels = keepChannels == counted.channels ? 0 : keepChannels;
        // The reopen keeps the firstPts found by the counting pass; the counted info is put back
        // because the probe overwrites info.
        if (!d->openFile(path))
            return false;
        d->info = counted;
    }
    return true;
}

bool Decoder::seek(qint64 frame)
{
    if (!d->format)
        return false;
    frame = std::max<qint64>(0, frame);
    // The first frame of a decode from the start sets the count's origin.
    if (d->firstPts == AV_NOPTS_VALUE && !d->refill() && !d->error.isEmpty())
        return false;
    const AVStream* st = d->format->streams[d->stream];
    const AVRational timeBase = st->time_base;
    const int64_t origin = d->firstPts == AV_NOPTS_VALUE ? 0 : d->firstPts;
    // Example: frame 44100 at 44100 Hz, with a time base of 1/44100 and origin 0, gives target
    // 44100.
    const int64_t target = origin + av_rescale_q(frame, AVRational{1, d->info.sampleRate}, timeBase);
    const AVCodecID codecId = st->codecpar->codec_id;
    // These are the PCM range at the head of FFmpeg's codec id list, and FLAC.
    const bool exactInFile = (codecId >= AV_CODEC_ID_FIRST_AUDIO && codecId < AV_CODEC_ID_ADPCM_IMA_QT) || codecId == AV_CODEC_ID_FLAC;
    // AVSEEK_FLAG_BACKWARD lands at or before the target, so dropBefore only has to trim forward.
    // If the seek fails, the reopen path below is taken instead.
    if (exactInFile && av_seek_frame(d->format, d->stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(d->codec);
        d->pending.clear();
        d->pendingPos = 0;
        d->inputDone = d->decoderDone = d->swrFlushed = false;
        d->skipPacketsBefore = AV_NOPTS_VALUE;
    } else {
        // From the start again, decoding only the last quarter second before the frame:
        // enough for a decoder's overlap and bit reservoir to be as a decode from the start.
        const SourceInfo keep = d->info;
        const int64_t firstPts = d->firstPts;
        if (!d->openFile(d->path))
            return false;
        d->info = keep;
        d->firstPts = firstPts;
        // The preroll is sampleRate / 4 frames, so at 44100 Hz packets ending more than 11025
        // frames before the target are skipped.
        d->skipPacketsBefore = target - av_rescale_q(keep.sampleRate / 4, AVRational{1, keep.sampleRate}, timeBase);
    }
    // Freeing the converter leaves none of the samples from before the seek inside it.
    swr_free(&d->swr);
    d->dropBefore = frame;
    return true;
}

bool Decoder::isOpen() const { return d->format != nullptr; }
QString Decoder::errorText() const { return d->error; }
const SourceInfo& Decoder::info() const { return d->info; }

void Decoder::setOutput(int sampleRate, int channels)
{
    // A value of 0 or below takes the source's; the converter is rebuilt for the next frame.
    d->outRate = sampleRate > 0 ? sampleRate : d->info.sampleRate;
    d->outChannels = channels > 0 ? channels : d->info.channels;
    swr_free(&d->swr);
}

int Decoder::outputRate() const { return d->outRate; }
int Decoder::outputChannels() const { return d->outChannels; }

int Decoder::read(int16_t* out, int maxFrames)
{
    d->useFormat(AV_SAMPLE_FMT_S16);
    return d->readFrames(reinterpret_cast<uint8_t*>(out), maxFrames);
}

int Decoder::read(float* out, int maxFrames)
{
    d->useFormat(AV_SAMPLE_FMT_FLT);
    return d->readFrames(reinterpret_cast<uint8_t*>(out), maxFrames);
}

void Decoder::close()
{
    d->close();
    // Clearing the output form makes the next open() take the source's form.
    d->outRate = 0;
    d->outChannels = 0;
}

}  // namespace AudioCodec
