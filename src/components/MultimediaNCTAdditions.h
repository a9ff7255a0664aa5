#pragma once

#include <QString>

#include <optional>

// The destination (or a source's) audio format: a format type, the rate, the channels and
// three codec settings.
struct AudioFormatNCT {
    // Format types.
    static constexpr int TypeWav = 2;
    static constexpr int TypeMp3 = 4;
    static constexpr int TypeOggVorbis = 8;
    static constexpr int TypeWma = 16;
    static constexpr int TypeMp2 = 32;

    int FormatType = 0;
    int SampleRate = 0;
    int Channels = 0;
    // Codec settings: the bit rate in kbit/s (compressed types, and the code rate of the
    // G.72x WAV tags), the bits per sample (WAV) and the WAV format tag.
    int BitRate = 0;
    int BitsPerSample = 0;
    int FormatTag = 0;
    QString CodecName;  // the decoder's name, for display

    bool hasCodecSettings() const { return BitRate > 0 || BitsPerSample > 0 || FormatTag > 0; }
};

namespace AudioCodec {
struct SourceInfo;
}

namespace MultimediaNCTAdditions {

// The format object for what a decoder found in a file (see GetAudioFileFormatNCT).
AudioFormatNCT formatFromSource(const QString& FileName, const AudioCodec::SourceInfo& info, bool Flag = true);

// The format of any readable audio file and its length in frames (Samples). Nothing when the
// file cannot be read. With Flag the bit rate of Ogg Vorbis and WMA files is copied into the
// format; without it those are left at 0 so a writer uses its default.
std::optional<AudioFormatNCT> GetAudioFileFormatNCT(const QString& FileName, qint64& Samples, bool Flag = true);

// The duration in seconds; -1 when the file cannot be read.
double GetAudioFileDurationNCT(const QString& FileName);


}  // namespace MultimediaNCTAdditions
