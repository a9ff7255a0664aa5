/*
 * Works out the audio engine's debug level from the start-up switches and the stored setting, and
 * supplies the warning text and the debug file names that go with it. The level chosen here is the
 * one the players object and each EngineDebugFile are given.
 */
#include "players/EngineDebug.h"

namespace EngineDebug {

namespace {
// A switch stands alone among the options: the next character ends it. The options are
// upper-cased and end with a space.
bool hasSwitch(const QString& options, const QString& name)
{
    // Spaces are added at both ends so a switch at the very start or end of the options still has
    // a space on each side; the caller passes the name already upper-cased.
    const QString padded = u' ' + options.toUpper() + u' ';
    // For example, "/velvetdebugfull x" becomes " /VELVETDEBUGFULL X ", which does not contain "
    // /VELVETDEBUG " because an F follows.
    return padded.contains(u' ' + name + u' ');
}
}  // namespace

int level(const QString& startupOptions, int engineDebugSetting)
{
    // The switch and the setting are tested together at each step, so the higher of the two wins:
    // setting 1 with "/VELVETDEBUGMEDIUM" gives Medium.
    if (hasSwitch(startupOptions, QStringLiteral("/VELVETDEBUGFULL")) || engineDebugSetting == 3)
        return Full;
    if (hasSwitch(startupOptions, QStringLiteral("/VELVETDEBUGMEDIUM")) || engineDebugSetting == 2)
        return Medium;
    if (hasSwitch(startupOptions, QStringLiteral("/VELVETDEBUG")) || engineDebugSetting == 1)
        return Normal;
    return Off;
}

QString warningText(int level)
{
    // The level is shown in upper-case hexadecimal: Full (255) gives "&HFF", Medium (16) gives
    // "&H10" and Normal gives "&H1".
    return QStringLiteral("Havrel will run the VelvetStream(TM) Audio Engine in Debug Mode (&H") +
           QString::number(level, 16).toUpper() +
           QStringLiteral(")\n\nYou should only use this mode if directed to by Brindle Technical Support\n"
                          "as it can adversely affect performance\n\n"
                          "To turn this off, go into Advanced in Audio Setup in Havrel Configuration");
}

// For example, player 3 writes to "vtplyer3.dbg".
QString playerFileName(int player) { return QStringLiteral("vtplyer") + QString::number(player) + QStringLiteral(".dbg"); }

QString recorderFileName() { return QStringLiteral("vtrecord.dbg"); }

}  // namespace EngineDebug
