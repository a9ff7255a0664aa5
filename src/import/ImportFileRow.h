#pragma once

#include <QString>

// One file of the import wizard's file list: its property list (what was read from the file
// when it was added, as a settings string) and what is derived from it.
struct ImportFileRow {
    QString key;       // "f" followed by the path
    QString raw;       // property list: FileName, ItemTitle, ItemArtist, ItemAlbum, CartChunk..., BextChunk...
    QString fileName;  // the full path, as given
    QString title;
    QString artist;
    QString desc;
    QString length;    // the duration as a timing value, "..." for a transport file, empty when unknown
    double seconds = -1;  // the duration; -1 when unknown
    float introStart = 0;
    float introEnd = 0;
    float extro = 0;
    bool ticked = true;
    // Why the file cannot be imported (not audio, unreadable); empty when it can.
    QString problem;

    bool isTransport() const;
    QString extension() const;  // lower case, without the dot
};

// Timing values in the wizard's lists: "hh:mm:ss.hh".
namespace ImportTiming {
QString text(double seconds);
}
