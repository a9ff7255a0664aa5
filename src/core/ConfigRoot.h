#pragma once

#include <QString>

// Where this workstation keeps its machine and user settings, its profiles and,
// by default, its diagnostic logs. HAVREL_CONFIG_ROOT overrides the XDG locations
// so that a test (or a demo station) never touches the user's real configuration.
namespace ConfigRoot {

// The configuration root folder, without a trailing separator. Not created here.
QString path();

// True when HAVREL_CONFIG_ROOT chose the root.
bool isOverridden();

// The folder holding one INI file per settings profile.
QString profilesFolder();

// The default folder for diagnostic logs: logs/ under the root when the root is
// overridden, else the user's XDG state folder. Ends with "/".
QString defaultLogFolder();

// A root that is still being made, or whose making was cut off, holds this file (a
// station is made in place, since its settings and databases name their own folders);
// nothing should start on it.
QString unfinishedMarker();
bool isUnfinished();

}  // namespace ConfigRoot
