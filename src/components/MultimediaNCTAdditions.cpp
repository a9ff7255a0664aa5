/*
 * Describes any audio file the project's decoder can open as an AudioFormatNCT. formatFromSource
 * chooses the format type and codec settings from the container and codec name.
 * GetAudioFileFormatNCT opens the file, builds the format, reports the length in frames and writes
 * start and finish lines to the debug log. GetAudioFileDurationNCT returns the decoder's duration
 * in seconds.
 */
#include "components/MultimediaNCTAdditions.h"

#include "core/DiagnosticLog.h"
#include "components/FileUtility.h"
#include "components/AudioDecoder.h"

#include <QFileInfo>

using brGeneral::WriteDebugLine;

namespace MultimediaNCTAdditions {

AudioFormatNCT formatFromSource(const QString& FileName, const AudioCodec::SourceInfo& info, bool Flag)
{
    // The extension only decides between MP2 and MP3 for MPEG audio.
    const QString extension = QFileInfo(FileName).suffix().toLower();
    AudioFormatNCT format;
    // A WAV source keeps its own format tag and bit depth. Only G.726 ADPCM also gets a bit rate.
    if (info.container == "wav") {
        format.FormatType = AudioFormatNCT::TypeWav;
        format.FormatTag = int(info.formatTag);
        format.BitsPerSample = info.bitsPerSample;
        if (info.codecName.startsWith("adpcm_g726"))
            format.BitRate = int(info.bitRate / 1000);
    } else if (info.codecName == "mp3float" || info.codecName == "mp3" || info.mpegLayer2) {
        // The extension wins over the decoder's layer flag, so an .mp3 file holding layer 2 is
        // typed MP3. Other extensions fall back to the flag.
        if (extension == "mp2")
            format.FormatType = AudioFormatNCT::TypeMp2;
        else if (extension == "mp3" || extension == "mpc")
            format.FormatType = AudioFormatNCT::TypeMp3;
        else
            format.FormatType = info.mpegLayer2 ? AudioFormatNCT::TypeMp2 : AudioFormatNCT::TypeMp3;
        // Integer division turns bit/s into kbit/s and truncates, so 127999 gives 127.
        format.BitRate = int(info.bitRate / 1000);
    } else if (info.codecName == "vorbis" || info.codecName.startsWith("wmav")) {
        format.FormatType = info.codecName == "vorbis" ? AudioFormatNCT::TypeOggVorbis : AudioFormatNCT::TypeWma;
        // Without Flag, BitRate stays 0 for these types.
        if (Flag)
            format.BitRate = int(info.bitRate / 1000);
    } else {
        // Anything else we can decode (FLAC, AAC, ...) is written as 16-bit PCM WAV.
        format.FormatType = AudioFormatNCT::TypeWav;
        format.FormatTag = 1;
        format.BitsPerSample = 16;
    }
    format.SampleRate = info.sampleRate;
    format.Channels = info.channels;
    format.CodecName = info.codecName;
    return format;
}

std::optional<AudioFormatNCT> GetAudioFileFormatNCT(const QString& FileName, qint64& Samples, bool Flag)
{
    WriteDebugLine("Started GetAudioFileFormatNCT " + FileName);
    Samples = 0;
    if (FileUtility::fileLength(FileName) <= 0) {
        WriteDebugLine("Finish GetAudioFileFormatNCT (Filelength <=0)");
        return std::nullopt;
    }
    AudioCodec::Decoder reader;
    // The second argument is set for .wma files in any letter case, as in GetAudioFileDurationNCT.
    if (!reader.open(FileName, QFileInfo(FileName).suffix().toLower() == "wma")) {
        WriteDebugLine("Finish GetAudioFileFormatNCT (err: " + reader.errorText() + ")");
        return std::nullopt;
    }
    const AudioCodec::SourceInfo& info = reader.info();
    const AudioFormatNCT format = formatFromSource(FileName, info, Flag);
    // Samples is only set after a successful open, so every failure leaves it at the 0 set above.
    Samples = info.lengthFrames;
    reader.close();
    WriteDebugLine("Finish GetAudioFileFormatNCT Samples:" + QString::number(Samples));
    return format;
}

double GetAudioFileDurationNCT(const QString& FileName)
{
    if (FileUtility::fileLength(FileName) <= 0)
        return -1;
    AudioCodec::Decoder reader;
    // WMA headers only estimate the length: count it.
    if (!reader.open(FileName, QFileInfo(FileName).suffix().toUpper() == "WMA"))
        return -1;
    // durationMs is in milliseconds, so 183500 gives 183.5 seconds.
    return reader.info().durationMs / 1000.0;
}

}  // namespace MultimediaNCTAdditions
