#pragma once

#include <QString>

namespace MultimediaAPI {

// Writes an empty WAV file (RIFF "WAVE", a 'fmt ' chunk for the format tag at this rate and
// channel count, an empty 'data' chunk). True only when the file was written: false for an
// empty name, a zero rate or channel count, a tag we have no encoder for, a rate or channel
// count the encoder cannot produce, or a file that could not be written.
bool CreateAudioFile(const QString& FileName, qint32 SampleRate, qint16 Channels, quint16 FormatTag);

}  // namespace MultimediaAPI
