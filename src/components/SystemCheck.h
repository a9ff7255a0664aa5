#pragma once

#include <QString>

// The system check service: is this machine able to run the program? Each check shows
// its own message (through the prompter) when asked to and when it fails.
namespace SystemCheck {

// A Qt platform that can show windows.
bool platformUsable(bool showMessage);
// The SQLite driver of Qt SQL, which every suite database needs.
bool databaseDriverPresent(bool showMessage);
// The FFmpeg codecs that carts are read and written with. Loading them takes a while, so
// start-up begins the check on a worker thread and collects its answer later.
void beginCodecCheck();
// The answer of the begun check (waiting for it), or of a check made now when none was begun.
bool codecsPresent(bool showMessage);

// The names of required codecs that are missing ("pcm_s16le decoder", ...), or why the
// codec libraries could not be loaded at all.
QString missingCodecs();

// For the splash window: the system's name and its kernel version.
QString platformName();
QString platformVersion();

}  // namespace SystemCheck
