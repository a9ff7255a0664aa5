/*
 * Turns each notice passed to tell() into a directoryChanged signal carrying the same table name
 * and ids.
 */
#include "components/DirectoryChanges.h"

void DirectoryChanges::tell(const QString& kind, const QList<qint64>& ids) { Q_EMIT directoryChanged(kind, ids); }
