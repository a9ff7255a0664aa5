#pragma once

#include <QString>

// The audio engine's debug mode: chosen at start from the start-up options and the Audio
// Settings, and told to the user, since it slows the engine down.
namespace EngineDebug {

// What each level writes to the players' and the recorder's debug files, each level
// writing what the ones below it write as well:
constexpr int Off = 0;
constexpr int Normal = 1;   // the states, the carts loaded, the errors with their values
constexpr int Medium = 16;  // the moments (start with its engine frame, segue, cue, loop, stop, end) and each play logged
constexpr int Full = 255;   // the position as it moves (about every 20 ms)

// Full for "/VELVETDEBUGFULL" or setting 3, else Medium for "/VELVETDEBUGMEDIUM" or
// setting 2, else Normal for "/VELVETDEBUG" or setting 1, else Off. The longer switches are
// looked for first, so "/VELVETDEBUGFULL" never counts as "/VELVETDEBUG".
int level(const QString& startupOptions, int engineDebugSetting);

// The warning shown when the level is not Off, with the level in hexadecimal ("&HFF").
QString warningText(int level);

// The engine debug files, in the diagnostic log folder.
QString playerFileName(int player);
QString recorderFileName();

}  // namespace EngineDebug
