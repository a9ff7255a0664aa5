#pragma once

#include <QString>

// File helpers of the component library.
namespace FileUtility {

// The length of a file in bytes: -1 when it does not exist (or is not a file), 0 when empty.
qint64 fileLength(const QString& path);

// Creates a folder and every missing folder above it. True when the folder exists afterwards.
bool createFolderPath(const QString& path);

}  // namespace FileUtility
