#pragma once

#include "editor/AudioBlocks.h"

#include <QString>

#include <memory>

class QMimeData;

// Audio on the system clipboard, as other programs exchange it: a short clip as the bytes of
// a WAV file ("audio/wav"), a long one as the address of a temporary WAV file (so the
// clipboard never holds hundreds of megabytes); a file copied in a file manager arrives as
// its address too.
namespace ClipboardAudio {

// Clips whose WAV file is larger than this go on the clipboard as a file's address.
constexpr qint64 kInlineBytes = 32 * 1024 * 1024;

// The clip as clipboard contents; null with 'error' when it could not be written.
std::unique_ptr<QMimeData> contentsFor(const AudioVersion& clip, QString& error, qint64 inlineLimit = kInlineBytes);

// The audio file that clipboard contents hold: WAV bytes are written to a temporary file,
// whose name also goes to 'written' (the caller removes it when done); a list of files gives
// its first local file. Empty when the contents hold neither.
QString fileIn(const QMimeData& contents, QString& written);

}  // namespace ClipboardAudio
