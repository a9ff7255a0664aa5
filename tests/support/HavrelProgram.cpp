#include "support/HavrelProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

QString havrelProgram() { return QCoreApplication::applicationDirPath() + "/../src/havrel"; }

HavrelRun runHavrel(const QStringList& arguments, int timeoutMs)
{
    HavrelRun run;
    const QString program = havrelProgram();
    if (!QFileInfo(program).isExecutable()) {
        ADD_FAILURE() << "havrel is not built at " << program.toStdString();
        return run;
    }
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "havrel did not finish";
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
