#include "import/ArrivedFile.h"

#include "components/AudioDecoder.h"
#include "components/RiffReader.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What the headers count and what decodes may differ by the codec's rounding (an encoder's
// delay, the last frame's padding); a file cut short misses far more.
constexpr double kLengthSlackSeconds = 0.1;

// A WAV file whose data chunk counts more than it holds (or was never filled in) is cut short.
QString riffIncompleteness(const QString& path)
{
    RiffReader reader;
    if (reader.open(path) != RiffReader::Ok)
        return QStringLiteral("it cannot be read");
    RiffReader::Chunk riff;
    if (reader.descendRiff(riff, RiffReader::fourCC("WAVE")) != RiffReader::Ok)
        return {};  // not a WAV file: the decoder judges it
    // The data chunk's size is what writers fill in at the end (the RIFF size is often off
    // by a few bytes in whole files, and is not looked at).
    RiffReader::Chunk data;
    if (reader.descend(data, riff, RiffReader::fourCC("data")) != RiffReader::Ok)
        return QStringLiteral("it has no audio data yet");
    const qint64 held = reader.fileSize() - data.dataOffset;
    if (data.size == 0 ? held > 0 : qint64(data.size) > data.available)
        return QStringLiteral("its data chunk counts %1 bytes, the file holds %2").arg(data.size).arg(held);
    return {};
}

}  // namespace

ArrivedFile::ArrivedFile(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_problem = QStringLiteral("it cannot be opened");
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_state = errno == EWOULDBLOCK ? State::InUse : State::Incomplete;
        m_problem = QStringLiteral("another program holds it");
        return;
    }
    m_problem = incompleteness(path);
    m_state = m_problem.isEmpty() ? State::Whole : State::Incomplete;
}

ArrivedFile::~ArrivedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);  // ends the lock
}

QString ArrivedFile::incompleteness(const QString& path)
{
    if (const QString riff = riffIncompleteness(path); !riff.isEmpty())
        return riff;
    AudioCodec::Decoder headers;
    if (!headers.open(path))
        return {};  // not audio at all: the import says so
    const AudioCodec::SourceInfo declared = headers.info();
    headers.close();
    // Decoding it all counts what the file holds.
    AudioCodec::Decoder decoded;
    if (!decoded.open(path, true))
        return QStringLiteral("it does not decode to its end: ") + decoded.errorText();
    if (!declared.lengthFromHeaders || declared.sampleRate <= 0)
        return {};
    const qint64 held = decoded.info().lengthFrames;
    const qint64 slack = qint64(kLengthSlackSeconds * declared.sampleRate);
    if (std::llabs(held - declared.lengthFrames) > slack)
        return QStringLiteral("its header says %1 s, it holds %2 s")
            .arg(double(declared.lengthFrames) / declared.sampleRate, 0, 'f', 2)
            .arg(double(held) / declared.sampleRate, 0, 'f', 2);
    return {};
}
