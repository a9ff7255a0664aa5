#pragma once

#include "components/AudioEncoder.h"
#include "components/audio/AudioInput.h"
#include "players/LevelTrigger.h"
#include "players/RecordingFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CartStore;
class DirectoryInterface;
struct StationAudioFormat;

// The recorder: records a take into a cart. The audio goes straight into the cart's partial
// file (see RecordingFile), held back by the level trigger until the input passes it; the
// end puts the file in place as the cart's audio and stores the record in one change
// (RecordedCart). Nothing of the cart changes before that, so an abandoned take leaves the
// cart as it was. Each moment leaves its entry in the Directory's history.
class Recorder : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Waiting, Recording };

    // What a take records into and how.
    struct Take {
        int cart = 0;
        bool newCart = true;       // the cart had no record when the take began
        QString titleAtStart;      // its title then
        bool useTrigger = false;
        double triggerPercent = 0;
        QString userName;          // "By " ...
        QString computerName;      // "On " ...
    };

    Recorder(CartStore& store, DirectoryInterface* directory, QObject* parent = nullptr);
    // A take still going when the recorder goes is kept, as a stop would keep it.
    ~Recorder() override;

    // The writer's settings for the station's recording format; absent when it has none.
    static std::optional<AudioCodec::EncoderSettings> encoderSettings(const StationAudioFormat& format);

    // Starts a take written in 'settings': from 'input' when given (started here in the
    // settings' format), else from what feed() is given. False with errorText(), nothing
    // changed.
    bool start(const Take& take, const AudioCodec::EncoderSettings& settings, AudioInput* input = nullptr);
    // Interleaved frames of the take's channel count, -1.0 to 1.0.
    bool feed(const float* frames, qint64 count);
    // Ends the take: what was recorded becomes the cart's audio. A take that recorded
    // nothing (the level was never reached) is abandoned. False with errorText() when the
    // cart could not take it: the file is then kept for the next start to finish.
    bool stop();
    // Ends the take without keeping anything: the cart stays as it was.
    void abandon();

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Idle; }
    int cart() const { return m_take.cart; }
    const Take& take() const { return m_take; }
    qint64 framesRecorded() const { return m_file.framesWritten(); }
    // Frames of the take's input lost because the recorder fell behind it (see AudioInput).
    qint64 framesLost() const { return m_framesLost; }
    double secondsRecorded() const;
    // The partial file of the take going on (empty when idle).
    QString partialFile() const { return isActive() ? m_file.path() : QString(); }
    QString errorText() const { return m_error; }

    // Finishes into their carts the partial files that killed runs of this workstation
    // left in the Reredurid's audio locations; answers the carts that took theirs.
    static QList<int> finishLeftRecordings(CartStore& store, const QString& computerName);

Q_SIGNALS:
    void stateChanged(Recorder::State state);
    // While recording: the frames written so far.
    void recorded(qint64 frames);
    // A take ended: kept (in the cart) or not.
    void ended(int cart, bool kept);
    // The same as RecorderEvent codes: each state as it is entered, then the moments
    // (Started after the take's first state, Ended or Abandoned after Idle).
    void recorderEvent(int code);

private:
    void stopInput();
    void setState(State state);
    void finish(int cart, bool kept);
    bool fail(const QString& error);

    CartStore& m_store;
    QPointer<DirectoryInterface> m_directory;
    Take m_take;
    State m_state = State::Idle;
    std::optional<LevelTrigger> m_trigger;
    RecordingFile m_file;
    int m_channels = 0;
    int m_sampleRate = 0;
    QPointer<AudioInput> m_input;
    qint64 m_framesLost = 0;
    // The input's frames go straight into the take.
    struct InputSink final : AudioInputSink {
        explicit InputSink(Recorder& r) : recorder(r) {}
        void receive(const float* frames, qint64 count) override { recorder.feed(frames, count); }
        Recorder& recorder;
    } m_inputSink{*this};
    QString m_error;
};
