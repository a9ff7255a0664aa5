#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

// A reader of RIFF files over a plain file, with the services the WAV readers need: open,
// descend into a chunk, ascend out of it, read, seek, close. It never reads past the end of
// the file or of the chunk that holds the one being searched, whatever lengths the file
// declares, and it never reads a chunk's data unless asked to.
//
// Files met in practice break the format in known ways, and the reader takes them as they
// come:
// - a chunk of odd length is followed by a pad byte; when the writer left the pad byte out
//   (the byte after the chunk already starts a chunk name) the next chunk is taken from there;
// - a chunk whose declared length runs past the end of its parent or of the file ends there;
// - a RIFF chunk declaring a length of 0 (a writer that never came back to fill it in) holds
//   the rest of the file.
class RiffReader {
public:
    // Status codes: 0 is success, anything else names the service that failed.
    enum Status : int32_t {
        Ok = 0,
        CannotOpen = 257,
        CannotRead = 259,
        CannotSeek = 262,
        ChunkNotFound = 265,
    };

    struct Chunk {
        uint32_t id = 0;          // chunk name, as four bytes read little-endian
        uint32_t size = 0;        // length the chunk declares for its data
        uint32_t formType = 0;    // RIFF and LIST chunks: the form type after the length
        qint64 dataOffset = 0;    // where the data begins in the file
        qint64 available = 0;     // bytes of the data that lie inside the parent and the file
        qint64 end = 0;           // where the next chunk begins (after any pad byte)
    };

    // The chunk name "abcd" as the reader holds it.
    static constexpr uint32_t fourCC(const char (&name)[5])
    {
        return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
               uint32_t(uint8_t(name[3])) << 24;
    }

    RiffReader() = default;
    ~RiffReader();
    RiffReader(const RiffReader&) = delete;
    RiffReader& operator=(const RiffReader&) = delete;

    // Opens the file read-only; the position is at its start.
    Status open(const QString& path);
    void close();
    bool isOpen() const;
    qint64 fileSize() const { return m_fileSize; }

    // Searches from the current position, at the top level of the file, for a RIFF chunk of
    // this form type, and stops at the start of its data after the form type.
    Status descendRiff(Chunk& out, uint32_t formType);

    // Searches from the current position, inside 'parent', for the subchunk with this name,
    // and stops at the start of its data.
    Status descend(Chunk& out, const Chunk& parent, uint32_t id);

    // Moves to where the chunk after 'chunk' begins.
    Status ascend(const Chunk& chunk);

    // Reads up to 'length' bytes at the current position, never past the end of the file.
    // The number of bytes read, or -1 when the file cannot be read.
    qint64 read(char* buffer, qint64 length);

    // Moves to a position inside the file (the end of the file included).
    Status seek(qint64 position);
    qint64 position() const { return m_position; }

private:
    // Reads a chunk header at 'position' if 8 bytes of it lie before 'limit'.
    bool readHeader(qint64 position, qint64 limit, Chunk& out);
    // Where the chunk after 'chunk' begins, inside 'limit'.
    qint64 nextChunkOffset(const Chunk& chunk, qint64 limit);
    bool looksLikeChunkName(qint64 position, qint64 limit);
    qint64 readAt(qint64 position, char* buffer, qint64 length);

    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_position = 0;
};
