/*
 * Plays one loaded source on a shared engine device. take() stores the opened source, and
 * beginFeed() moves it into a VoiceFeed that reads ahead. startWith() sends the feed a Start
 * command, and endFeed() takes the source back and hands the feed to the device to remove. A
 * QTimer calls follow(), which turns the feed's atomic phase and flags into the voice's State and
 * its signals.
 */
#include "components/audio/AudioVoice.h"

#include "components/audio/AudioDevice.h"
#include "components/audio/VoiceSource.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {
// How often a voice looks at what its threads did: while it cues or plays, and while it is
// cued and waiting to be started (when only a failure could come).
constexpr int FollowMs = 20;
constexpr int IdleFollowMs = 250;
}  // namespace

struct AudioVoice::Private {
    std::shared_ptr<AudioDevice> device;
    VoiceFeed::What what;
    bool hasWhat = false;
    std::shared_ptr<VoiceFeed> feed;
    bool onDevice = false;  // a Start was sent for the feed
    std::unique_ptr<VoiceSource> source;  // open while no feed reads it
    State state = State::Empty;
    float gain = 1.0f;
    QString error;
    qint64 lastPosition = 0;  // where the last play stopped or ended
    qint64 lastPlayed = 0;    // frames the last play handed over
    qint64 lastHeard = 0;     // of them, those heard
    qint64 frames = 0;
    int rate = 0;
    int channels = 0;
    bool startedTold = false;
    QTimer poll;
};

AudioVoice::AudioVoice(std::shared_ptr<AudioDevice> device, QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->device = std::move(device);
    d->poll.setInterval(FollowMs);
    connect(&d->poll, &QTimer::timeout, this, [this] { follow(); });
}

AudioVoice::~AudioVoice() { endFeed(); }

QString AudioVoice::deviceName() const { return d->device->name(); }
int AudioVoice::deviceRate() const { return d->device->rate(); }
int AudioVoice::deviceChannels() const { return d->device->channels(); }

bool AudioVoice::load(const QString& path, const PlayRange& range)
{
    if (path.isEmpty()) {
        d->error = QStringLiteral("playing: no audio file was given");
        return false;
    }
    QString why;
    std::unique_ptr<VoiceSource> source = VoiceSource::openFile(path, why);
    if (!source) {
        d->error = "opening " + path + ": " + why;
        return false;
    }
    return take({path, nullptr, range, {}}, std::move(source));
}

bool AudioVoice::load(AudioFrameSourcePtr audio, const PlayRange& range)
{
    if (!audio || audio->frames() <= 0 || audio->sampleRate() <= 0 || audio->channels() <= 0) {
        d->error = QStringLiteral("playing: there is no audio");
        return false;
    }
    std::unique_ptr<VoiceSource> source = VoiceSource::inMemory(audio);
    return take({QString(), std::move(audio), range, {}}, std::move(source));
}

// endFeed() comes first, so a running feed is removed and its source taken back before the new one
// replaces it. A negative range start counts as position 0.
bool AudioVoice::take(VoiceFeed::What what, std::unique_ptr<VoiceSource> source)
{
    endFeed();
    d->what = std::move(what);
    d->source = std::move(source);
    d->hasWhat = true;
    d->error.clear();
    d->frames = d->source->frames();
    d->rate = d->source->rate();
    d->channels = d->source->channels();
    d->lastPosition = std::max<qint64>(0, d->what.range.start);
    d->lastPlayed = 0;
    d->lastHeard = 0;
    d->state = State::Loaded;
    return true;
}

void AudioVoice::setMarks(std::vector<qint64> frames)
{
    // Sorted and without duplicates, so {300, 100, 300} becomes {100, 300}. They are kept in what,
    // from which the next beginFeed() builds its feed; a running feed is not changed here.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    d->what.marks = std::move(frames);
}

void AudioVoice::setRange(const PlayRange& range)
{
    // Does nothing before a load. Otherwise any feed is ended, since a feed is made from the
    // range, and the voice goes back to Loaded.
    if (!d->hasWhat)
        return;
    endFeed();
    d->what.range = range;
    d->lastPosition = std::max<qint64>(0, range.start);
    d->state = State::Loaded;
}

PlayRange AudioVoice::range() const { return d->what.range; }

void AudioVoice::beginFeed()
{
    // Returns when a feed already exists or the source is held by one, since d->source is empty
    // while a feed holds it; this keeps one feed per voice.
    if (d->feed || !d->source)
        return;
    d->feed = std::make_shared<VoiceFeed>(d->what, std::move(d->source), d->device->rate(), d->device->channels());
    d->feed->gain = d->gain;
    d->onDevice = false;
    d->startedTold = false;
    d->lastPlayed = 0;
    d->lastHeard = 0;
    d->feed->start();
    d->state = State::Cueing;
    d->poll.start(FollowMs);
}

void AudioVoice::endFeed()
{
    d->poll.stop();
    if (!d->feed)
        return;
    // Read while d->feed is still set, so the position and counters come from the feed rather than
    // the last values kept.
    d->lastPosition = position();
    d->lastPlayed = d->feed->played.load();
    d->lastHeard = d->feed->heard.load();
    d->source = d->feed->takeSource();
    // Only a feed the device was told to Start is sent Remove and handed over with retire(). A
    // feed that was only cueing is simply dropped here.
    if (d->onDevice) {
        d->device->send({DeviceCommand::Remove, d->feed.get()});
        d->device->retire(std::move(d->feed));
    }
    d->feed.reset();
    d->onDevice = false;
}

void AudioVoice::cue()
{
    if (d->state == State::Loaded || d->state == State::Finished) {
        endFeed();
        beginFeed();
    }
}

bool AudioVoice::startWith(qint64 frame, VoiceFeed* leader, qint64 leaderPlayed)
{
    // Refused while waiting, playing or paused, after a failure, and before any load.
    if (!d->hasWhat || d->state == State::Failed || isPlaying())
        return false;
    // A finished feed is ended so beginFeed() makes a new one. A feed already cueing or cued is
    // reused, because beginFeed() returns early for it.
    if (d->state == State::Finished)
        endFeed();
    beginFeed();
    if (!d->feed || !d->device->send({DeviceCommand::Start, d->feed.get(), frame, leader, leaderPlayed}))
        return false;
    d->onDevice = true;
    d->state = State::Waiting;
    d->poll.start(FollowMs);
    return true;
}

void AudioVoice::play() { startWith(-1, nullptr, 0); }

void AudioVoice::playAt(qint64 engineFrame) { startWith(std::max<qint64>(0, engineFrame), nullptr, 0); }

bool AudioVoice::playAfter(const AudioVoice& leader, qint64 leaderFrame)
{
    VoiceFeed* feed = leader.d->feed.get();
    if (leader.d->device != d->device || !feed || !leader.d->onDevice)
        return false;
    // The leader's frame is turned into the count of its frames played before that frame, then
    // into device frames. A negative count refuses the start.
    const qint64 before = feed->order().playedBefore(leaderFrame);
    if (before < 0)
        return false;
    return startWith(-1, feed, feed->toDeviceFrames(before));
}

void AudioVoice::setPaused(bool paused)
{
    if (!d->feed || !d->onDevice || paused == isPaused())
        return;
    if (!d->device->send({paused ? DeviceCommand::Pause : DeviceCommand::Resume, d->feed.get()}))
        return;
    // The device takes the command on its next period: wait for it (a period at most), so the
    // position read after a pause is the one it holds.
    const int wanted = paused ? VoiceFeed::Paused : VoiceFeed::Playing;
    QDeadlineTimer until(200);
    // Polls every 0.5 ms for up to 200 ms. Reaching Waiting also ends the wait, and the voice then
    // stays Waiting.
    while (d->feed->phase.load() != wanted && d->feed->phase.load() != VoiceFeed::Waiting && !until.hasExpired())
        QThread::usleep(500);
    d->state = paused ? State::Paused : (d->feed->phase.load() == VoiceFeed::Waiting ? State::Waiting : State::Playing);
}

void AudioVoice::stop()
{
    // With no feed (never begun, finished or failed), the state is left as it is.
    if (!d->feed)
        return;
    endFeed();
    d->state = State::Loaded;
}

void AudioVoice::setGain(float gain)
{
    d->gain = std::max(0.0f, gain);
    if (d->feed)
        d->feed->gain = d->gain;
}

float AudioVoice::gain() const { return d->gain; }
AudioVoice::State AudioVoice::state() const { return d->state; }
bool AudioVoice::isPlaying() const { return d->state == State::Waiting || d->state == State::Playing || d->state == State::Paused; }
bool AudioVoice::isPaused() const { return d->state == State::Paused; }
QString AudioVoice::errorText() const { return d->error; }

qint64 AudioVoice::position() const
{
    const VoiceFeed* feed = d->feed.get();
    if (!feed)
        return d->lastPosition;
    const PlayOrder& order = feed->order();
    // A finished voice reports the last frame of its play order rather than a frame derived from
    // the played count.
    if (d->state == State::Finished)
        return order.frameAt(order.length());
    // Frames handed to the device are converted to source frames, then mapped through the play
    // order, which places them within the range.
    return order.frameAt(feed->toSourceFrames(feed->played.load()));
}

qint64 AudioVoice::startedAt() const { return d->feed ? d->feed->startedAt.load() : -1; }
qint64 AudioVoice::playedFrames() const { return d->feed ? d->feed->played.load() : d->lastPlayed; }
qint64 AudioVoice::heardFrames() const { return d->feed ? d->feed->heard.load() : d->lastHeard; }
bool AudioVoice::isHeard() const { return d->device->isHeard(); }
int AudioVoice::sampleRate() const { return d->rate; }
int AudioVoice::channels() const { return d->channels; }
qint64 AudioVoice::frames() const { return d->frames; }
qint64 AudioVoice::bufferedFrames() const { return d->feed ? d->feed->ring.available() : 0; }

std::vector<float> AudioVoice::takePeaks()
{
    // One peak per device channel, with 0 for channels beyond MaxChannels. exchange() resets each
    // peak, so a call gives the peaks since the previous call.
    std::vector<float> peaks(size_t(d->device->channels()), 0.0f);
    if (d->feed)
        for (size_t c = 0; c < peaks.size() && c < size_t(VoiceFeed::MaxChannels); ++c)
            peaks[c] = d->feed->peaks[c].exchange(0.0f);
    return peaks;
}

bool AudioVoice::reportMarks(VoiceFeed* feed)
{
    VoiceMarkReached mark;
    while (feed->marksReached.pop(mark)) {
        Q_EMIT markReached(mark.frame, mark.engineFrame);
        // A slot may have stopped or reloaded the voice, ending this feed. Returning false tells
        // follow() to stop using its pointer.
        if (d->feed.get() != feed)
            return false;
    }
    return true;
}

void AudioVoice::follow()
{
    d->device->collect();
    VoiceFeed* feed = d->feed.get();
    if (!feed)
        return;
    // A read failure ends the feed and leaves the voice Failed until it is loaded again, because
    // startWith() refuses Failed.
    if (feed->failed) {
        d->error = feed->errorText();
        endFeed();
        d->state = State::Failed;
        Q_EMIT error(d->error);
        return;
    }
    if (feed->cued && d->state == State::Cueing) {
        d->state = State::Cued;
        Q_EMIT cued();
        if (d->feed.get() != feed)
            return;
        // Cued but not yet started, so polling slows to IdleFollowMs.
        if (!d->onDevice)
            d->poll.setInterval(IdleFollowMs);
    }
    const int phase = feed->phase.load();
    // A Lost phase counts as begun only if the feed had a start frame, so started() is not sent
    // for a play that never began.
    const bool began = phase == VoiceFeed::Playing || phase == VoiceFeed::Paused || phase == VoiceFeed::Ended ||
                       (phase == VoiceFeed::Lost && feed->startedAt.load() >= 0);
    // startedTold is cleared in beginFeed(), so started() comes once per feed.
    if (began && !d->startedTold) {
        d->startedTold = true;
        if (d->state == State::Waiting)
            d->state = State::Playing;
        Q_EMIT started(feed->startedAt.load());
        if (d->feed.get() != feed)
            return;
    }
    if (!reportMarks(feed))
        return;
    if (phase == VoiceFeed::Playing && d->state == State::Playing)
        Q_EMIT positionChanged(position());
    if (d->feed.get() != feed)
        return;
    if (phase == VoiceFeed::Lost) {
        // The output went while it played: what it handed over until then was heard.
        d->error = d->device->lossText();
        endFeed();
        // The voice goes to Loaded rather than Failed, so it can be played again.
        d->state = State::Loaded;
        Q_EMIT error(d->error);
    } else if (phase == VoiceFeed::Ended) {
        // Set before position() and endFeed() so both read the end of the play order, which then
        // becomes lastPosition.
        d->state = State::Finished;
        const qint64 end = position();
        endFeed();
        d->lastPosition = end;
        Q_EMIT positionChanged(end);
        Q_EMIT finished();
    } else if (phase == VoiceFeed::Cancelled) {
        endFeed();
        d->state = State::Loaded;
    }
}
