#include "components/FileSystemKind.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include <sys/vfs.h>

namespace FileSystemKind {

namespace {

// The type numbers statfs reports (linux/magic.h), written out so that no kernel header
// is needed to build.
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kSmb = 0x517B;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;

std::mutex g_checkLock;
std::function<bool(const QString&)> g_check;

// The path itself, or the nearest folder above it that exists.
QString existingPath(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return {};
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

bool askTheFileSystem(const QString& path)
{
    const QString existing = existingPath(path);
    if (existing.isEmpty())
        return false;
    struct statfs info {};
    if (statfs(QFile::encodeName(existing).constData(), &info) != 0)
        return false;
    return isNetworkFileSystemType(static_cast<unsigned long>(info.f_type));
}

}  // namespace

bool isNetworkFileSystemType(unsigned long type)
{
    // f_type is signed on some systems: the 32-bit magic numbers are compared as such.
    const unsigned long magic = type & 0xFFFFFFFFUL;
    return magic == kNfs || magic == kSmb || magic == kCifs || magic == kSmb2;
}

bool isOnNetworkShare(const QString& path)
{
    std::function<bool(const QString&)> check;
    {
        const std::lock_guard lock(g_checkLock);
        check = g_check;
    }
    return check ? check(path) : askTheFileSystem(path);
}

void setNetworkShareCheck(std::function<bool(const QString& path)> check)
{
    const std::lock_guard lock(g_checkLock);
    g_check = std::move(check);
}

}  // namespace FileSystemKind
