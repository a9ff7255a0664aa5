/*
 * Opens the FFmpeg libraries at run time with dlopen and defines functions, with the libraries'
 * own C names and signatures, that forward each call to the loaded library. Loading happens once,
 * under a std::call_once, whether load() or a forwarder asks first. It opens the libraries in
 * order, stops at the first that will not open, and keeps that reason as the error text. Each
 * forwarder looks its symbol up on its first call and keeps the pointer in a function-local
 * static; while that pointer is null it returns the unavailable() value instead of calling into
 * the library.
 */
#include "components/FfmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <QByteArray>
#include <QStringList>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <type_traits>

#include <dlfcn.h>

namespace {

// Two levels are needed so the argument is macro-expanded before # turns it into text: the
// major-version macro becomes its number, giving names like libavutil.so.<major>, where one level
// would give the macro's own name.
#define HAVREL_STRINGIFY_(x) #x
#define HAVREL_STRINGIFY(x) HAVREL_STRINGIFY_(x)

// The libraries the program was built against, by their run-time names, each after the
// ones it needs.
constexpr std::array<const char*, 4> kLibraries = {
    "libavutil.so." HAVREL_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." HAVREL_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." HAVREL_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." HAVREL_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// The one load attempt shared by load(), loadError(), isLoaded() and every forwarder.
struct Loaded {
    std::once_flag once;
    // Zero-initialised, so libraries after the first failure stay nullptr; no handle is ever
    // closed.
    std::array<void*, kLibraries.size()> handles{};
    // Atomic so isLoaded() may read it from any thread without going through the once flag.
    std::atomic<bool> ok = false;
    QString error;  // written once, before 'ok' or the end of the one load attempt
};

Loaded& loaded()
{
    // A function-local static is built on first use with thread-safe initialisation, so the state
    // exists before any forwarder's first call, whatever the order of static initialisation.
    static Loaded state;
    return state;
}

void loadAll(Loaded& state)
{
    for (std::size_t i = 0; i < kLibraries.size(); ++i) {
        // RTLD_NOW resolves every symbol at open, so an incomplete library fails here rather than
        // at a later call; RTLD_LOCAL keeps its symbols out of the global namespace, so they are
        // reached only through dlsym on these handles.
        state.handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!state.handles[i]) {
            // dlerror() gives the message of the last failed dl call, read at once before another
            // call can replace it.
            const char* why = dlerror();
            state.error = QStringLiteral("The audio codec library %1 could not be loaded: %2")
                              .arg(QString::fromLatin1(kLibraries[i]), QString::fromLocal8Bit(why ? why : "unknown reason"));
            // Stopping at the first failure leaves 'ok' false for good, since call_once does not
            // run loadAll again; libraries already opened stay open.
            return;
        }
    }
    // Set only after all four handles are open.
    state.ok = true;
}

void* symbol(const char* name)
{
    // Any lookup first triggers the shared load; a failed load gives nullptr for every name.
    if (!FfmpegLibraries::load())
        return nullptr;
    // The handles are searched in kLibraries order and the first library that has the name wins;
    // dlsym on a handle also searches the libraries that one loaded.
    for (void* handle : loaded().handles)
        if (void* found = dlsym(handle, name))
            return found;
    return nullptr;
}

// What a forwarder answers when its function cannot be had: what the library answers when
// it runs out of memory.
template <typename R>
R unavailable()
{
    // For example an int or int64_t forwarder returns AVERROR(ENOSYS), a negative error code,
    // av_frame_alloc returns nullptr, and a void function just returns.
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return static_cast<R>(AVERROR(ENOSYS));
}

}  // namespace

namespace FfmpegLibraries {

bool load()
{
    Loaded& state = loaded();
    // call_once runs loadAll exactly once even when several threads arrive together; the others
    // wait until it finishes, so they see its final state.
    std::call_once(state.once, [&state] { loadAll(state); });
    return state.ok;
}

QString loadError()
{
    // Calling load() first makes sure the attempt has been made, so the text is empty only when
    // loading succeeded.
    load();
    return loaded().error;
}

bool isLoaded()
{
    // Unlike load(), never triggers loading: false until some load() or forwarder call has
    // succeeded.
    return loaded().ok;
}

}  // namespace FfmpegLibraries

// Each forwarder resolves its function once, on its first call.
#define HAVREL_FORWARD(ret, name, params, args)                                                 \
    extern "C" ret name params                                                                  \
    {                                                                                           \
        static const auto real = reinterpret_cast<decltype(&name)>(symbol(#name));              \
        if (!real)                                                                              \
            return unavailable<ret>();                                                          \
        return real args;                                                                       \
    }

// libavutil
HAVREL_FORWARD(int, av_channel_layout_copy, (AVChannelLayout* dst, const AVChannelLayout* src), (dst, src))
HAVREL_FORWARD(void, av_channel_layout_default, (AVChannelLayout* layout, int channels), (layout, channels))
HAVREL_FORWARD(void, av_channel_layout_uninit, (AVChannelLayout* layout), (layout))
HAVREL_FORWARD(AVFrame*, av_frame_alloc, (void), ())
HAVREL_FORWARD(void, av_frame_free, (AVFrame** frame), (frame))
HAVREL_FORWARD(int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align))
HAVREL_FORWARD(int, av_frame_make_writable, (AVFrame* frame), (frame))
HAVREL_FORWARD(void, av_frame_unref, (AVFrame* frame), (frame))
HAVREL_FORWARD(void, av_log_set_level, (int level), (level))
HAVREL_FORWARD(int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
HAVREL_FORWARD(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
HAVREL_FORWARD(int, av_get_bytes_per_sample, (AVSampleFormat format), (format))
HAVREL_FORWARD(int, av_sample_fmt_is_planar, (AVSampleFormat format), (format))
HAVREL_FORWARD(int, av_strerror, (int error, char* buffer, size_t size), (error, buffer, size))

// libswresample
HAVREL_FORWARD(int, swr_alloc_set_opts2,
               (SwrContext** context, AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate,
                AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate, int logOffset, void* logContext),
               (context, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset, logContext))
HAVREL_FORWARD(int, swr_convert, (SwrContext* context, uint8_t** out, int outCount, const uint8_t** in, int inCount),
               (context, out, outCount, in, inCount))
HAVREL_FORWARD(void, swr_free, (SwrContext** context), (context))
HAVREL_FORWARD(int, swr_get_out_samples, (SwrContext* context, int inSamples), (context, inSamples))
HAVREL_FORWARD(int, swr_init, (SwrContext* context), (context))

// libavcodec
HAVREL_FORWARD(AVPacket*, av_packet_alloc, (void), ())
HAVREL_FORWARD(void, av_packet_free, (AVPacket** packet), (packet))
HAVREL_FORWARD(void, av_packet_rescale_ts, (AVPacket* packet, AVRational from, AVRational to), (packet, from, to))
HAVREL_FORWARD(void, av_packet_unref, (AVPacket* packet), (packet))
HAVREL_FORWARD(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
HAVREL_FORWARD(const AVCodec*, avcodec_find_decoder, (AVCodecID id), (id))
HAVREL_FORWARD(const AVCodec*, avcodec_find_encoder, (AVCodecID id), (id))
HAVREL_FORWARD(const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
HAVREL_FORWARD(void, avcodec_free_context, (AVCodecContext** context), (context))
HAVREL_FORWARD(void, avcodec_flush_buffers, (AVCodecContext* context), (context))
HAVREL_FORWARD(int, avcodec_open2, (AVCodecContext* context, const AVCodec* codec, AVDictionary** options),
               (context, codec, options))
HAVREL_FORWARD(int, avcodec_parameters_from_context, (AVCodecParameters* parameters, const AVCodecContext* context),
               (parameters, context))
HAVREL_FORWARD(int, avcodec_parameters_to_context, (AVCodecContext* context, const AVCodecParameters* parameters),
               (context, parameters))
HAVREL_FORWARD(int, avcodec_receive_frame, (AVCodecContext* context, AVFrame* frame), (context, frame))
HAVREL_FORWARD(int, avcodec_receive_packet, (AVCodecContext* context, AVPacket* packet), (context, packet))
HAVREL_FORWARD(int, avcodec_send_frame, (AVCodecContext* context, const AVFrame* frame), (context, frame))
HAVREL_FORWARD(int, avcodec_send_packet, (AVCodecContext* context, const AVPacket* packet), (context, packet))

// libavformat
HAVREL_FORWARD(int, av_find_best_stream,
               (AVFormatContext* context, AVMediaType type, int wanted, int related, const AVCodec** decoder, int flags),
               (context, type, wanted, related, decoder, flags))
HAVREL_FORWARD(int, av_interleaved_write_frame, (AVFormatContext* context, AVPacket* packet), (context, packet))
HAVREL_FORWARD(int, av_read_frame, (AVFormatContext* context, AVPacket* packet), (context, packet))
HAVREL_FORWARD(int, av_seek_frame, (AVFormatContext* context, int stream, int64_t timestamp, int flags),
               (context, stream, timestamp, flags))
HAVREL_FORWARD(int, av_write_trailer, (AVFormatContext* context), (context))
HAVREL_FORWARD(int, avformat_alloc_output_context2,
               (AVFormatContext** context, const AVOutputFormat* format, const char* formatName, const char* fileName),
               (context, format, formatName, fileName))
HAVREL_FORWARD(void, avformat_close_input, (AVFormatContext** context), (context))
HAVREL_FORWARD(int, avformat_find_stream_info, (AVFormatContext* context, AVDictionary** options), (context, options))
HAVREL_FORWARD(void, avformat_free_context, (AVFormatContext* context), (context))
HAVREL_FORWARD(AVStream*, avformat_new_stream, (AVFormatContext* context, const AVCodec* codec), (context, codec))
HAVREL_FORWARD(int, avformat_open_input,
               (AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options),
               (context, url, format, options))
HAVREL_FORWARD(int, avformat_write_header, (AVFormatContext* context, AVDictionary** options), (context, options))
HAVREL_FORWARD(int, avio_closep, (AVIOContext** context), (context))
HAVREL_FORWARD(int, avio_open, (AVIOContext** context, const char* url, int flags), (context, url, flags))
