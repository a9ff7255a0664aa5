#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// The havrel command line program, run as a station's scripts run it: built beside the
// tests (<build>/src/havrel next to <build>/tests/).
struct HavrelRun {
    int exitCode = -1;  // -1 when it crashed or did not finish (the test then fails)
    QString out;
    QString err;
};

QString havrelProgram();
HavrelRun runHavrel(const QStringList& arguments, int timeoutMs = 120000);

// Starts havrel in 'process' as runHavrel does, without waiting for it to end. With a fault
// point (see core/FaultPoint) it waits until the program has stopped itself there; false,
// with what it wrote, when it did not get there.
bool startHavrel(QProcess& process, const QStringList& arguments, const QString& faultPoint = {}, QString* why = nullptr);
// Kills it at once (SIGKILL), as a power cut or an impatient user would, and waits for the end.
void killHavrel(QProcess& process);
