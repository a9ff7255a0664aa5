#pragma once

#include <QString>

// A file that arrived in a watched folder, looked at before it is imported: held with an
// exclusive lock (flock) from the look until this object goes, so that a writer that takes
// the same lock waits while the file is imported, and checked to be whole: it must decode
// to its end, and where its headers count its length (a WAV file's RIFF and data sizes, an
// MP3 file's frame count, ...) what decodes must be that long. A writer that pauses longer
// than the watch's settle time leaves a file that fails here, and is looked at again.
class ArrivedFile {
public:
    enum class State {
        Whole,       // locked and complete: import it
        InUse,       // another process holds the lock: it is still being written
        Incomplete,  // problem() says how
    };

    explicit ArrivedFile(const QString& path);
    ~ArrivedFile();
    ArrivedFile(const ArrivedFile&) = delete;
    ArrivedFile& operator=(const ArrivedFile&) = delete;

    State state() const { return m_state; }
    QString problem() const { return m_problem; }

    // Why the file is not whole; empty when it is (decodes to its end, as long as its headers say).
    static QString incompleteness(const QString& path);

private:
    int m_fd = -1;
    State m_state = State::Incomplete;
    QString m_problem;
};
