#pragma once

#include "editor/AudioOutput.h"

#include <memory>

// The sound card through PortAudio (ALSA, JACK, PulseAudio): the default output device,
// opened at the audio's own rate and channel count. Null when the program was built without
// PortAudio or the machine has no output device.
std::unique_ptr<AudioOutput> createPortAudioOutput(QObject* parent = nullptr);

// Starts PortAudio once for the process (output and input share it); false when it cannot
// start. Only in a program built with PortAudio.
bool portAudioReady();
