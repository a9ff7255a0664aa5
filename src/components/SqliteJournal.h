#pragma once

#include <QString>

// How a suite database file that is written keeps its journal. On a local disk it keeps a
// write-ahead log, so that readers on this machine never wait for a writer. The log's index
// lives in memory shared by the processes of one machine, so on a network share (where
// workstations on several machines open the same file) it would let them overwrite each
// other's pages: there the file keeps the rollback journal, which needs only file locks.
namespace SqliteJournal {

// "WAL" or "DELETE" for the file at 'path'.
QString modeFor(const QString& path);

// The statement that puts an open connection to the file at 'path' in that mode.
QString modeStatement(const QString& path);

// Whether the database file at 'path' keeps a write-ahead log, as its header says. A reader
// of such a file works through the log and its index beside it, which the last connection
// to close tidies away; a read-only connection cannot, and leaves them behind.
bool keepsWriteAheadLog(const QString& path);

}  // namespace SqliteJournal
