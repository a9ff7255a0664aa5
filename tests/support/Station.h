#pragma once

#include "components/hardware/IoLines.h"

#include <QList>
#include <QMap>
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

// Wires I/O lines on the station: card 1 with 'lineCount' lines and these lines' names and
// triggers in its Station Database (created when missing), card 1 driven by a software card
// in the profile; false on failure.
bool wireSoftwareCard(const ReadyStation& station, int lineCount, const QMap<int, Hardware3_FN::LineDefinition>& lines);
