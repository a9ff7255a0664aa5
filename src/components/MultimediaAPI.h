#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The program's own readers of RIFF WAVE files: the format block and audio length, the
// playing time, and the broadcast metadata chunks ("bext", "cart"). They read chunk headers
// and the chunks they want, never the audio data, and never change the file. Each opens the
// file read-only and closes it before it returns.
namespace MultimediaAPI {

// The format block of a "fmt " chunk: the first 18 bytes, little-endian on disk.
struct WaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

// The fixed 602-byte part of a "bext" chunk (version 1 layout). Texts hold exactly the
// width they have on disk, padded with blanks, decoded from the program's code page.
struct BextChunkInfo {
    static constexpr int kFixedSize = 602;

    QString Description;          // 256
    QString Originator;           // 32
    QString OriginatorReference;  // 32
    QString OriginationDate;      // 10
    QString OriginationTime;      // 8
    uint32_t TimeReferenceLow = 0;
    uint32_t TimeReferenceHigh = 0;
    uint16_t Version = 0;
    std::array<uint8_t, 64> UMID{};
    QString Reserved;  // 190

    BextChunkInfo();
    void clear();  // every field back to its initial value
};

// One post timer of a "cart" chunk: a usage code and a sample position (-1: unused).
struct CartTimer {
    QString Usage;  // 4
    int32_t Value = -1;
};

// The fixed 2,048-byte part of a "cart" chunk. Texts as in BextChunkInfo.
struct CartChunkInfo {
    static constexpr int kFixedSize = 2048;
    static constexpr int kTimerCount = 8;

    QString Version;             // 4
    QString Title;               // 64
    QString Artist;              // 64
    QString CutID;               // 64
    QString ClientID;            // 64
    QString Category;            // 64
    QString Classification;      // 64
    QString OutCue;              // 64
    QString StartDate;           // 10
    QString StartTime;           // 8
    QString EndDate;             // 10
    QString EndTime;             // 8
    QString ProducerAppID;       // 64
    QString ProducerAppVersion;  // 64
    QString UserDef;             // 64
    int32_t LevelReference = 0;
    std::array<CartTimer, kTimerCount> PostTimer;
    QString Reserved;  // 276
    QString URL;       // 1024

    CartChunkInfo();
    void clear();
};

// The most coding history or tag text returned, whatever the chunk's length.
constexpr int kMaxVariableText = 32000;

// Reads the format block and the length of the "data" chunk (0 when there is none; when the
// chunk claims more than the file holds, the bytes the file holds). 0 when the file was
// opened and walked; -1 when it is empty, missing or cannot be opened or its format block
// cannot be read; otherwise the RiffReader status of the step that failed.
int32_t ReadWaveHeader(const QString& path, WaveFormatEx& format, uint32_t& dataLength);

// Playing time in seconds: data length over average bytes per second. 0 when the header
// cannot be read or declares no byte rate.
float GetWaveDuration(const QString& path);

// Clears 'info' and 'codingHistory', then fills them from the file's "bext" chunk. True when
// the chunk was found and read; a chunk that the file's end cuts short gives the fields it
// holds (the others keep their initial values) and counts as read.
bool ReadBextChunk(const QString& path, BextChunkInfo& info, QString& codingHistory);

// Clears 'info' and 'tagText', then fills them from the file's "cart" chunk. True when the
// chunk was found and read; a chunk cut short reads as ReadBextChunk's does.
bool ReadCartChunk(const QString& path, CartChunkInfo& info, QString& tagText);

}  // namespace MultimediaAPI
