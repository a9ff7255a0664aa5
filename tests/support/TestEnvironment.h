#pragma once

#include "core/ScriptedPrompter.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Texts in failure messages as text, not as arrays of code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "{ ";
    for (const QString& text : texts) {
        PrintTo(text, out);
        *out << ' ';
    }
    *out << '}';
}

// A fresh process as far as the program can tell: a temporary configuration root
// (HAVREL_CONFIG_ROOT) and home folder, the general library and the diagnostic log
// reset, and a scripted prompter that fails the test on any prompt nobody expected.
// Every test that touches settings, logs or prompts derives from it.
class HavrelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths inside the temporary folder.
    QString root() const { return m_dir.path(); }
    QString configRoot() const { return m_dir.path() + "/config"; }
    QString home() const { return m_dir.path() + "/home"; }
    QString path(const QString& relative) const { return m_dir.path() + '/' + relative; }

    // Switches diagnostic logging on at a level into <root>/logs/ and answers that folder.
    QString enableLog(int level = 5);
    // The lines of today's log of this program (text only, after the time and indent).
    QStringList logTexts() const;
    QStringList logLines() const;

    ScriptedPrompter prompts;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigRoot;
    QByteArray m_oldHome;
};

// Writes a small file with the given bytes; answers its path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Runs the event loop until 'done' or the limit, which only a hung piece of work reaches;
// answers 'done' at the end.
bool waitFor(const std::function<bool()>& done, int limitMs = 20000);
