#pragma once

#include "editor/AudioBlocks.h"
#include "editor/ProcessControl.h"

#include <QString>

// Whole audio files read into the editor's blocks, for the commands that insert another
// file or another cart's audio.
namespace AudioFileReader {

// Whether the file can be read as audio: its header is read, nothing decoded. 'error' says
// why not.
bool isAudio(const QString& path, QString& error);

// The whole file decoded in the given format (other rates and channel counts converted on
// the way). Null when stopped (ProcessControl) or failed ('error' says why).
AudioVersion read(const QString& path, int sampleRate, int channels, ProcessControl& control, QString& error);

}  // namespace AudioFileReader
