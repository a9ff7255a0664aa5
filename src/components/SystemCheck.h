#pragma once

#include <QString>

// The system check service: is this machine able to run the program? Each check shows
// its own message (through the prompter) when asked to and when it fails.
namespace SystemCheck {

// A Qt platform that can show windows.
bool platformUsable(bool showMessage);
// The SQLite driver of Qt SQL, which every suite database needs.
bool databaseDriverPresent(bool showMessage);
// The FFmpeg codecs that carts are read and written with. Checking loads the codec
// libraries, which takes longer than the rest of start-up together: the main window runs the
// check on a worker once it is shown (missingCodecs there, the message here after).
bool codecsPresent(bool showMessage);

// The names of required codecs that are missing ("pcm_s16le decoder", ...), or why the
// codec libraries could not be loaded at all. Safe from any thread.
QString missingCodecs();
// What the user is told about what missingCodecs answered.
QString missingCodecsMessage(const QString& missing);

// For the splash window: the system's name and its kernel version.
QString platformName();
QString platformVersion();

}  // namespace SystemCheck
