#pragma once

#include "components/audio/AudioInput.h"

#include <memory>

// The sound card's default input device through PortAudio. Null when the program was built
// without PortAudio; with no input device, starting it fails and says so.
std::unique_ptr<AudioInput> createPortAudioInput(QObject* parent = nullptr);
// The input device of that name (as PortAudio names it, with or without its host API in
// brackets); starting it fails, naming it, when there is none.
std::unique_ptr<AudioInput> createPortAudioInput(const QString& device, QObject* parent);
