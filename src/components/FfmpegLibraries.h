#pragma once

#include <QString>

// The FFmpeg libraries are loaded when a codec is first used, not when the program starts:
// they bring in about a hundred further libraries, which would otherwise double the time to
// the main window. The program calls the FFmpeg functions as usual; FfmpegLibraries.cpp
// defines each one it uses as a forwarder to the loaded library.
//
// When the libraries cannot be loaded every forwarder fails as the library itself would on
// a lack of memory (a null pointer or a negative error code), so each caller's own error
// path reports it.
namespace FfmpegLibraries {

// Loads the libraries once (later calls answer at once). Safe from any thread.
bool load();
// Why the libraries could not be loaded (loading them first); empty when they are.
QString loadError();
// Whether they are loaded already (never loads them).
bool isLoaded();

}  // namespace FfmpegLibraries
