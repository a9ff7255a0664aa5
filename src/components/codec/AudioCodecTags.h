#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Embedded tags (title, artist, ...) of audio files, as TagLib property names
// ("TITLE", "ARTIST", ...).
namespace AudioCodecTags {

using Properties = QMap<QString, QStringList>;

// The tags of a file; for WAV both the 'ID3 ' chunk and LIST INFO are read (ID3 wins where
// both hold a value). False when the file cannot be read.
bool read(const QString& path, Properties& properties);

// Writes the tags into the file. False when the file cannot be written.
bool write(const QString& path, const Properties& properties);

}  // namespace AudioCodecTags
