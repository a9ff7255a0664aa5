#pragma once

#include <QString>

#include <functional>

// What kind of file system holds a path: the local disk, or a network share that several
// machines reach (NFS, SMB/CIFS). A database file on a share must not rely on memory shared
// between the processes of one machine.
namespace FileSystemKind {

// Whether the file system of 'path' (or of its nearest existing folder, for a file not
// made yet) is a network share. False when it cannot be told.
bool isOnNetworkShare(const QString& path);

// Whether a file system type number (statfs's f_type) is one of the network shares.
bool isNetworkFileSystemType(unsigned long type);

// Replaces the check (empty: the file system is asked again). A test cannot mount a share,
// so it says which paths are on one.
void setNetworkShareCheck(std::function<bool(const QString& path)> check);

}  // namespace FileSystemKind
