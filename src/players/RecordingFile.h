#pragma once

#include "components/AudioEncoder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The file a recording is written into: a partial file beside the cart's audio, named for
// the cart, this workstation and this process ("<cart>.recording-<host>-<pid>.<ext>"), so
// that a run that was killed can have its file found and finished by the next one, and a
// recording going on elsewhere is never touched. The audio is encoded as it comes and
// handed to the file system each second of audio, a WAV file's lengths patched each time:
// a stop or a kill leaves a file that plays up to the last second.
class RecordingFile {
public:
    RecordingFile() = default;
    // A file never ended is closed as it stands (kept, as a kill would leave it).
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // The partial file of 'cart' made by process 'pid' of this workstation in 'folder'.
    static QString partialPath(const QString& folder, int cart, const QString& extension, qint64 pid);

    struct Partial {
        QString path;
        int cart = 0;
        qint64 pid = 0;
    };
    // What a file name says when it is a partial file of this workstation; absent otherwise.
    static std::optional<Partial> parsePartial(const QString& path);
    // The partial files in 'folders' whose process of this workstation no longer runs.
    static QList<Partial> leftByEndedRuns(const QStringList& folders);

    // Creates the file; false with errorText().
    bool open(const QString& path, const AudioCodec::EncoderSettings& settings);
    bool isOpen() const { return m_encoder.isOpen(); }
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }
    // Interleaved frames of the settings' channels, -1.0 to 1.0.
    bool write(const float* frames, qint64 count);
    qint64 framesWritten() const { return m_encoder.framesWritten(); }

    // Completes the file; it stays where it is, for the caller to put in place.
    bool end();
    // Deletes the file.
    void abandon();
    // Closes the file as a kill would leave it (after the last hand-over each second).
    void cutOff();

private:
    bool fail(const QString& error);

    AudioCodec::Encoder m_encoder;
    QString m_path;
    QString m_error;
    std::vector<int16_t> m_samples;
    qint64 m_framesAtLastFlush = 0;
};
