#pragma once

#include <QString>

#include <optional>

// The station's reconciliation settings: where the daily reconciliation files for the
// advert sales system go and how they are named. Kept in a small INI file whose path the
// station settings give, so that every workstation of a station writes the same files.
struct ReconciliationSettings {
    QString folder;
    QString filePrefix;
    QString dateFormat;   // a date pattern for the file name, e.g. "yyyyMMdd"; empty: no date
    QString stationCode;  // at most 4 characters, written on every line

    static constexpr int MaxStationCodeLength = 4;

    // Nothing when the file is missing, empty or unreadable, or names no folder.
    static std::optional<ReconciliationSettings> load(const QString& file);
    // Written through a temporary file; false when it cannot be written or the station
    // code is too long.
    bool save(const QString& file) const;
};
