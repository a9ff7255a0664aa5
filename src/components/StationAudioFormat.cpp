/*
 * Turns a station audio format into five comma-separated integers and back. fromText asks
 * brGeneral::CommaSeparatedIntegers for five values and returns a format only when isValid accepts
 * them.
 */
#include "components/StationAudioFormat.h"

#include "components/GeneralLibrary.h"

QString StationAudioFormat::toText() const
{
    return QStringLiteral("%1,%2,%3,%4,%5").arg(FormatTag).arg(SampleRate).arg(Channels).arg(BitsPerSample).arg(BitRate);
}

std::optional<StationAudioFormat> StationAudioFormat::fromText(const QString& text)
{
    const std::optional<QList<int>> values = brGeneral::CommaSeparatedIntegers(text, 5);
    if (!values)
        return std::nullopt;
    // The values are taken in the order toText writes them. For example, "1,44100,2,16,0" becomes
    // 16-bit stereo PCM at 44100 Hz.
    const StationAudioFormat format{values->at(0), values->at(1), values->at(2), values->at(3), values->at(4)};
    if (!format.isValid())
        return std::nullopt;
    return format;
}

bool StationAudioFormat::isValid() const
{
    // A rate of 500 fails here.
    return FormatTag > 0 && FormatTag <= 0xFFFF && SampleRate >= 1000 && SampleRate <= 384000 && Channels >= 1 &&
           Channels <= 8 && BitsPerSample >= 0 && BitsPerSample <= 32 && BitRate >= 0;
}
