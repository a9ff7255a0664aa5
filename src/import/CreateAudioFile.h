#pragma once

#include <QString>

namespace MultimediaAPI {

// Writes an empty WAV file (RIFF "WAVE", a 'fmt ' chunk for the format tag at this rate and
// channel count, an empty 'data' chunk). False for an empty name, a zero rate or channel
// count, or a tag we have no encoder for. True otherwise, also when the encoder cannot
// produce the tag at this rate or channel count: then no file is written, and the caller
// finds that out when it opens the file.
bool CreateAudioFile(const QString& FileName, qint32 SampleRate, qint16 Channels, quint16 FormatTag);

}  // namespace MultimediaAPI
