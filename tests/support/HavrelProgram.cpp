/*
 * Finds the havrel executable from the test binary's folder and runs it in one of three ways: to
 * the end with its output captured, started and held at a fault point, or killed at once. A fault
 * point is passed in HAVREL_FAULT_POINT and recognised by 'havrel: stopped at' followed by its
 * name on standard error.
 */
#include "support/HavrelProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <gtest/gtest.h>

QString havrelProgram() { return QCoreApplication::applicationDirPath() + "/../src/havrel"; }

HavrelRun runHavrel(const QStringList& arguments, int timeoutMs)
{
    HavrelRun run;
    const QString program = havrelProgram();
    // A missing build adds a test failure and returns exitCode -1.
    if (!QFileInfo(program).isExecutable()) {
        ADD_FAILURE() << "havrel is not built at " << program.toStdString();
        return run;
    }
    QProcess p;
    p.start(program, arguments);
    // On timeout the process is killed and waited for, and exitCode stays -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "havrel did not finish";
        return run;
    }
    // exitCode() is only meaningful after a normal exit, so a crash reports -1.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

bool startHavrel(QProcess& process, const QStringList& arguments, const QString& faultPoint, QString* why)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!faultPoint.isEmpty())
        env.insert(QStringLiteral("HAVREL_FAULT_POINT"), faultPoint);
    process.setProcessEnvironment(env);
    process.start(havrelProgram(), arguments);
    if (!process.waitForStarted())
        return false;
    if (faultPoint.isEmpty())
        return true;
    const QByteArray stopped = QByteArray("havrel: stopped at ") + faultPoint.toUtf8();
    QByteArray err;
    QDeadlineTimer deadline(60000);
    // Polls standard error in 200 ms steps for up to 60 seconds. It stops early if the program
    // exits.
    while (!err.contains(stopped) && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    if (err.contains(stopped))
        return true;
    // why receives everything read from standard error, then any remaining standard output.
    if (why)
        *why = QString::fromUtf8(err + process.readAllStandardOutput());
    return false;
}

void killHavrel(QProcess& process)
{
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished();
}
