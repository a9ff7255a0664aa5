#pragma once

#include "editor/AudioBlocks.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// Writing the editor's audio as a PCM WAV file. The samples are read a block at a time, so
// long silence (a view, not samples, until here) never has to be held whole, and a file
// is written beside its name and renamed over it only once complete.
namespace WavFileWriter {

// How a file is written: its sample depth (16 or 24 bits), whether the rounding to that
// depth is dithered (only when the user chose a depth below the source's), and chunks of the
// source to keep (whole chunks as they were on disk: name, length, data).
struct Output {
    int bits = 16;
    bool dither = false;
    std::vector<QByteArray> chunks;
};

// The depth a source of 'bitsPerSample' keeps: 24 bits for anything finer than 16.
int depthFor(int bitsPerSample);

// The chunks of a WAV file that describe its audio rather than hold it ("bext", "cart",
// "LIST", "iXML", "axml"), whole; none for a file that is not a WAV file.
std::vector<QByteArray> metadataChunks(const QString& path);

// A file written as its samples come (interleaved floats), its header completed at the end.
// Nothing is at 'path' until finish() succeeds; dropped unfinished, the file is as it was.
class Stream {
public:
    Stream(const QString& path, int sampleRate, int channels, const Output& output);
    ~Stream();
    // False with 'error' (the reasons are write()'s).
    bool open(QString& error);
    bool append(const float* samples, qint64 frames, QString& error);
    bool finish(QString& error);
    qint64 frames() const;

private:
    bool writeHead(QString& error);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// False with 'error' (why it failed: the system's reason for a failed write, such as a full
// disk, or that there was not enough memory); the file at 'path' is then as it was.
bool write(const AudioVersion& audio, const QString& path, const Output& output, QString& error);

}  // namespace WavFileWriter
