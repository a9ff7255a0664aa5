#pragma once

#include "components/audio/AudioFrameSource.h"
#include "components/audio/PlaybackCursor.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AudioDevice;
class VoiceFeed;
class VoiceSource;
struct VoiceFeedWhat;

// One thing playing on a device of the AudioEngine: a cart's audio file or a frame source
// (the editor's document), over a PlayRange in frames of that audio (the cart's markers as
// the editor shows them: an MP3's encoder delay is not counted). Every voice of a device is
// mixed into the device's one stream with its own gain.
//
// Made by AudioEngine::createVoice(); used from the thread that made it (the window thread).
// Decoding runs on a thread of the voice's own, which keeps CueSeconds of audio decoded ahead,
// so the device's thread only ever copies decoded frames.
//
// The life of a voice: load() opens the audio and says what to play; cue() decodes ahead
// (cued() when ready); play(), playAt() or playAfter() start it; it plays to the end of its
// range (finished()) or until stop(). After an end or a stop the same range can be played
// again from its start.
// Positions are frames of the audio; engine frames count the frames handed to the device
// (AudioEngine::clock()). When the audio's rate differs from the device's, it is converted
// on the way and positions are converted back: exact to the frame only at the device's rate.
class AudioVoice : public QObject {
    Q_OBJECT
public:
    // Audio kept decoded ahead once cued, in seconds.
    static constexpr double CueSeconds = 0.5;

    enum class State {
        Empty,    // nothing loaded
        Loaded,   // a range is set; nothing decoded yet
        Cueing,   // decoding ahead
        Cued,     // CueSeconds (or the whole range, when shorter) decoded, waiting to start
        Waiting,  // told to start on an engine frame (or with another voice) still to come
        Playing,
        Paused,
        Finished,  // played to the end of its range by itself
        Failed,    // the audio could not be opened or decoded: errorText()
    };
    Q_ENUM(State)

    ~AudioVoice() override;

    // The device it plays on, by the name the engine knows it ("null", or a sound card's name).
    QString deviceName() const;
    // The device's rate and channel count, which every voice on it is mixed at.
    int deviceRate() const;
    int deviceChannels() const;

    // What to play: a file (a cart's audio path, any format the codecs read) or audio in
    // memory, over a range of its frames. The file is opened here, so its format and length
    // are known once this returns. Replaces what the voice held (its marks too), stopping it
    // first. False (errorText(), nothing changed) for an empty path, no audio or a file that
    // cannot be opened.
    bool load(const QString& path, const PlayRange& range = {});
    bool load(AudioFrameSourcePtr audio, const PlayRange& range = {});
    // The range to play from now on (from its start at the next play or cue); stops the voice.
    void setRange(const PlayRange& range);
    PlayRange range() const;
    // Frames of the audio whose handing to the device is reported (markReached()), each
    // time a play passes it (every pass of a loop), from the next cue or play on.
    void setMarks(std::vector<qint64> frames);

    // Starts decoding ahead; cued() once CueSeconds are held. A voice that plays without a
    // cue cues first and starts as soon as its first frames are decoded.
    void cue();
    // Starts at once: on the first period the device takes after the frames are decoded.
    void play();
    // Starts on an engine frame of its device: sample-exact when the voice is cued by then
    // (two voices told the same frame start together). A frame already past starts at once.
    void playAt(qint64 engineFrame);
    // Starts on the engine frame on which 'leader' (a voice of the same device) reaches
    // 'leaderFrame' of its audio on its first pass: the list player starts the next cart at
    // the current one's extro, both sounding while the first plays out its tail. Sample-exact
    // when this voice is cued by then. When the leader stops, fails or ends before that frame
    // this voice does not start (a frame at the leader's end counts as reached when it ends).
    // False when the leader is on another device or never reaches the frame.
    bool playAfter(const AudioVoice& leader, qint64 leaderFrame);

    // Holds the voice where it is (the device plays on for the other voices); false resumes.
    void setPaused(bool paused);
    // Stops at once (no finished()); the range plays from its start at the next play.
    void stop();
    // Linear gain the voice is mixed with (1: as decoded; 0: silent), from the next period.
    void setGain(float gain);
    float gain() const;

    State state() const;
    bool isPlaying() const;  // started and not ended, paused too
    bool isPaused() const;
    QString errorText() const;

    // The frame of the audio at the device now (the next one it takes); the range's start
    // before playing.
    qint64 position() const;
    // The engine frame it started on, -1 before it started.
    qint64 startedAt() const;
    // Frames handed to the device by this play, or by the last one once it ended or
    // stopped: time spent paused is not counted.
    qint64 playedFrames() const;
    // Of playedFrames(), those the device's running stream took: none while a stand-in kept
    // its time (the output missing or lost), so only what was heard counts.
    qint64 heardFrames() const;
    // Whether the device's output is heard now (see AudioEngine::isHeard()).
    bool isHeard() const;
    // The loaded audio: its rate, channels and length (as its header tells: exact for PCM).
    int sampleRate() const;
    int channels() const;
    qint64 frames() const;
    // Frames decoded ahead and not yet handed to the device, at the device's rate.
    qint64 bufferedFrames() const;

    // The meter: the highest absolute sample of each device channel handed to the device
    // (after the gain) since the last call; as many values as the device has channels.
    std::vector<float> takePeaks();

Q_SIGNALS:
    // CueSeconds of the range (or all of it) are decoded ahead.
    void cued();
    // The first frame went to the device on this engine frame.
    void started(qint64 engineFrame);
    // About every 20 ms while playing: position().
    void positionChanged(qint64 frame);
    // A mark (setMarks()) went to the device on this engine frame; told within about 20 ms.
    void markReached(qint64 frame, qint64 engineFrame);
    // The range has played to its end by itself (never after stop()).
    void finished();
    // The audio could not be opened or decoded: the voice stops (Failed), the device's other
    // voices play on. Or the device's output was lost while the voice played or waited to
    // start: it stops (Loaded, its range ready to play again) with the engine's text, as
    // every voice on the device does.
    void error(const QString& text);

private:
    friend class AudioEngine;
    AudioVoice(std::shared_ptr<AudioDevice> device, QObject* parent);
    bool take(VoiceFeedWhat what, std::unique_ptr<VoiceSource> source);
    void beginFeed();
    void endFeed();
    bool startWith(qint64 frame, VoiceFeed* leader, qint64 leaderPlayed);
    // Every 20 ms while it has a feed: what the feeding and the device's threads did.
    void follow();
    // Tells the marks the device handed over; false when a receiver let go of the play.
    bool reportMarks(VoiceFeed* feed);
    struct Private;
    std::unique_ptr<Private> d;
};
