#pragma once

// Small files the cart store's tests make for themselves: WAV audio and ZIP archives
// written byte by byte, so that an archive can say anything a hostile one could.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <optional>

namespace cartfiles {

inline void putLE16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void putLE32(QByteArray& out, quint32 v)
{
    putLE16(out, v & 0xFFFF);
    putLE16(out, v >> 16);
}

// A PCM 16-bit WAV file of a sine: 'ms' milliseconds at 'rate' Hz, 'channels' channels.
inline QByteArray sineWav(int ms = 300, int rate = 8000, int channels = 1, double frequency = 440.0)
{
    const quint32 frames = quint32(qint64(rate) * ms / 1000);
    const quint32 blockAlign = quint32(channels) * 2;
    const quint32 dataSize = frames * blockAlign;
    QByteArray out;
    out.append("RIFF");
    putLE32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    putLE32(out, 16);
    putLE16(out, 1);  // PCM
    putLE16(out, quint32(channels));
    putLE32(out, quint32(rate));
    putLE32(out, quint32(rate) * blockAlign);
    putLE16(out, blockAlign);
    putLE16(out, 16);
    out.append("data");
    putLE32(out, dataSize);
    for (quint32 f = 0; f < frames; ++f) {
        const auto sample = qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * f / rate)));
        for (int c = 0; c < channels; ++c)
            putLE16(out, quint16(sample));
    }
    return out;
}

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Raw deflate data (no zlib header or trailer), from Qt's zlib-wrapped compression.
inline QByteArray rawDeflate(const QByteArray& data)
{
    const QByteArray wrapped = qCompress(data, 9);  // 4-byte length, 2-byte header, ..., 4-byte checksum
    return wrapped.mid(6, wrapped.size() - 6 - 4);
}

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    std::optional<quint32> declaredSize;  // the uncompressed size written in the headers
    quint32 unixMode = 0100644;           // regular file; 0120777 makes a link
};

// A ZIP archive in the plain layout: local headers, central directory, end record.
inline QByteArray zipArchive(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const ZipEntry& e : entries) {
        const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
        const quint32 size = e.declaredSize.value_or(quint32(e.data.size()));
        const quint32 crc = crc32(e.data);
        const quint32 offset = quint32(out.size());
        out.append("PK\x03\x04", 4);
        putLE16(out, 20);
        putLE16(out, 0x0800);  // names in UTF-8
        putLE16(out, e.deflate ? 8 : 0);
        putLE16(out, 0);
        putLE16(out, 0x21);
        putLE32(out, crc);
        putLE32(out, quint32(stored.size()));
        putLE32(out, size);
        putLE16(out, quint32(e.name.size()));
        putLE16(out, 0);
        out.append(e.name);
        out.append(stored);

        central.append("PK\x01\x02", 4);
        putLE16(central, (3u << 8) | 20u);  // made on Unix, so the mode counts
        putLE16(central, 20);
        putLE16(central, 0x0800);
        putLE16(central, e.deflate ? 8 : 0);
        putLE16(central, 0);
        putLE16(central, 0x21);
        putLE32(central, crc);
        putLE32(central, quint32(stored.size()));
        putLE32(central, size);
        putLE16(central, quint32(e.name.size()));
        putLE16(central, 0);
        putLE16(central, 0);
        putLE16(central, 0);
        putLE16(central, 0);
        putLE32(central, e.unixMode << 16);
        putLE32(central, offset);
        central.append(e.name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    out.append("PK\x05\x06", 4);
    putLE16(out, 0);
    putLE16(out, 0);
    putLE16(out, quint32(entries.size()));
    putLE16(out, quint32(entries.size()));
    putLE32(out, quint32(central.size()));
    putLE32(out, centralOffset);
    putLE16(out, 0);
    return out;
}

// Every file and folder below 'root' with its size, to show that nothing was written.
inline QStringList listing(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(root).relativeFilePath(it.filePath()) + ' ' + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

}  // namespace cartfiles
