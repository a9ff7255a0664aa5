/*
 * Writes one recording in place through AudioCodec::Encoder: float frames become 16-bit samples,
 * and the file is flushed to disk each second of audio. The partial-file name holds the cart, this
 * host and the process id. parsePartial reads that name back, and leftByEndedRuns uses it to find
 * this host's files whose process is gone. The destructor cuts the file off rather than deleting
 * it, so only abandon removes a file.
 */
#include "players/RecordingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

namespace {

// This workstation's name as partial files carry it (no '-', which separates the parts).
QString hostPart()
{
    // '-' separates the parts of the name, so it becomes '_', as in "studio-2" to "studio_2"; an
    // empty name becomes "host" so the pattern's host part still matches.
    QString host = QSysInfo::machineHostName();
    host.replace(u'-', u'_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}

// Signal 0 only checks for the process; only ESRCH counts as gone, so a process that cannot be
// signalled for another reason counts as running, and a pid of 0 or less counts as not running.
bool processRuns(qint64 pid) { return pid > 0 && !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH); }

}  // namespace

RecordingFile::~RecordingFile() { cutOff(); }

QString RecordingFile::partialPath(const QString& folder, int cart, const QString& extension, qint64 pid)
{
    // Cart 1234, host studio_2, pid 4711 and "wav" give "1234.recording-studio_2-4711.wav".
    return QDir(folder).filePath(QStringLiteral("%1.recording-%2-%3.%4").arg(cart).arg(hostPart()).arg(pid).arg(extension));
}

std::optional<RecordingFile::Partial> RecordingFile::parsePartial(const QString& path)
{
    // The groups are the cart, the host and the pid; the extension is any run of word characters.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.recording-([^-]+)-(\\d+)\\.\\w+$"));
    const QRegularExpressionMatch match = pattern.match(QFileInfo(path).fileName());
    // Files of other hosts are rejected, so recordings going on elsewhere are not touched.
    if (!match.hasMatch() || match.captured(2) != hostPart())
        return std::nullopt;
    return Partial{path, match.captured(1).toInt(), match.captured(3).toLongLong()};
}

QList<RecordingFile::Partial> RecordingFile::leftByEndedRuns(const QStringList& folders)
{
    QList<Partial> left;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.recording-*")}, QDir::Files, QDir::Name)) {
            const std::optional<Partial> partial = parsePartial(dir.filePath(name));
            // Cart 0 is skipped, and so is any file whose process still runs.
            if (partial && partial->cart > 0 && !processRuns(partial->pid))
                left << *partial;
        }
    }
    return left;
}

bool RecordingFile::open(const QString& path, const AudioCodec::EncoderSettings& settings)
{
    AudioCodec::EncoderSettings inPlace = settings;
    // In-place writing is forced whatever the caller's settings say.
    inPlace.inPlace = true;
    m_path = path;
    m_error.clear();
    m_framesAtLastFlush = 0;
    if (!m_encoder.open(path, inPlace))
        return fail(m_encoder.errorText());
    // The header goes to disk at once: from the first second on the file is audio.
    return m_encoder.flushToDisk() || fail(m_encoder.errorText());
}

bool RecordingFile::write(const float* frames, qint64 count)
{
    if (!isOpen())
        return false;
    const int channels = m_encoder.settings().channels;
    // The buffer is reused and resized to count times the channel count.
    m_samples.resize(size_t(count) * channels);
    std::transform(frames, frames + m_samples.size(), m_samples.begin(),
                   [](float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); });
    if (!m_encoder.write(m_samples.data(), int(count)))
        return fail(m_encoder.errorText());
    // At 44100 Hz the file is flushed once 44100 frames have come since the last flush; one large
    // block still flushes only once.
    if (framesWritten() - m_framesAtLastFlush >= m_encoder.settings().sampleRate) {
        m_framesAtLastFlush = framesWritten();
        if (!m_encoder.flushToDisk())
            return fail(m_encoder.errorText());
    }
    return true;
}

// fail runs only when finish fails.
bool RecordingFile::end() { return m_encoder.finish() || fail(m_encoder.errorText()); }

void RecordingFile::abandon()
{
    m_encoder.discard();
    QFile::remove(m_path);
}

void RecordingFile::cutOff() { m_encoder.closeAsCut(); }

bool RecordingFile::fail(const QString& error)
{
    m_error = "recording into " + m_path + ": " + error;
    return false;
}
