#pragma once

// Small generated WAV files for the editor's tests: 16- or 24-bit PCM with chosen chunks
// (a "bext" or "cart" chunk as a broadcast recorder leaves it) before the samples.

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <utility>
#include <vector>

namespace WavFixture {

inline void appendU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void appendU16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// A whole chunk: its name, length and 'data' (padded to an even length).
inline QByteArray chunk(const char* name, const QByteArray& data)
{
    QByteArray out(name, 4);
    appendU32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

// Interleaved integer samples of 'bits' (16 or 24) as a WAV file with 'chunks' before "data".
inline QByteArray wav(const std::vector<qint32>& samples, int channels, int rate, int bits,
                      const std::vector<QByteArray>& chunks = {})
{
    const int bytes = bits / 8;
    QByteArray data;
    data.reserve(qsizetype(samples.size()) * bytes);
    for (qint32 s : samples)
        for (int b = 0; b < bytes; ++b)
            data += char((quint32(s) >> (8 * b)) & 0xFF);
    QByteArray fmt;
    appendU16(fmt, 1);
    appendU16(fmt, quint16(channels));
    appendU32(fmt, quint32(rate));
    appendU32(fmt, quint32(rate * channels * bytes));
    appendU16(fmt, quint16(channels * bytes));
    appendU16(fmt, quint16(bits));
    QByteArray body = "WAVE" + chunk("fmt ", fmt);
    for (const QByteArray& c : chunks)
        body += c;
    body += chunk("data", data);
    QByteArray out("RIFF");
    appendU32(out, quint32(body.size()));
    return out + body;
}

// A quiet 24-bit tone (peak near -30 dBFS) whose low bits carry detail that 16 bits lose.
inline std::vector<qint32> quiet24BitTone(qint64 frames, int channels, int rate)
{
    std::vector<qint32> s(size_t(frames * channels));
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[size_t(f * channels + c)] =
                qint32(std::lrint(265000.0 * std::sin(2 * M_PI * (440 + 110 * c) * double(f) / rate) + 37 * ((f * 7919) % 13)));
    return s;
}

// The chunks of a WAV file in order: name and data.
inline std::vector<std::pair<QByteArray, QByteArray>> chunksOf(const QByteArray& file)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const qsizetype length = qFromLittleEndian<quint32>(file.constData() + at + 4);
        out.emplace_back(file.mid(at, 4), file.mid(at + 8, length));
        at += 8 + length + (length % 2);
    }
    return out;
}

// The integer samples of a 16- or 24-bit PCM WAV file; 'bits' receives the depth.
inline std::vector<qint32> samplesOf(const QByteArray& file, int& bits)
{
    std::vector<qint32> out;
    bits = 0;
    QByteArray data;
    for (const auto& [name, body] : chunksOf(file)) {
        if (name == "fmt " && body.size() >= 16)
            bits = qFromLittleEndian<quint16>(body.constData() + 14);
        if (name == "data")
            data = body;
    }
    if (bits != 16 && bits != 24)
        return out;
    const int bytes = bits / 8;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i + bytes <= data.size(); i += bytes) {
        quint32 v = 0;
        for (int b = 0; b < bytes; ++b)
            v |= quint32(p[i + b]) << (8 * b);
        const int shift = 32 - bits;
        out.push_back(qint32(v << shift) >> shift);
    }
    return out;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace WavFixture
