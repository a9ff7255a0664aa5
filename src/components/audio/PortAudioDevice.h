#pragma once

#include "components/audio/AudioDevice.h"

#include <QStringList>

#include <memory>
#include <mutex>

// A sound card's output through PortAudio (ALSA, JACK, PulseAudio): one stream whose callback
// mixes the device's voices. 'name' "" is PortAudio's default output device. The device is
// made whether or not the card is there (or the program was built with PortAudio at all):
// AudioDevice::begin() opens its stream or starts it missing, tried again until it opens.
std::unique_ptr<AudioDevice> makePortAudioDevice(const QString& name, int rate, int channels, int period);

// PortAudio's output devices by name, as makePortAudioDevice() takes them.
QStringList portAudioOutputDevices();

// Starts PortAudio once for the process (output and input share it); false when it cannot
// start. Only in a program built with PortAudio.
bool portAudioReady();

// PortAudio's calls are not made from two threads at once (the watchdog reopens streams while
// the window thread may open an input): every call outside a stream's callback holds this.
std::recursive_mutex& portAudioMutex();

// Streams open now, output and input: PortAudio is started afresh (to see cards that came
// back) only while none is.
void portAudioStreamOpened();
void portAudioStreamClosed();
