#pragma once

#include <QString>

// The streaming audio layer under the copy engine: one decoder that delivers any readable
// file as interleaved 16-bit blocks at a chosen rate and channel count (AudioDecoder), and
// one encoder that takes such blocks and writes a container (AudioEncoder). Neither holds
// more than a block or two, so memory does not grow with a file's length. What a file
// holds is read from its headers by AudioProbe.
//
// This header holds what the parts share.
namespace AudioCodec {

// The text of an FFmpeg error number.
QString errorString(int averror);

// FFmpeg's own chatter (warnings about odd files) would go to the terminal; our callers get
// the failures as error texts instead. Called by every decoder and encoder made.
void quietLibraries();

}  // namespace AudioCodec
