#pragma once

#include <QString>

#include <optional>

// An audio format as the station keeps it for the Reredurid and for recording: the WAV
// format tag (1 = PCM), sample rate, channels, bits per sample and, for compressed
// formats, the bit rate. Kept as "tag,rate,channels,bits,bitrate".
struct StationAudioFormat {
    int FormatTag = 1;
    int SampleRate = 44100;
    int Channels = 2;
    int BitsPerSample = 16;
    int BitRate = 0;

    QString toText() const;
    // Absent when the text is not such a format.
    static std::optional<StationAudioFormat> fromText(const QString& text);
    bool isValid() const;

    bool operator==(const StationAudioFormat&) const = default;
};
