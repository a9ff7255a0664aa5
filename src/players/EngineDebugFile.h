#pragma once

#include <QFile>
#include <QString>

// One engine debug file of a player or of the recorder: opened when the engine starts in
// debug mode, written while it runs with what the player or recorder did (as much as the
// level asks for: see EngineDebug), ended when it stops. Each start adds to the file, so a
// support engineer sees every run of the day.
class EngineDebugFile {
public:
    // Opens 'path' for appending and writes the start line naming 'who' and the level.
    // isOpen() tells whether it could be opened; error() says why not.
    EngineDebugFile(const QString& path, const QString& who, int level);
    ~EngineDebugFile();
    EngineDebugFile(const EngineDebugFile&) = delete;
    EngineDebugFile& operator=(const EngineDebugFile&) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    QString error() const { return m_file.errorString(); }
    QString path() const { return m_file.fileName(); }
    int level() const { return m_level; }

    // One line, stamped with the time; written at once, so a crash keeps it.
    void write(const QString& line);
    // A line of this detail (EngineDebug::Normal, Medium or Full): written when the file's
    // level asks for that much.
    void note(int detail, const QString& line);
    bool wants(int detail) const { return m_level >= detail; }
    // Writes the end line and closes the file (done by the destructor when not before).
    void end();

private:
    QFile m_file;
    QString m_who;
    int m_level;
};
