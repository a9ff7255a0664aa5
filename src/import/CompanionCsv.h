#pragma once

#include <QString>

#include <optional>

// The CSV file that may lie beside an audio file ("Song.mp3" and "Song.CSV", the extension
// in any case), holding the item's title, artist, album and intro time.
struct CompanionCsv {
    QString title;
    QString artist;
    QString album;
    std::optional<double> intro;  // seconds

    // The companion of 'audioPath' when one exists, is not empty and has a record.
    static std::optional<CompanionCsv> readFor(const QString& audioPath);
    // The file beside 'audioPath' named like it with the extension ".CSV" in any case; empty
    // when there is none.
    static QString pathFor(const QString& audioPath);
    // An intro time text: fields separated by ":" or "'" read from the right (seconds with
    // an optional fraction, then minutes, then hours); "1'23" is 83 s, "1'23.5" 83.5 s.
    // Absent when it is not such a text.
    static std::optional<double> parseTime(const QString& text);
};
