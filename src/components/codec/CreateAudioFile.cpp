/*
 * Writes a WAV file holding only a format for a given format tag. It checks the arguments, looks
 * the tag up in WavFormatTags, asks the encoder whether it takes the rate, channels and bit rate,
 * then opens an AudioCodec::Encoder and finishes it at once without writing audio. Each refusal
 * logs its reason and returns false; the encoder check comes before the file is opened.
 */
#include "components/codec/CreateAudioFile.h"

#include "core/DiagnosticLog.h"
#include "components/AudioEncoder.h"
#include "components/codec/WavFormatTags.h"

using brGeneral::WriteDebugLine;

namespace MultimediaAPI {

namespace {
// The code the compression manager answers for a tag it has no driver for.
constexpr int kNotPossible = 512;
}  // namespace

bool CreateAudioFile(const QString& FileName, qint32 SampleRate, qint16 Channels, quint16 FormatTag)
{
    WriteDebugLine("Start CreateAudioFile");
    if (FileName.isEmpty()) {
        WriteDebugLine("Exit CreateAudioFile (Filename = \"\")");
        return false;
    }
    if (SampleRate == 0) {
        WriteDebugLine("Exit CreateAudioFile (SampleRate = 0)");
        return false;
    }
    if (Channels == 0) {
        WriteDebugLine("Exit CreateAudioFile (Channels = 0)");
        return false;
    }
    // A negative rate or channel count is logged with the same kNotPossible code that a failed tag
    // lookup uses.
    if (SampleRate < 0 || Channels < 0) {
        WriteDebugLine("Exit CreateAudioFile (acmFormatSuggestFailed. rc = " + QString::number(kNotPossible));
        return false;
    }
    const WavFormatTags::TagInfo tag = WavFormatTags::find(FormatTag);
    // find answers tag 0 both for a tag it does not know and for one whose encoder is not present.
    if (tag.tag == 0) {
        WriteDebugLine("Exit CreateAudioFile (acmFormatTagDetails failed. rc = " + QString::number(kNotPossible));
        return false;
    }
    AudioCodec::EncoderSettings settings;
    settings.container = "wav";
    settings.encoder = tag.encoder;
    settings.formatTag = FormatTag;
    settings.sampleRate = SampleRate;
    settings.channels = Channels;
    // Passing 0 bits per sample makes g72xBitRate use the tag's own code size. For example, tag
    // 0x40 (4 bits) at 8000 Hz gives 32000. For an encoder other than g726 it gives 0.
    settings.bitRate = WavFormatTags::g72xBitRate(tag, SampleRate, 0);
    if (!AudioCodec::Encoder::canEncode(settings.encoder, SampleRate, Channels, settings.bitRate)) {
        WriteDebugLine("Exit CreateAudioFile (no " + tag.name + " format at " + QString::number(SampleRate) + " Hz, "
                       + QString::number(Channels) + " channel(s))");
        return false;
    }
    AudioCodec::Encoder writer;
    // No frames are written between open and finish, so the file holds only its format and an
    // empty data part.
    if (!writer.open(FileName, settings) || !writer.finish()) {
        WriteDebugLine("Exit CreateAudioFile (the file could not be written: " + writer.errorText() + ")");
        return false;
    }
    WriteDebugLine("Finish CreateAudioFile");
    return true;
}

}  // namespace MultimediaAPI
