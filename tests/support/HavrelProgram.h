#pragma once

#include <QString>
#include <QStringList>

// The havrel command line program, run as a station's scripts run it: built beside the
// tests (<build>/src/havrel next to <build>/tests/).
struct HavrelRun {
    int exitCode = -1;  // -1 when it crashed or did not finish (the test then fails)
    QString out;
    QString err;
};

QString havrelProgram();
HavrelRun runHavrel(const QStringList& arguments, int timeoutMs = 120000);
