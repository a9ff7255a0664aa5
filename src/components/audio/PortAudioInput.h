#pragma once

#include "components/audio/AudioInput.h"

#include <memory>

// The sound card's default input device through PortAudio. Null when the program was built
// without PortAudio; with no input device, starting it fails and says so.
std::unique_ptr<AudioInput> createPortAudioInput(QObject* parent = nullptr);
