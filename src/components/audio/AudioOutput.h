#pragma once

#include "components/audio/PlaybackCursor.h"

#include <QObject>
#include <QString>

#include <memory>

class AudioVoice;

// A place to play audio in memory, as the cart editor plays its document: one range at a
// time, start() replacing what was playing. Positions are frames of the audio being played.
// finished() comes when the range has played to its end by itself (never after stop());
// positionChanged() comes about every 20 ms while playing. It plays through a voice of the
// AudioEngine, so it shares its device's stream with the players.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    // A voice on an engine device ("" the default, "null" the null device).
    explicit AudioOutput(const QString& device = {}, QObject* parent = nullptr);
    ~AudioOutput() override;

    // "null" or "portaudio".
    QString deviceName() const;
    // Checks a format (start() takes the audio's own).
    bool open(int sampleRate, int channels);
    void close();
    bool isOpen() const { return m_rate > 0; }
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    bool start(AudioFrameSourcePtr audio, const PlayRange& range);
    void stop();
    void setPaused(bool paused);
    bool isPlaying() const;  // true while paused too
    bool isPaused() const;
    qint64 position() const;

    QString errorText() const { return m_error; }
    AudioVoice& voice() const { return *m_voice; }

Q_SIGNALS:
    void positionChanged(qint64 frame);
    void finished();

private:
    std::unique_ptr<AudioVoice> m_voice;
    int m_rate = 0;
    int m_channels = 0;
    QString m_error;
};

// The output on the null device: positions, loops and the end run in real time as on a sound
// card. For machines without sound and for tests.
class NullAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit NullAudioOutput(QObject* parent = nullptr) : AudioOutput(QStringLiteral("null"), parent) {}
};

// The output the program plays through: the engine's default device (the sound card through
// PortAudio; HAVREL_AUDIO_OUTPUT=null the null device). Without a sound card it keeps time
// on the engine's stand-in and nothing is heard.
std::unique_ptr<AudioOutput> createAudioOutput(QObject* parent = nullptr);
