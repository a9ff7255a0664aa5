#pragma once

#include <QString>

// A workstation that has been set up before: a profile with its data location and one
// Reredurid location, the setup wizard done, and a Directory with one administrator.
struct ReadyStation {
    QString profile = QStringLiteral("Studio");
    QString dataLocation;
    QString audioLocation;
    QString adminLogin = QStringLiteral("admin");
    QString adminPassword = QStringLiteral("correct horse battery");
};

// Creates it under 'folder' (the configuration root must already be set); false on failure.
bool prepareStation(ReadyStation& station, const QString& folder);
