#include "components/audio/AudioDevice.h"

#include "core/DiagnosticLog.h"

#include <algorithm>
#include <cmath>

AudioDevice::AudioDevice(QString name, int rate, int channels, int period)
    : m_name(std::move(name)),
      m_rate(rate),
      m_channels(channels),
      m_period(period),
      m_scratch(size_t(MaxPeriod * channels)),
      m_standInBuffer(size_t(period * channels))
{
}

AudioDevice::~AudioDevice() { m_standIn.stop(); }

bool AudioDevice::openStream(QString& why)
{
    why = QStringLiteral("this program was built without a sound system");
    return false;
}

void AudioDevice::begin()
{
    m_nextTry = std::chrono::steady_clock::now();
    tryStream();
}

QString AudioDevice::lossText() const
{
    std::lock_guard lock(m_lossMutex);
    return m_lossText;
}

void AudioDevice::watch(std::chrono::steady_clock::time_point now)
{
    // While nothing is heard there is no stall to look for; only the retry time matters.
    if (!isHeard()) {
        m_lastWatch = now;
        if (now >= m_nextTry)
            tryStream();
        return;
    }
    // exchange() clears the flag, so one end of the stream is acted on once.
    if (m_ended.exchange(false, std::memory_order_acq_rel)) {
        lose(QStringLiteral("the stream ended"));
        return;
    }
    const qint64 clock = this->clock();
    // A watch that comes late (the whole process was held up) is no evidence of a stall.
    const bool late = now - m_lastWatch > StallLimit / 2;
    m_lastWatch = now;
    if (clock != m_lastClock || late) {
        m_lastClock = clock;
        m_lastMove = now;
    } else if (now - m_lastMove >= StallLimit) {
        lose(QStringLiteral("it took no frames for %1 ms").arg(StallLimit.count()));
    }
}

void AudioDevice::lose(const QString& why)
{
    closeStream();
    m_heard.store(false, std::memory_order_release);
    loseVoices();
    {
        std::lock_guard lock(m_lossMutex);
        m_lossText = QStringLiteral("the sound output ") + m_name + QStringLiteral(" was lost: ") + why;
    }
    m_lostOnce = true;
    brGeneral::WriteDebugLine("Sound output " + m_name + " lost (" + why + "); what played on it was stopped, and "
                              "it is tried again every " + QString::number(RetryInterval.count()) + " ms");
    startStandIn();
}

void AudioDevice::tryStream()
{
    m_standIn.stop();
    m_standingIn.store(false, std::memory_order_release);
    m_ended.store(false, std::memory_order_release);
    QString why;
    if (openStream(why)) {
        // The stall timer starts from the moment the stream opens.
        m_lastClock = clock();
        m_lastMove = std::chrono::steady_clock::now();
        m_heard.store(true, std::memory_order_release);
        if (m_lostOnce)
            brGeneral::WriteDebugLine("Sound output " + m_name + " is back");
        return;
    }
    // Said once: the first time it is missing, not at every try.
    if (!m_lostOnce) {
        std::lock_guard lock(m_lossMutex);
        m_lossText = QStringLiteral("the sound output ") + m_name + QStringLiteral(" could not open: ") + why;
        brGeneral::WriteDebugLine("No sound output: " + m_name + " could not open (" + why +
                                  "); nothing played on it is heard until it opens");
    }
    m_lostOnce = true;
    startStandIn();
}

void AudioDevice::startStandIn()
{
    m_standingIn.store(true, std::memory_order_release);
    m_standIn.start([this] { mix(m_standInBuffer.data(), m_period); }, m_rate, m_period);
    m_nextTry = std::chrono::steady_clock::now() + RetryInterval;
}

void AudioDevice::loseVoices()
{
    // Only Waiting, Playing and Paused voices become Lost; Ended and Cancelled ones keep their
    // phase.
    for (int i = 0; i < m_voiceCount; ++i) {
        VoiceFeed& feed = *m_voices[size_t(i)];
        const int phase = feed.phase.load(std::memory_order_relaxed);
        // A voice to start with a leader is not lost itself: it never starts, as with any
        // leader that goes (startOffset(), drop()).
        const bool toStart = phase == VoiceFeed::Waiting && feed.device.leader == nullptr;
        if (toStart || phase == VoiceFeed::Playing || phase == VoiceFeed::Paused)
            feed.phase.store(VoiceFeed::Lost, std::memory_order_release);
    }
}

bool AudioDevice::send(const DeviceCommand& command)
{
    const qint64 head = m_queueHead.load(std::memory_order_relaxed);
    // The queue is full when head - tail reaches 1024; for example head 1030 with tail 6 is full.
    // The acquire on the tail makes the consumer's reads of freed slots visible first.
    if (head - m_queueTail.load(std::memory_order_acquire) >= QueueSize)
        return false;
    m_queue[size_t(head % QueueSize)] = command;
    // The slot is written before the head is published with release, so the device thread's
    // acquire of the head sees the whole command.
    m_queueHead.store(head + 1, std::memory_order_release);
    return true;
}

void AudioDevice::retire(std::shared_ptr<VoiceFeed> feed)
{
    // A null feed only triggers a collection.
    if (feed)
        m_retired.push_back(std::move(feed));
    collect();
}

void AudioDevice::collect()
{
    // A feed is freed only once drop() on the device thread has set released, after its last use
    // there.
    std::erase_if(m_retired, [](const std::shared_ptr<VoiceFeed>& feed) { return feed->released.load(); });
}

std::vector<float> AudioDevice::tapped(qint64, qint64) const { return {}; }

void AudioDevice::mix(float* out, qint64 frames)
{
    while (frames > 0) {
        // A request of 10000 frames is mixed as 4096, 4096 and 1808.
        const qint64 n = std::min<qint64>(frames, MaxPeriod);
        mixPeriod(out, n);
        out += n * m_channels;
        frames -= n;
    }
}

void AudioDevice::apply(const DeviceCommand& command)
{
    VoiceFeed* feed = command.feed;
    switch (command.kind) {
    case DeviceCommand::Start:
        // With the table full the voice is cancelled and never plays.
        if (m_voiceCount >= MaxVoices) {
            feed->phase = VoiceFeed::Cancelled;
            return;
        }
        feed->device.startFrame = command.frame;
        feed->device.leader = command.leader;
        feed->device.leaderPlayed = command.leaderPlayed;
        feed->phase = VoiceFeed::Waiting;
        m_voices[size_t(m_voiceCount++)] = feed;
        return;
    case DeviceCommand::Pause:
        if (feed->phase == VoiceFeed::Playing)
            feed->phase = VoiceFeed::Paused;
        return;
    case DeviceCommand::Resume:
        if (feed->phase == VoiceFeed::Paused)
            feed->phase = VoiceFeed::Playing;
        return;
    case DeviceCommand::Remove:
        drop(feed);
        return;
    }
}

void AudioDevice::drop(VoiceFeed* feed)
{
    for (int i = 0; i < m_voiceCount; ++i) {
        if (m_voices[size_t(i)] == feed) {
            // The last voice moves into the slot and --i checks that slot again, so table order is
            // not kept.
            m_voices[size_t(i)] = m_voices[size_t(--m_voiceCount)];
            --i;
            continue;
        }
        // A voice that was to start with this one never will.
        VoiceFeed* other = m_voices[size_t(i)];
        if (other->device.leader == feed) {
            other->device.leader = nullptr;
            other->phase = VoiceFeed::Cancelled;
        }
    }
    // Set only after the feed has left the table and every follower of it was cancelled.
    feed->released.store(true, std::memory_order_release);
}

qint64 AudioDevice::startOffset(VoiceFeed& feed, qint64 frames)
{
    const qint64 now = clock();
    qint64 offset = 0;
    if (VoiceFeed* leader = feed.device.leader) {
        // The leader has been mixed this period: where its count passed the frame.
        const qint64 reached = leader->played.load(std::memory_order_relaxed);
        // leaderPlayed is the leader's played count at which this voice joins. When the leader has
        // not reached it yet, the voice waits, and it is cancelled if the leader can no longer
        // play.
        if (reached < feed.device.leaderPlayed) {
            if (leader->phase == VoiceFeed::Ended || leader->phase == VoiceFeed::Cancelled || leader->phase == VoiceFeed::Lost) {
                feed.device.leader = nullptr;
                feed.phase = VoiceFeed::Cancelled;
            }
            return -1;
        }
        // The leader rendered from periodOffset starting at played count periodPlayedBefore, so
        // with offset 100, before 5000 and leaderPlayed 5020 the voice starts at 120. A leader not
        // rendered this period gives 0.
        offset = leader->device.periodOffset < 0
                     ? 0
                     : leader->device.periodOffset + (feed.device.leaderPlayed - leader->device.periodPlayedBefore);
        offset = std::clamp<qint64>(offset, 0, frames - 1);
        feed.device.leader = nullptr;
    } else if (feed.device.startFrame >= 0) {
        // With clock 48000 and 512 frames, a start frame of 48300 gives offset 300, one of 48600
        // waits (-1), and one already past starts at 0.
        offset = feed.device.startFrame - now;
        if (offset >= frames)
            return -1;
        offset = std::max<qint64>(0, offset);
    } else if (feed.ring.available() == 0 && !feed.done.load(std::memory_order_acquire)) {
        return -1;  // "at once" means with its first frames
    }
    feed.startedAt.store(now + offset, std::memory_order_release);
    feed.phase.store(VoiceFeed::Playing, std::memory_order_release);
    return offset;
}

void AudioDevice::render(VoiceFeed& feed, float* out, qint64 offset, qint64 frames)
{
    const qint64 before = feed.played.load(std::memory_order_relaxed);
    feed.device.periodPlayedBefore = before;
    // Fewer frames than asked means the ring ran short; the rest of the period stays silent for
    // this voice.
    const qint64 got = feed.ring.read(m_scratch.data(), frames - offset);
    addWithGain(feed, out + offset * m_channels, got);
    feed.device.periodOffset = offset;
    feed.device.periodFrames = got;
    feed.played.store(before + got, std::memory_order_release);
    if (!m_standingIn.load(std::memory_order_relaxed))
        feed.heard.store(feed.heard.load(std::memory_order_relaxed) + got, std::memory_order_release);
    // Played frame p goes out on engine frame clock + offset - before + p; with clock 1000, offset
    // 10 and before 200, played frame 250 is engine frame 1060.
    tellMarks(feed, clock() + offset - before, before + got);
    // Ran dry with the whole range handed over: the end.
    if (got < frames - offset && feed.done.load(std::memory_order_acquire) && feed.ring.available() == 0)
        feed.phase.store(VoiceFeed::Ended, std::memory_order_release);
}

void AudioDevice::addWithGain(VoiceFeed& feed, float* to, qint64 frames)
{
    const float gain = feed.gain.load(std::memory_order_relaxed);
    const float* from = m_scratch.data();
    const qint64 samples = frames * m_channels;
    // One pass of plain arithmetic the compiler makes vector code of, then the meter over
    // each channel's samples.
    for (qint64 i = 0; i < samples; ++i)
        to[i] += from[i] * gain;
    const int meterChannels = std::min(m_channels, VoiceFeed::MaxChannels);
    for (int c = 0; c < meterChannels; ++c) {
        float peak = 0.0f;
        for (qint64 i = c; i < samples; i += m_channels)
            peak = std::max(peak, std::abs(from[i]));
        // The meter value is only ever raised here.
        peak *= gain;
        if (peak > feed.peaks[size_t(c)].load(std::memory_order_relaxed))
            feed.peaks[size_t(c)].store(peak, std::memory_order_relaxed);
    }
}

void AudioDevice::tellMarks(VoiceFeed& feed, qint64 engineFrameOfPlayed, qint64 playedAfter)
{
    VoiceMarkDue due;
    // Marks are taken in played order and the loop stops at the first mark not yet reached.
    while (feed.marksDue.peek(due) && due.played < playedAfter) {
        // A full queue means the voice is not listening: the mark is let go.
        feed.marksReached.push({due.frame, engineFrameOfPlayed + due.played});
        feed.marksDue.drop();
    }
}

void AudioDevice::mixPeriod(float* out, qint64 frames)
{
    const qint64 tail = m_queueTail.load(std::memory_order_relaxed);
    const qint64 head = m_queueHead.load(std::memory_order_acquire);
    for (qint64 i = tail; i < head; ++i)
        apply(m_queue[size_t(i % QueueSize)]);
    // Publishing the tail frees the slots for send().
    m_queueTail.store(head, std::memory_order_release);

    std::fill(out, out + frames * m_channels, 0.0f);
    for (int i = 0; i < m_voiceCount; ++i)
        m_voices[size_t(i)]->device.periodOffset = -1;
    // Voices that follow a leader come second, once their leaders have played this period.
    for (const bool followers : {false, true}) {
        for (int i = 0; i < m_voiceCount; ++i) {
            VoiceFeed& feed = *m_voices[size_t(i)];
            if ((feed.device.leader != nullptr) != followers)
                continue;
            qint64 offset = 0;
            if (feed.phase == VoiceFeed::Waiting && (offset = startOffset(feed, frames)) < 0)
                continue;
            if (feed.phase == VoiceFeed::Playing && feed.device.periodOffset < 0)
                render(feed, out, offset, frames);
        }
    }
    // The clock moves only after every voice, so clock() while mixing is the engine frame at the
    // start of this period.
    m_clock.store(clock() + frames, std::memory_order_release);
}
