/*
 * Walks RIFF chunk headers straight from the file, keeping its own read position. Every read is
 * bounded by the file size and by the limit the caller passes. descendRiff and descend scan header
 * by header from that position, stepping with nextChunkOffset, and leave the position at the found
 * chunk's data. ascend jumps to the chunk's end. read and seek move the same position, so a caller
 * descends, reads, then ascends or seeks before the next descend.
 */
#include "components/RiffReader.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr uint32_t kRiff = RiffReader::fourCC("RIFF");

bool isNameByte(uint8_t b)
{
    // A zero pad byte falls outside this range, which lets nextChunkOffset tell a pad byte from a
    // chunk name.
    return b >= 0x20 && b <= 0x7e;
}

}  // namespace

RiffReader::~RiffReader()
{
    close();
}

RiffReader::Status RiffReader::open(const QString& path)
{
    close();
    m_file.setFileName(path);
    if (path.isEmpty() || !m_file.open(QIODevice::ReadOnly))
        return CannotOpen;
    m_fileSize = m_file.size();
    m_position = 0;
    return Ok;
}

void RiffReader::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_fileSize = 0;
    m_position = 0;
}

bool RiffReader::isOpen() const
{
    return m_file.isOpen();
}

qint64 RiffReader::readAt(qint64 position, char* buffer, qint64 length)
{
    if (position < 0 || position > m_fileSize)
        return -1;
    // The length is clamped to the file's end, so a read at fileSize returns 0 instead of failing.
    length = std::min(length, m_fileSize - position);
    if (length <= 0)
        return 0;
    if (!m_file.seek(position))
        return -1;
    return m_file.read(buffer, length);
}

bool RiffReader::readHeader(qint64 position, qint64 limit, Chunk& out)
{
    limit = std::min(limit, m_fileSize);
    if (position < 0 || position + 8 > limit)
        return false;
    char header[8];
    if (readAt(position, header, 8) != 8)
        return false;
    out = Chunk{};
    out.id = qFromLittleEndian<uint32_t>(header);
    out.size = qFromLittleEndian<uint32_t>(header + 4);
    out.dataOffset = position + 8;
    // A declared size past the limit is cut. For example, size 1000 at data offset 100 in a
    // 600-byte file leaves 500 available.
    out.available = std::min<qint64>(out.size, limit - out.dataOffset);
    return true;
}

bool RiffReader::looksLikeChunkName(qint64 position, qint64 limit)
{
    limit = std::min(limit, m_fileSize);
    if (position + 8 > limit)
        return false;
    char name[4];
    if (readAt(position, name, 4) != 4)
        return false;
    return std::all_of(name, name + 4, [](char c) { return isNameByte(uint8_t(c)); });
}

qint64 RiffReader::nextChunkOffset(const Chunk& chunk, qint64 limit)
{
    limit = std::min(limit, m_fileSize);
    const qint64 unpadded = chunk.dataOffset + qint64(chunk.size);
    if ((chunk.size & 1) == 0 || unpadded >= limit)
        return std::min(unpadded, limit);
    // For example, size 5 at data offset 12 ends unpadded at 17 and padded at 18.
    const qint64 padded = unpadded + 1;
    if (padded >= limit)
        return limit;
    // The pad byte is the rule, so it wins unless the chunk starts right after the data and
    // nothing starts after the pad byte: a writer that left the pad out.
    auto plausible = [&](qint64 at) {
        if (!looksLikeChunkName(at, limit))
            return 0;
        Chunk next;
        if (!readHeader(at, limit, next))
            return 0;
        // The score is 2 for a name whose declared size fits inside the limit, 1 for a name whose
        // size runs past it, and 0 for no name.
        return next.dataOffset + qint64(next.size) <= limit ? 2 : 1;
    };
    // Writers fill the pad byte with 0, which no chunk name starts with.
    const int atPad = plausible(padded);
    if (atPad == 2)
        return padded;
    const int atData = plausible(unpadded);
    // The unpadded offset wins only when something there looks like a chunk at least as well as at
    // the pad. For example, atPad 0 with atData 1 gives unpadded; both 0 keeps the pad.
    return atData > 0 && atData >= atPad ? unpadded : padded;
}

RiffReader::Status RiffReader::descendRiff(Chunk& out, uint32_t formType)
{
    if (!isOpen())
        return CannotRead;
    qint64 at = m_position;
    Chunk chunk;
    while (readHeader(at, m_fileSize, chunk)) {
        // A RIFF size of 0 is taken to hold the rest of the file, so its form type can still be
        // read.
        if (chunk.id == kRiff && chunk.size == 0)
            chunk.available = m_fileSize - chunk.dataOffset;
        if (chunk.id == kRiff && chunk.available >= 4) {
            char form[4];
            if (readAt(chunk.dataOffset, form, 4) != 4)
                return CannotRead;
            chunk.formType = qFromLittleEndian<uint32_t>(form);
            if (chunk.formType == formType) {
                chunk.end = nextChunkOffset(chunk, m_fileSize);
                if (chunk.size == 0)
                    chunk.end = m_fileSize;
                out = chunk;
                // The position moves past the 4-byte form type, ready for descend to scan the
                // subchunks.
                m_position = chunk.dataOffset + 4;
                return Ok;
            }
        }
        // Non-RIFF chunks and RIFF chunks of another form are stepped over.
        at = nextChunkOffset(chunk, m_fileSize);
    }
    return ChunkNotFound;
}

RiffReader::Status RiffReader::descend(Chunk& out, const Chunk& parent, uint32_t id)
{
    if (!isOpen())
        return CannotRead;
    const qint64 limit = std::min(parent.dataOffset + parent.available, m_fileSize);
    qint64 at = m_position;
    // A position before the parent's data gives ChunkNotFound instead of scanning from outside the
    // parent.
    if (at < parent.dataOffset)
        return ChunkNotFound;
    Chunk chunk;
    while (readHeader(at, limit, chunk)) {
        chunk.end = nextChunkOffset(chunk, limit);
        if (chunk.id == id) {
            out = chunk;
            m_position = chunk.dataOffset;
            return Ok;
        }
        at = chunk.end;
    }
    return ChunkNotFound;
}

RiffReader::Status RiffReader::ascend(const Chunk& chunk)
{
    // The end comes from descend or descendRiff. A default Chunk's end of 0 moves to the file's
    // start.
    return seek(chunk.end);
}

qint64 RiffReader::read(char* buffer, qint64 length)
{
    if (!isOpen() || length < 0)
        return -1;
    const qint64 got = readAt(m_position, buffer, length);
    if (got < 0)
        return -1;
    m_position += got;
    return got;
}

RiffReader::Status RiffReader::seek(qint64 position)
{
    if (!isOpen() || position < 0 || position > m_fileSize)
        return CannotSeek;
    m_position = position;
    return Ok;
}
