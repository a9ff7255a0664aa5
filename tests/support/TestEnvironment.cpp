/*
 * A per-test fixture that isolates each test in its own temporary folder. SetUp points
 * HAVREL_CONFIG_ROOT and HOME there, resets the library singleton and log state, and installs the
 * scripted prompter. TearDown checks that every scripted answer was used and undoes the changes.
 * File and wait helpers are shared by the tests.
 */
#include "support/TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "components/GeneralLibrary.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

void HavrelTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(configRoot());
    QDir().mkpath(home());
    // The old values are saved before being overwritten so TearDown can put them back.
    m_oldConfigRoot = qgetenv("HAVREL_CONFIG_ROOT");
    m_oldHome = qgetenv("HOME");
    qputenv("HAVREL_CONFIG_ROOT", configRoot().toUtf8());
    qputenv("HOME", home().toUtf8());
    // Reset before naming the program, so settings from earlier tests do not carry over.
    GeneralLibrary::instance().reset();
    GeneralLibrary::instance().setProgramName("havrel-test");
    brGeneral::resetDiagnosticLogState();
    prompts.setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    setPrompter(&prompts);
}

void HavrelTest::TearDown()
{
    // EXPECT, so the rest of the teardown runs even when answers were left over.
    EXPECT_EQ(prompts.pendingAnswers(), 0) << "scripted answers left unused";
    setPrompter(nullptr);
    GeneralLibrary::instance().reset();
    brGeneral::resetDiagnosticLogState();
    qputenv("HAVREL_CONFIG_ROOT", m_oldConfigRoot);
    qputenv("HOME", m_oldHome);
}

QString HavrelTest::enableLog(int level)
{
    const QString folder = path("logs/");
    QDir().mkpath(folder);
    GeneralLibrary::instance().setDebugLevel(level);
    GeneralLibrary::instance().setDebugPath(folder);
    return folder;
}

QStringList HavrelTest::logLines() const
{
    const QString file = brGeneral::DebugLogFileName(QDateTime::currentDateTime());
    // A trailing newline would leave an empty last element, which is dropped.
    QStringList lines = QString::fromUtf8(readFile(file)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList HavrelTest::logTexts() const
{
    // "hh:mm:ss", the indent, one space and the text (memory columns only at level 10)
    QStringList texts;
    // mid(8) removes "hh:mm:ss" and trimmed removes the indent: "12:00:01   Opened" becomes
    // "Opened".
    for (const QString& line : logLines())
        texts << line.mid(8).trimmed();
    return texts;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders; the path is returned whether or not the write succeeded.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Runs the event loop in 5 ms slices so queued signals and timers are handled while waiting.
    // The final call to done() gives the answer even when the time ran out.
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}
