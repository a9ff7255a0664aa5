/*
 * Shared helpers: the text of an FFmpeg error code, and a one-time lowering of FFmpeg's log level
 * so that only fatal messages are shown.
 */
#include "components/AudioCodec.h"

#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace AudioCodec {

QString errorString(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return QString::fromUtf8(text);
}

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace AudioCodec
