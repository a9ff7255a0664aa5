#pragma once

#include <QList>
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

class CartRecord;
// Creates the station's Station Database in its data location (when missing) and stores
// the carts in it; false on failure.
bool addStationCarts(const ReadyStation& station, const QList<CartRecord>& carts);
