#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// What the diagnostic log needs to know to write a line: its level, its folder and the
// program's name. One per process; every thread that logs reads it, so it may be read and
// set from any thread. The general library's accessors forward here.
class DiagnosticSettings {
public:
    static DiagnosticSettings& instance();

    DiagnosticSettings(const DiagnosticSettings&) = delete;
    DiagnosticSettings& operator=(const DiagnosticSettings&) = delete;

    // 0 off, 5 normal, 10 maximum, -1 every line.
    int level() const { return m_level.load(std::memory_order_relaxed); }
    void setLevel(int level) { m_level.store(level, std::memory_order_relaxed); }

    // Folder of the diagnostic logs; once set it always ends with "/".
    QString folder() const;
    void setFolder(const QString& folder);

    QString programName() const;
    void setProgramName(const QString& name);

    // Back to the state of a fresh process.
    void reset();

private:
    DiagnosticSettings() = default;

    std::atomic<int> m_level = 0;
    mutable std::mutex m_namesLock;  // guards m_folder and m_programName
    QString m_folder;
    QString m_programName;
};
