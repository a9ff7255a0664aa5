/*
 * Resolves the settings, profiles and log folders from HAVREL_CONFIG_ROOT when it is set and not
 * empty, otherwise from the XDG locations. The environment is read again on every call.
 */
#include "core/ConfigRoot.h"

#include <QFileInfo>

#include <QDir>
#include <QStandardPaths>

namespace ConfigRoot {

namespace {
QString overrideValue() { return qEnvironmentVariable("HAVREL_CONFIG_ROOT"); }
}  // namespace

bool isOverridden() { return !overrideValue().isEmpty(); }

QString path()
{
    const QString root = overrideValue();
    if (!root.isEmpty())
        return QDir::cleanPath(QDir(root).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/havrel";
}

QString profilesFolder() { return path() + "/profiles"; }

QString defaultLogFolder()
{
    if (isOverridden())
        return path() + "/logs/";
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty XDG_STATE_HOME falls back to ~/.local/state.
    if (state.isEmpty())
        state = QDir::homePath() + "/.local/state";
    return state + "/havrel/logs/";
}

QString unfinishedMarker() { return path() + QStringLiteral("/.unfinished"); }

bool isUnfinished() { return QFileInfo::exists(unfinishedMarker()); }

}  // namespace ConfigRoot
