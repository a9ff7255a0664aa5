#pragma once

#include "import/ImportFileRow.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a file brings with it when it is added to the import list: its embedded tags (or the
// WAV file's cart and bext chunks), its duration and its companion CSV file. Reads the file
// only; safe to run on a worker thread.
namespace ImportFileInfo {

// The extensions the importer accepts, lower case ("zip" is a transport file).
const QStringList& acceptedExtensions();
bool isAccepted(const QString& path);

// The row for the file, before its name is interpreted: FileName and the embedded values in
// the property list, LENGTH, INTROEND, and a problem for a file that is not readable audio.
ImportFileRow read(const QString& path);

// A tag value as the list keeps it: several values joined by "; ", control characters (NUL
// among them) removed, blanks trimmed.
QString cleanTagValue(const QStringList& values);

// The files of a folder the importer accepts, sorted by name.
QStringList acceptedFilesOf(const QString& folder);

}  // namespace ImportFileInfo
