/*
 * Writes one engine debug file. The constructor opens it for appending and writes the start line,
 * note() filters lines by the level, and end() writes the end line and closes the file. Every line
 * goes through write(), which does nothing once the file is closed.
 */
#include "players/EngineDebugFile.h"

#include <QDateTime>

EngineDebugFile::EngineDebugFile(const QString& path, const QString& who, int level)
    : m_file(path), m_who(who), m_level(level)
{
    // If the open fails, no start line is written, and every later write() and end() returns at
    // once.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        write(QStringLiteral("%1: engine debug started at level &H%2").arg(m_who, QString::number(level, 16).toUpper()));
}

EngineDebugFile::~EngineDebugFile() { end(); }

void EngineDebugFile::write(const QString& line)
{
    if (!m_file.isOpen())
        return;
    m_file.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + line + u'\n').toUtf8());
    m_file.flush();
}

void EngineDebugFile::note(int detail, const QString& line)
{
    if (wants(detail))
        write(m_who + QStringLiteral(": ") + line);
}

void EngineDebugFile::end()
{
    // This guard stops a second end line when end() was already called before the destructor.
    if (!m_file.isOpen())
        return;
    // The end line is written before close() because write() drops anything once the file is
    // closed.
    write(m_who + QStringLiteral(": engine debug ended"));
    m_file.close();
}
