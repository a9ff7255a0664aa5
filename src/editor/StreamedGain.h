#pragma once

#include "editor/WavFileWriter.h"

#include <QString>
#include <QtGlobal>

// Normalising a whole file without holding it: one pass over the decoder measures the range,
// a second decodes again and writes the file with one gain applied block by block. The
// samples, the measuring and the gain are those of the editor's normalise and loudness
// normalise, so the file written is the one the editor would save.
namespace StreamedGain {

// The range to change in seconds (rounded to the nearest frame); negative: the whole file.
struct SecondsRange {
    double start = -1;
    double end = -1;
};

// The gain that brings the range's highest peak (over all channels) to 'percent' of full
// scale; 1 for silence. False with 'error' when the file cannot be read.
bool peakGain(const QString& file, SecondsRange range, double percent, double& gain, QString& error);

// The gain that brings the range's integrated loudness (EBU R128) to 'targetLufs', lowered
// where the true peak would pass 'ceilingDbtp'; 1 for silence.
bool loudnessGain(const QString& file, SecondsRange range, double targetLufs, double ceilingDbtp, double& gain,
                  QString& error);

// Decodes 'file' again and writes it to 'target' as PCM WAV as 'output' says (the depth and
// the chunks to keep) with 'gain' over the range (beside the target and renamed over it
// once complete). 'frames' receives the frames written.
bool writeWithGain(const QString& file, SecondsRange range, double gain, const QString& target,
                   const WavFileWriter::Output& output, qint64& frames, QString& error);

}  // namespace StreamedGain
