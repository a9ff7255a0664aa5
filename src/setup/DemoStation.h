#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QIODevice;

// A complete demo station for trying the program out and for demonstrations, as a station
// would look on the day it is made: a profile, the Station Database with computers, carts
// with generated audio and two months of plays up to the moment it is made, the scheduled
// log of the hours to come, a Directory with an administrator, users and contacts, and
// reconciliation settings. Everything lives under the configuration root.
//
// The station's main audio format is MPEG layer 2; most carts are in it, and a few of each
// kind that the built-in cart reports look for are there to be found: carts still in PCM
// (not compressed), carts whose stored length no longer matches their audio, and carts
// with long extros. Every cart's markers are in the order the cart editor keeps them.
struct DemoStationOptions {
    QString profile = QStringLiteral("Demo");
    // The administrator's password; generated when empty.
    QString adminPassword;
    int carts = 200;
    int days = 60;
    // The moment the station is made: plays end before it, the scheduled log starts after
    // it. Invalid: the current time.
    QDateTime now;
    std::function<void(const QString&)> progress;
};

struct DemoStationResult {
    bool ok = false;
    QString error;
    QString adminLogin;
    QString adminPassword;
    bool passwordGenerated = false;
};

namespace DemoStation {

// Builds the station under the configuration root (ConfigRoot::path()), which must not
// hold a profile yet. On failure the root holds a partial station: the caller removes it.
DemoStationResult make(const DemoStationOptions& options);

// What the demo cart made 'index'-th (from 0) is.
struct DemoCartPlan {
    bool ident = false;         // a station ident or jingle; every other cart is music
    bool uncompressed = false;  // PCM audio, not yet in the station's MPEG coding
    bool longExtro = false;     // an extro of more than 20 seconds
    bool wrongLength = false;   // a stored length 3 seconds longer than its audio
};
DemoCartPlan demoCartPlan(int index);

// Writes a mono 16-bit PCM WAV of a soft tone with fades, 'seconds' long.
bool writeToneWav(QIODevice& out, double seconds, double frequency, int sampleRate = 22050);

}  // namespace DemoStation
