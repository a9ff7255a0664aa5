#pragma once

#include "components/audio/AudioDevice.h"

#include <QStringList>

#include <memory>

// A sound card's output through PortAudio (ALSA, JACK, PulseAudio): one stream whose callback
// mixes the device's voices. 'name' "" is PortAudio's default output device. Null, logged,
// when the program was built without PortAudio, the device is missing or cannot open.
std::unique_ptr<AudioDevice> openPortAudioDevice(const QString& name, int rate, int channels, int period);

// PortAudio's output devices by name, as openPortAudioDevice() takes them.
QStringList portAudioOutputDevices();

// Starts PortAudio once for the process (output and input share it); false when it cannot
// start. Only in a program built with PortAudio.
bool portAudioReady();
