/*
 * Wraps QFileInfo and QDir. fileLength answers -1 for an empty path, a missing path or a folder,
 * and createFolderPath refuses an empty path.
 */
#include "components/FileUtility.h"

#include <QDir>
#include <QFileInfo>

namespace FileUtility {

qint64 fileLength(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return -1;
    return info.size();
}

bool createFolderPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path);
}

}  // namespace FileUtility
