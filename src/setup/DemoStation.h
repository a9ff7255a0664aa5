#pragma once

#include <QString>

#include <functional>

class QIODevice;

// A complete demo station for trying the program out and for demonstrations: a profile,
// the Station Database with computers, carts with generated audio and two months of
// plays, a Directory with an administrator, users and contacts, and reconciliation
// settings. Everything lives under the configuration root.
struct DemoStationOptions {
    QString profile = QStringLiteral("Demo");
    // The administrator's password; generated when empty.
    QString adminPassword;
    int carts = 200;
    int days = 60;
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

// Writes a mono 16-bit PCM WAV of a soft tone with fades, 'seconds' long.
bool writeToneWav(QIODevice& out, double seconds, double frequency, int sampleRate = 22050);

}  // namespace DemoStation
