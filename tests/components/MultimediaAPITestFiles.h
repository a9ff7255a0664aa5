#pragma once

// Builders of small RIFF WAVE files for the reader tests: chunks in any order, odd lengths
// with or without their pad byte, lengths that lie.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <optional>

namespace wavfiles {

inline QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<uint32_t>(v, b.data());
    return b;
}

inline QByteArray le16(uint16_t v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<uint16_t>(v, b.data());
    return b;
}

// One chunk: name, declared length (the data's own unless given), data, pad byte when the
// data's length is odd and 'pad' holds.
inline QByteArray chunk(const char* id, const QByteArray& data, bool pad = true,
                        std::optional<uint32_t> declared = std::nullopt)
{
    QByteArray b = QByteArray(id, 4) + le32(declared.value_or(uint32_t(data.size()))) + data;
    if (pad && (data.size() & 1))
        b.append('\0');
    return b;
}

// A RIFF WAVE file around the chunks; the RIFF length is the true one unless given.
inline QByteArray riffWave(const QByteArray& chunks, std::optional<uint32_t> declared = std::nullopt)
{
    return "RIFF" + le32(declared.value_or(uint32_t(chunks.size() + 4))) + "WAVE" + chunks;
}

// A format block of 16-bit PCM, stereo, 44,100 Hz; beyond 16 bytes, cbSize says how many
// extra bytes follow and the extra bytes count up from 1.
inline QByteArray pcmFormat(int size = 16, uint16_t formatTag = 1)
{
    QByteArray b = le16(formatTag) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
    if (size >= 18) {
        b += le16(uint16_t(size - 18));
        for (int i = 18; i < size; ++i)
            b.append(char(i - 17));
    }
    return b.left(size);
}

// A text field of 'width' bytes: the text, then 'fill' bytes.
inline QByteArray field(const QByteArray& text, int width, char fill = '\0')
{
    return text.left(width) + QByteArray(qMax(0, width - int(text.size())), fill);
}

// The fixed 602-byte part of a bext chunk.
inline QByteArray bextFixed(const QByteArray& description, const QByteArray& originator)
{
    QByteArray b = field(description, 256) + field(originator, 32) + field("REF-1", 32) + field("2026-12-13", 10) +
                   field("10:11:12", 8) + le32(48000) + le32(1) + le16(1);
    for (int i = 0; i < 64; ++i)
        b.append(char(i));
    return b + QByteArray(190, '\0');
}

// The fixed 2,048-byte part of a cart chunk.
inline QByteArray cartFixed(const QByteArray& title, const QByteArray& artist)
{
    QByteArray b = "0101" + field(title, 64) + field(artist, 64) + field("CUT7", 64) + field("", 64) +
                   field("MUSIC", 64) + field("", 64) + field("fade", 64) + field("2026/01/01", 10) +
                   field("00:00:00", 8) + field("2026/12/31", 10) + field("23:59:59", 8) + field("Havrel", 64) +
                   field("3.0", 64) + field("", 64) + le32(uint32_t(-2000));
    b += "SEC1" + le32(1000) + "EOD " + le32(200000);
    for (int i = 2; i < 8; ++i)
        b += QByteArray(4, '\0') + le32(uint32_t(-1));
    return b + QByteArray(276, '\0') + field("http://example.org/cut7", 1024);
}

}  // namespace wavfiles
