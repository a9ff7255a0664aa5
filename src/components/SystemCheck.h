#pragma once

#include <QString>

// The system check service: is this machine able to run the program? Each check shows
// its own message (through the prompter) when asked to and when it fails.
namespace SystemCheck {

// A Qt platform that can show windows.
bool platformUsable(bool showMessage);
// The SQLite driver of Qt SQL, which every suite database needs.
bool databaseDriverPresent(bool showMessage);
// The FFmpeg codecs that carts are read and written with.
bool codecsPresent(bool showMessage);

// The names of required codecs that are missing ("pcm_s16le decoder", ...).
QString missingCodecs();

// For the splash window: the system's name and its kernel version.
QString platformName();
QString platformVersion();

}  // namespace SystemCheck
