#include "components/MultimediaAPI.h"

#include "core/CodePage.h"
#include "components/FileUtility.h"
#include "components/RiffReader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace MultimediaAPI {

namespace {

constexpr uint32_t kWave = RiffReader::fourCC("WAVE");
constexpr uint32_t kFmt = RiffReader::fourCC("fmt ");
constexpr uint32_t kData = RiffReader::fourCC("data");
constexpr uint32_t kBext = RiffReader::fourCC("bext");
constexpr uint32_t kCart = RiffReader::fourCC("cart");
constexpr int kFormatBlockSize = 18;

QString blanks(int width)
{
    return QString(width, QLatin1Char(' '));
}

// A fixed-width text field: its bytes (up to the first NUL when 'cutAtNul'), decoded, and
// filled up with blanks to its width. The decoder sees the field's own bytes only, so a
// field without a NUL ends at its width.
QString fixedText(const char* bytes, int width, bool cutAtNul)
{
    int length = width;
    if (cutAtNul) {
        const void* nul = std::memchr(bytes, 0, size_t(width));
        if (nul)
            length = int(static_cast<const char*>(nul) - bytes);
    }
    QString text = CodePage::decode(QByteArrayView(bytes, length));
    if (text.size() > width)
        text.truncate(width);
    if (text.size() < width)
        text += blanks(int(width - text.size()));
    return text;
}

// Lays a fixed-width text back out as the bytes a field of an unread chunk holds (the
// initial blanks), so a short chunk leaves the fields it does not cover as they were.
void putBlanks(char* bytes, int width)
{
    std::memset(bytes, ' ', size_t(width));
}

// Reads a chunk's variable part (after its fixed part): at most kMaxVariableText bytes, and
// what the file still holds of them when it ends first (a recording cut off while it was
// written). False only when the file cannot be read.
bool readVariablePart(RiffReader& reader, const RiffReader::Chunk& chunk, int fixedSize, QByteArray& out)
{
    out.clear();
    if (chunk.size <= uint32_t(fixedSize))
        return true;
    const qint64 wanted = std::min<qint64>(qint64(chunk.size) - fixedSize, kMaxVariableText);
    const qint64 present = std::clamp<qint64>(chunk.available - fixedSize, 0, wanted);
    out.resize(present);
    const qint64 got = present > 0 ? reader.read(out.data(), present) : 0;
    if (got < 0) {
        out.clear();
        return false;
    }
    out.resize(got);
    return true;
}

// Finds the named subchunk of the RIFF WAVE chunk and reads up to 'fixedSize' bytes of it
// over 'fixed'. A chunk that the file's end cuts short gives the bytes that are there; the
// rest of 'fixed' stays as it was. The chunk found, or a status other than Ok when there is
// none, it is empty, or nothing of it could be read.
RiffReader::Status readFixedPart(RiffReader& reader, const QString& path, uint32_t id, char* fixed, int fixedSize,
                                 RiffReader::Chunk& chunk, qint64& got)
{
    got = 0;
    if (FileUtility::fileLength(path) <= 0)
        return RiffReader::CannotOpen;
    RiffReader::Status status = reader.open(path);
    if (status != RiffReader::Ok)
        return status;
    RiffReader::Chunk riff;
    status = reader.descendRiff(riff, kWave);
    if (status != RiffReader::Ok)
        return status;
    status = reader.descend(chunk, riff, id);
    if (status != RiffReader::Ok)
        return status;
    if (chunk.size == 0)
        return RiffReader::ChunkNotFound;
    const qint64 wanted = std::min<qint64>(chunk.size, fixedSize);
    got = reader.read(fixed, std::min(wanted, chunk.available));
    if (got < 0) {
        got = 0;
        return RiffReader::CannotRead;
    }
    return got > 0 ? RiffReader::Ok : RiffReader::CannotRead;
}

QString stripBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// The bext chunk's fixed part laid out as it is on disk.
void bextInitialBytes(char* b)
{
    std::memset(b, 0, BextChunkInfo::kFixedSize);
    putBlanks(b, 256 + 32 + 32 + 10 + 8);
    putBlanks(b + 412, 190);
}

void bextFromBytes(const char* b, BextChunkInfo& info)
{
    info.Description = fixedText(b, 256, true);
    info.Originator = fixedText(b + 256, 32, true);
    info.OriginatorReference = fixedText(b + 288, 32, true);
    info.OriginationDate = fixedText(b + 320, 10, true);
    info.OriginationTime = fixedText(b + 330, 8, true);
    info.TimeReferenceLow = qFromLittleEndian<uint32_t>(b + 338);
    info.TimeReferenceHigh = qFromLittleEndian<uint32_t>(b + 342);
    info.Version = qFromLittleEndian<uint16_t>(b + 346);
    std::memcpy(info.UMID.data(), b + 348, 64);
    info.Reserved = fixedText(b + 412, 190, false);
}

// Offsets of the cart chunk's fixed part.
struct CartText {
    int offset;
    int width;
    QString CartChunkInfo::*field;
};
const CartText kCartTexts[] = {
    {0, 4, &CartChunkInfo::Version},
    {4, 64, &CartChunkInfo::Title},
    {68, 64, &CartChunkInfo::Artist},
    {132, 64, &CartChunkInfo::CutID},
    {196, 64, &CartChunkInfo::ClientID},
    {260, 64, &CartChunkInfo::Category},
    {324, 64, &CartChunkInfo::Classification},
    {388, 64, &CartChunkInfo::OutCue},
    {452, 10, &CartChunkInfo::StartDate},
    {462, 8, &CartChunkInfo::StartTime},
    {470, 10, &CartChunkInfo::EndDate},
    {480, 8, &CartChunkInfo::EndTime},
    {488, 64, &CartChunkInfo::ProducerAppID},
    {552, 64, &CartChunkInfo::ProducerAppVersion},
    {616, 64, &CartChunkInfo::UserDef},
    {748, 276, &CartChunkInfo::Reserved},
    {1024, 1024, &CartChunkInfo::URL},
};
constexpr int kCartLevelReference = 680;
constexpr int kCartPostTimers = 684;

void cartInitialBytes(char* b)
{
    std::memset(b, ' ', CartChunkInfo::kFixedSize);
    std::memset(b + kCartLevelReference, 0, 4);
    for (int i = 0; i < CartChunkInfo::kTimerCount; ++i)
        std::memset(b + kCartPostTimers + i * 8 + 4, 0xff, 4);
}

void cartFromBytes(const char* b, CartChunkInfo& info)
{
    for (const CartText& t : kCartTexts)
        info.*t.field = fixedText(b + t.offset, t.width, t.field != &CartChunkInfo::Version);
    info.LevelReference = qFromLittleEndian<int32_t>(b + kCartLevelReference);
    for (int i = 0; i < CartChunkInfo::kTimerCount; ++i) {
        const char* timer = b + kCartPostTimers + i * 8;
        info.PostTimer[size_t(i)].Usage = fixedText(timer, 4, false);
        info.PostTimer[size_t(i)].Value = qFromLittleEndian<int32_t>(timer + 4);
    }
}

}  // namespace

BextChunkInfo::BextChunkInfo()
{
    clear();
}

void BextChunkInfo::clear()
{
    char bytes[kFixedSize];
    bextInitialBytes(bytes);
    bextFromBytes(bytes, *this);
}

CartChunkInfo::CartChunkInfo()
{
    clear();
}

void CartChunkInfo::clear()
{
    char bytes[kFixedSize];
    cartInitialBytes(bytes);
    cartFromBytes(bytes, *this);
}

int32_t ReadWaveHeader(const QString& path, WaveFormatEx& format, uint32_t& dataLength)
{
    dataLength = 0;
    if (FileUtility::fileLength(path) <= 0)
        return -1;
    RiffReader reader;
    if (reader.open(path) != RiffReader::Ok)
        return -1;
    RiffReader::Chunk riff;
    RiffReader::Status status = reader.descendRiff(riff, kWave);
    if (status != RiffReader::Ok)
        return status;
    RiffReader::Chunk fmt;
    status = reader.descend(fmt, riff, kFmt);
    if (status != RiffReader::Ok)
        return status;
    if (fmt.size == 0)
        return 0;

    // Laid out as on disk, so that a "fmt " chunk shorter than the block (the 16-byte PCM
    // form) leaves the fields it does not hold as the caller had them.
    char block[kFormatBlockSize];
    qToLittleEndian<uint16_t>(format.wFormatTag, block);
    qToLittleEndian<uint16_t>(format.nChannels, block + 2);
    qToLittleEndian<uint32_t>(format.nSamplesPerSec, block + 4);
    qToLittleEndian<uint32_t>(format.nAvgBytesPerSec, block + 8);
    qToLittleEndian<uint16_t>(format.nBlockAlign, block + 12);
    qToLittleEndian<uint16_t>(format.wBitsPerSample, block + 14);
    qToLittleEndian<uint16_t>(format.cbSize, block + 16);
    const qint64 wanted = std::min<qint64>(fmt.size, kFormatBlockSize);
    if (fmt.available < wanted || reader.read(block, wanted) != wanted)
        return -1;
    format.wFormatTag = qFromLittleEndian<uint16_t>(block);
    format.nChannels = qFromLittleEndian<uint16_t>(block + 2);
    format.nSamplesPerSec = qFromLittleEndian<uint32_t>(block + 4);
    format.nAvgBytesPerSec = qFromLittleEndian<uint32_t>(block + 8);
    format.nBlockAlign = qFromLittleEndian<uint16_t>(block + 12);
    format.wBitsPerSample = qFromLittleEndian<uint16_t>(block + 14);
    format.cbSize = qFromLittleEndian<uint16_t>(block + 16);

    // The "data" chunk is searched from the first subchunk, wherever "fmt " was.
    reader.ascend(fmt);
    if (reader.seek(riff.dataOffset + 4) == RiffReader::Ok) {
        RiffReader::Chunk data;
        if (reader.descend(data, riff, kData) == RiffReader::Ok)
            dataLength = uint32_t(std::min<qint64>(data.available, UINT32_MAX));
    }
    return 0;
}

float GetWaveDuration(const QString& path)
{
    WaveFormatEx format;
    uint32_t dataLength = 0;
    if (ReadWaveHeader(path, format, dataLength) != 0 || format.nAvgBytesPerSec == 0)
        return 0.0f;
    return float(double(dataLength) / double(format.nAvgBytesPerSec));
}

bool ReadBextChunk(const QString& path, BextChunkInfo& info, QString& codingHistory)
{
    info.clear();
    codingHistory.clear();
    char fixed[BextChunkInfo::kFixedSize];
    bextInitialBytes(fixed);
    RiffReader reader;
    RiffReader::Chunk chunk;
    qint64 got = 0;
    const RiffReader::Status status =
        readFixedPart(reader, path, kBext, fixed, BextChunkInfo::kFixedSize, chunk, got);
    if (got > 0)
        bextFromBytes(fixed, info);
    if (status != RiffReader::Ok)
        return false;
    QByteArray rest;
    const bool read = readVariablePart(reader, chunk, BextChunkInfo::kFixedSize, rest);
    codingHistory = CodePage::decode(rest);
    return read;
}

bool ReadCartChunk(const QString& path, CartChunkInfo& info, QString& tagText)
{
    info.clear();
    tagText.clear();
    char fixed[CartChunkInfo::kFixedSize];
    cartInitialBytes(fixed);
    RiffReader reader;
    RiffReader::Chunk chunk;
    qint64 got = 0;
    const RiffReader::Status status =
        readFixedPart(reader, path, kCart, fixed, CartChunkInfo::kFixedSize, chunk, got);
    if (got > 0)
        cartFromBytes(fixed, info);
    if (status != RiffReader::Ok)
        return false;
    QByteArray rest;
    const bool read = readVariablePart(reader, chunk, CartChunkInfo::kFixedSize, rest);
    const qsizetype nul = rest.indexOf('\0');
    if (nul >= 0)
        tagText = CodePage::decode(QByteArrayView(rest).first(nul));
    else
        tagText = stripBlanks(CodePage::decode(rest));
    return read;
}

}  // namespace MultimediaAPI
