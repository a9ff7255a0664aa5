#include "players/CartPlayer.h"

#include "components/DayNumber.h"
#include "components/PlayQueue.h"
#include "components/PlayoutLogging.h"
#include "components/audio/AudioEngine.h"
#include "components/audio/AudioVoice.h"
#include "components/hardware/CartCues.h"
#include "components/hardware/Hardware3_FN.h"
#include "components/hardware/PlayerLines.h"
#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "players/EngineDebug.h"
#include "players/EngineDebugFile.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

using namespace brGeneral;

// A cart on a voice of the engine.
struct CartPlayer::Deck {
    std::unique_ptr<AudioVoice> voice;
    CartRecord cart;
    CartTimeline timeline;
    std::unique_ptr<CartCues> cues;
    qint64 startFrame = -1;      // the engine frame to start on; -1: at once
    bool segueArranged = false;  // told to start at the current cart's extro
    bool hookOnly = false;       // playing the hook, not the cart
    bool loopJumped = false;     // a Stop ended its loop early: it plays on from the loop's end
    qint64 startedAt = -1;       // engine frame of its start; -1 while not started
    QDateTime startedWhen;
    qint64 lastFrame = 0;        // the last position seen
    qint64 playedBefore = 0;     // frames handed over by this play before a loop's early end
    int loopsPlayed = 0;

    PlayRange range() const
    {
        PlayRange r{timeline.start, timeline.end};
        if (timeline.loops()) {
            r.loopStart = timeline.loopStart;
            r.loopEnd = timeline.loopEnd;
            r.loopCount = timeline.loopCount;
        }
        return r;
    }
    void rewind()
    {
        startedAt = -1;
        lastFrame = timeline.start;
        playedBefore = 0;
        loopsPlayed = 0;
        loopJumped = false;
    }
};

namespace {
// The voice goes once it has returned from the signal it may be emitting now.
void retire(std::unique_ptr<CartPlayer::Deck>& deck, QObject* receiver);
}  // namespace

CartPlayer::CartPlayer(const PlayerConfiguration& configuration, PlayerServices services, QObject* parent)
    : QObject(parent), m_configuration(configuration), m_services(std::move(services))
{
}

CartPlayer::~CartPlayer()
{
    stopDecks();
    if (m_services.lines)
        Hardware3_FN::playerStateChanged(*m_services.lines, number(), PlayerEvent::lineState(m_state),
                                         Hardware3_FN::PlayerLineState::None);
}

QString CartPlayer::name() const { return QStringLiteral("Player ") + QString::number(number()); }

bool CartPlayer::hasUsableAudio(const CartRecord& cart)
{
    return cart.hasAudio() && !cart.FileName.isEmpty() && QFileInfo(cart.FileName).isFile();
}

namespace {
QString cartName(const CartRecord& cart)
{
    const QString number = QStringLiteral("Cart ") + QString::number(cart.CartNumber);
    return cart.Description.trimmed().isEmpty() ? number : number + QStringLiteral(" (") + cart.Description.trimmed() + u')';
}

// Tells which carts were left out for having no audio; answers the others.
QList<CartRecord> withAudio(const QList<CartRecord>& carts, const std::function<bool(const CartRecord&)>& usable)
{
    QList<CartRecord> kept;
    QStringList leftOut;
    for (const CartRecord& cart : carts) {
        if (usable(cart))
            kept << cart;
        else
            leftOut << cartName(cart) + QStringLiteral(" has no audio to play, so it was left out");
    }
    if (!leftOut.isEmpty())
        prompter().message(leftOut.join(u'\n'), PromptButtons::Ok, PromptIcon::Information);
    return kept;
}

void retire(std::unique_ptr<CartPlayer::Deck>& deck, QObject* receiver)
{
    if (!deck)
        return;
    if (AudioVoice* voice = deck->voice.release()) {
        QObject::disconnect(voice, nullptr, receiver, nullptr);
        voice->stop();
        voice->deleteLater();
    }
    deck.reset();
}
}  // namespace

bool CartPlayer::load(const QList<CartRecord>& carts)
{
    const QList<CartRecord> playable = withAudio(carts, &CartPlayer::hasUsableAudio);
    if (playable.isEmpty())
        return false;
    if (holdsCart())
        unload();
    m_list.open(playable);
    WriteDebugLine(name() + QStringLiteral(" loaded ") + QString::number(playable.size()) + QStringLiteral(" cart(s)"));
    QStringList numbers;
    for (const CartRecord& cart : playable)
        numbers << QString::number(cart.CartNumber);
    debug(EngineDebug::Normal, QStringLiteral("load cart(s) ") + numbers.join(u','));
    loadCurrent();
    if (!m_now)
        m_list.clear();
    setState(m_now ? PlayerEvent::Loaded : PlayerEvent::Empty);
    return m_now != nullptr;
}

bool CartPlayer::append(const CartRecord& cart)
{
    if (withAudio({cart}, &CartPlayer::hasUsableAudio).isEmpty())
        return false;
    m_list.add(cart);
    if (!m_now) {
        loadCurrent();
        setState(m_now ? PlayerEvent::Loaded : PlayerEvent::Empty);
    } else if (isPlaying()) {
        prepareNext();
    }
    return true;
}

bool CartPlayer::removeItem(int index)
{
    const int current = m_list.current();
    if (!m_list.remove(index))
        return false;
    if (isPlaying()) {
        if (index == current + 1)  // the cart cued to follow
            retire(m_next, this);
        prepareNext();
    } else if (index <= current || m_list.current() != current) {
        loadCurrent();
        if (!m_now)
            setState(PlayerEvent::Empty);
    }
    return true;
}

std::unique_ptr<CartPlayer::Deck> CartPlayer::makeDeck(int listIndex)
{
    if (listIndex < 0 || listIndex >= m_list.count())
        return nullptr;
    auto deck = std::make_unique<Deck>();
    deck->cart = m_list.items()[listIndex].cart;
    deck->voice = AudioEngine::instance().createVoice(m_configuration.device);
    deck->voice->setGain(float(std::clamp(m_configuration.volume, 0, 100)) / 100.0f);
    Deck* d = deck.get();
    AudioVoice* voice = d->voice.get();
    connect(voice, &AudioVoice::cued, this, [this, d] { onCued(d); });
    connect(voice, &AudioVoice::started, this, [this, d](qint64 frame) { onStarted(d, frame); });
    connect(voice, &AudioVoice::positionChanged, this, [this, d](qint64 frame) { onPosition(d, frame); });
    connect(voice, &AudioVoice::markReached, this, [this, d](qint64 frame, qint64 engineFrame) { onMark(d, frame, engineFrame); });
    connect(voice, &AudioVoice::finished, this, [this, d] { onFinished(d); });
    connect(voice, &AudioVoice::error, this, [this, d](const QString& text) { onError(d, text); });
    if (!voice->load(d->cart.FileName)) {
        onError(d, voice->errorText());
        return nullptr;
    }
    // The audio is open: the markers become frames of it, the cues marks the engine reports
    // as it hands their frames to the device, and the start is decoded ahead.
    d->timeline = CartTimeline::of(d->cart, voice->sampleRate(), voice->frames());
    d->cues = std::make_unique<CartCues>(d->cart, voice->sampleRate());
    std::vector<qint64> cueFrames;
    for (const CartCues::Cue& cue : d->cues->cues())
        cueFrames.push_back(cue.frame);
    voice->setMarks(std::move(cueFrames));
    voice->setRange(d->range());
    d->rewind();
    voice->cue();
    return deck;
}

void CartPlayer::loadCurrent()
{
    retire(m_next, this);
    retire(m_now, this);
    m_now = makeDeck(m_list.current());
    // A cart whose audio cannot be opened is passed over, as one that fails while playing is.
    while (!m_now && m_list.currentCart()) {
        m_list.markCurrentPlayed();
        if (!m_list.advance())
            break;
        m_now = makeDeck(m_list.current());
    }
    Q_EMIT displayChanged();
}

void CartPlayer::onCued(Deck* deck)
{
    if (deck == m_now.get())
        m_list.noteCued();
}

void CartPlayer::start(Deck& deck)
{
    if (deck.startFrame >= 0)
        deck.voice->playAt(deck.startFrame);
    else
        deck.voice->play();
}

void CartPlayer::play()
{
    if (m_state == PlayerEvent::Paused) {
        for (const auto* deck : {&m_now, &m_tail})
            if (*deck)
                (*deck)->voice->setPaused(false);
        setState(PlayerEvent::Playing);
        return;
    }
    playAt(-1);
}

void CartPlayer::playAt(qint64 engineFrame)
{
    if (isPlaying() || m_list.isEmpty())
        return;
    if (!m_now)
        loadCurrent();
    if (!m_now)
        return;
    m_now->startFrame = engineFrame;
    start(*m_now);
    setState(PlayerEvent::Playing);
}

void CartPlayer::pause()
{
    // Only audio that has started can be held: a player still waiting for its start frame
    // (or for its first frames) starts on it all the same, so it goes on showing Playing.
    if (m_state != PlayerEvent::Playing || !m_now || m_now->voice->state() != AudioVoice::State::Playing)
        return;
    for (const auto* deck : {&m_now, &m_tail})
        if (*deck && (*deck)->voice->state() == AudioVoice::State::Playing)
            (*deck)->voice->setPaused(true);
    if (m_now->voice->isPaused())
        setState(PlayerEvent::Paused);
}

void CartPlayer::stop()
{
    if (!isPlaying()) {
        if (holdsCart())
            unload();
        return;
    }
    Deck* now = m_now.get();
    const qint64 at = position();
    // A hook preview is no play of the cart: Stop ends it, wherever the hook lies.
    if (now && !now->hookOnly && now->timeline.loops() && now->timeline.loopJump && !now->loopJumped &&
        at >= now->timeline.loopStart && at < now->timeline.loopEnd && m_state == PlayerEvent::Playing) {
        // The loop ends here: the cart plays on from the loop's end, still the same play; a
        // list's next cart is cued again as it starts (onStarted), to follow this one.
        now->loopJumped = true;
        retire(m_next, this);
        now->voice->setRange(PlayRange{now->timeline.loopEnd, now->timeline.end});
        now->playedBefore += now->voice->heardFrames();
        now->lastFrame = now->timeline.loopEnd;
        now->voice->play();
        return;
    }
    stopDecks();
    if (m_now) {
        m_now->rewind();
        m_now->hookOnly = false;
        m_now->voice->setRange(m_now->range());
        m_now->voice->cue();
    }
    setState(PlayerEvent::Loaded);
    report(PlayerEvent::Stopped);
}

void CartPlayer::hook()
{
    if (isPlaying() || !m_now || !m_now->timeline.hasHook())
        return;
    m_now->hookOnly = true;
    m_now->voice->setRange(PlayRange{m_now->timeline.hookStart, m_now->timeline.hookEnd});
    m_now->voice->play();
    setState(PlayerEvent::Playing);
}

void CartPlayer::unload()
{
    stopDecks();
    retire(m_next, this);
    retire(m_tail, this);
    retire(m_now, this);
    m_list.clear();
    setState(PlayerEvent::Empty);
    report(PlayerEvent::Unloaded);
}

void CartPlayer::stopDecks()
{
    for (std::unique_ptr<Deck>* deck : {&m_tail, &m_now, &m_next}) {
        if (!*deck || !(*deck)->voice)
            continue;
        logPlay(**deck);
        (*deck)->voice->stop();
    }
    retire(m_tail, this);
    retire(m_next, this);
}

void CartPlayer::prepareNext()
{
    if (m_next || !m_now || m_now->hookOnly)
        return;
    // A next cart whose audio cannot be opened leaves the list; the one after it follows.
    while (!(m_next = makeDeck(m_list.current() + 1)) && m_list.current() + 1 < m_list.count())
        if (!m_list.remove(m_list.current() + 1))
            break;
    arrangeSegue();
}

void CartPlayer::arrangeSegue()
{
    if (!m_next || m_next->segueArranged || !m_now || m_now->startedAt < 0)
        return;
    m_next->segueArranged = m_next->voice->playAfter(*m_now->voice, m_now->timeline.segueFrame());
    if (!m_next->segueArranged)
        WriteDebugLine(name() + QStringLiteral(": cart ") + QString::number(m_next->cart.CartNumber) +
                       QStringLiteral(" cannot start at the extro; it starts when the cart before ends"));
}

void CartPlayer::onStarted(Deck* deck, qint64 engineFrame)
{
    // A cart playing on from its loop's end (LoopJump) starts its voice again: the same play.
    const bool firstStart = deck->startedAt < 0;
    if (firstStart) {
        deck->startedAt = engineFrame;
        deck->startedWhen = QDateTime::currentDateTime();
    }
    debug(EngineDebug::Medium, QStringLiteral("cart %1 on engine frame %2").arg(deck->cart.CartNumber).arg(engineFrame));
    if (deck == m_next.get()) {
        // The segue: the cart before plays out its tail as this one starts.
        if (m_tail)
            logPlay(*m_tail);
        retire(m_tail, this);
        m_tail = std::move(m_now);
        m_now = std::move(m_next);
        m_list.advance();
        report(PlayerEvent::NextItem);
    } else if (deck != m_now.get()) {
        return;
    }
    if (!deck->hookOnly)
        m_list.markCurrentPlayed();
    if (firstStart)
        report(PlayerEvent::Started);
    prepareNext();
    arrangeSegue();
    Q_EMIT displayChanged();
}

void CartPlayer::onPosition(Deck* deck, qint64 frame)
{
    if (frame < deck->lastFrame && deck->timeline.loops()) {
        ++deck->loopsPlayed;
        if (deck == m_now.get())
            report(PlayerEvent::LoopRepeated);
    }
    deck->lastFrame = frame;
    if (deck == m_now.get()) {
        if (m_debug && m_debug->wants(EngineDebug::Full))  // about fifty times a second: only when written
            debug(EngineDebug::Full, QStringLiteral("position") + whereNow());
        Q_EMIT displayChanged();
    }
}

void CartPlayer::onMark(Deck* deck, qint64 frame, qint64 engineFrame)
{
    if (!fireCues(*deck, frame))
        return;
    Q_EMIT cueFired(number(), frame, engineFrame);
    report(PlayerEvent::CueReached);
}

bool CartPlayer::fireCues(const Deck& deck, qint64 frame)
{
    if (!deck.cues || !m_services.lines || deck.hookOnly)
        return false;
    return deck.cues->fire(*m_services.lines, frame, frame + 1) > 0;
}

void CartPlayer::onFinished(Deck* deck)
{
    // A cue on the End marker: its frame is never handed over, the play ends there.
    if (fireCues(*deck, deck->timeline.end))
        report(PlayerEvent::CueReached);
    logPlay(*deck);
    if (deck == m_tail.get()) {
        retire(m_tail, this);
        return;
    }
    if (deck != m_now.get())
        return;
    if (deck->hookOnly) {
        deck->hookOnly = false;
        deck->voice->setRange(deck->range());
        deck->voice->cue();
        setState(PlayerEvent::Loaded);
        return;
    }
    if (m_next && m_list.nextCart()) {
        // The next cart could not be started at the extro: it starts now.
        retire(m_now, this);
        m_now = std::move(m_next);
        m_list.advance();
        report(PlayerEvent::NextItem);
        m_now->startFrame = -1;
        start(*m_now);
        return;
    }
    report(PlayerEvent::Ended);
    if (m_list.count() > 1) {
        m_list.rewind();
        loadCurrent();
    } else {
        deck->rewind();
        deck->voice->setRange(deck->range());
        deck->voice->cue();
    }
    setState(m_now ? PlayerEvent::Loaded : PlayerEvent::Empty);
}

void CartPlayer::onError(Deck* deck, const QString& text)
{
    const QStringList values{QString::number(PlayerEngineError), text, QString::number(deck->lastFrame)};
    debug(EngineDebug::Normal, QStringLiteral("error on cart %1: %2").arg(deck->cart.CartNumber).arg(values.join(u',')));
    setCurrentError(PlayerEngineError, text);
    ErrorTextFromErr(QStringLiteral("playing cart ") + QString::number(deck->cart.CartNumber) + QStringLiteral(" on ") +
                         name() + QStringLiteral(" (device \"") + m_configuration.device + QStringLiteral("\", volume ") +
                         QString::number(m_configuration.volume) +
                         QStringLiteral(") with VelvetStream and the error values were returned as ") + values.join(u','),
                     PlayerEngineError);
    clearCurrentError();
    report(PlayerEvent::Error);
    logPlay(*deck);
    if (deck == m_tail.get()) {
        retire(m_tail, this);
    } else if (deck == m_next.get()) {
        // The cart that failed leaves the list; the one after it follows in its place.
        retire(m_next, this);
        m_list.remove(m_list.current() + 1);
        prepareNext();
    } else if (deck == m_now.get()) {
        const bool playing = isPlaying();
        m_list.markCurrentPlayed();
        if (m_list.advance()) {
            loadCurrent();
            // A lost sound output stops the player: the next cart waits for Play.
            if (playing && m_now && m_now->voice->isHeard())
                start(*m_now);
            else
                setState(m_now ? PlayerEvent::Loaded : PlayerEvent::Empty);
        } else {
            retire(m_now, this);
            setState(PlayerEvent::Loaded);
        }
    }
}

void CartPlayer::logPlay(Deck& deck)
{
    if (deck.startedAt < 0 || deck.hookOnly || !deck.voice)
        return;
    // The frames the voice handed over and were heard: time spent paused is not played, nor
    // what a stand-in took while the sound output was missing or lost.
    const qint64 played = deck.playedBefore + deck.voice->heardFrames();
    PlayRecord play;
    play.CartNumber = deck.cart.CartNumber;
    play.DayNumber = DayNumber::fromDate(deck.startedWhen.date());
    play.TimeOfDay = DayNumber::secondsOfDay(deck.startedWhen.time());
    play.PlayedDuration = deck.voice->deviceRate() > 0 ? double(played) / deck.voice->deviceRate() : 0.0;
    PlayoutLogging::setLocation(play, m_services.computerNumber);
    play.User = m_services.user ? m_services.user() : QString();
    play.Player = name();
    play.Hardware = deck.voice->deviceName();
    deck.startedAt = -1;
    debug(EngineDebug::Medium, QStringLiteral("play of cart %1 logged: %2 s at computer %3")
                                   .arg(play.CartNumber)
                                   .arg(play.PlayedDuration, 0, 'f', 3)
                                   .arg(play.ComputerNumber));
    // Nothing of it was heard (no sound output, or not the device chosen): no play to log.
    if (!m_services.logging || played <= 0)
        return;
    if (const int code = m_services.logging->addPlay(play); code != 0)
        ErrorTextFromErr(QStringLiteral("logging the play of cart ") + QString::number(play.CartNumber) +
                             QStringLiteral(" on ") + name(),
                         code);
}

void CartPlayer::setState(int state)
{
    if (state == m_state)
        return;
    const int before = m_state;
    m_state = state;
    debug(EngineDebug::Normal, PlayerEvent::name(state) + whereNow());
    if (m_services.lines)
        Hardware3_FN::playerStateChanged(*m_services.lines, number(), PlayerEvent::lineState(before),
                                         PlayerEvent::lineState(state));
    Q_EMIT playerEvent(number(), state);
    Q_EMIT displayChanged();
}

void CartPlayer::report(int code)
{
    // A moment pulses the lines wired to it; the states hold theirs (setState).
    if (m_services.lines)
        m_services.lines->setTriggeredLines(Hardware3_FN::PlayerEventType, Hardware3_FN::LineAction::Pulse,
                                            {number(), code, 0, 0});
    debug(code == PlayerEvent::Error ? EngineDebug::Normal : EngineDebug::Medium, PlayerEvent::name(code) + whereNow());
    Q_EMIT playerEvent(number(), code);
}

void CartPlayer::debug(int detail, const QString& line) const
{
    if (m_debug)
        m_debug->note(detail, line);
}

QString CartPlayer::whereNow() const
{
    const CartRecord* cart = currentCart();
    return cart ? QStringLiteral(" (cart %1 at frame %2)").arg(cart->CartNumber).arg(position()) : QString();
}

qint64 CartPlayer::engineClock() const { return AudioEngine::instance().clock(m_configuration.device); }

bool CartPlayer::isCued() const { return m_now && m_now->voice && m_now->voice->state() == AudioVoice::State::Cued; }

QString CartPlayer::title() const
{
    const CartRecord* cart = currentCart();
    if (!cart)
        return {};
    return cart->Description.trimmed().isEmpty() ? QStringLiteral("Cart ") + QString::number(cart->CartNumber)
                                                 : cart->Description.trimmed();
}

qint64 CartPlayer::position() const
{
    if (!m_now)
        return 0;
    return m_now->startedAt >= 0 ? m_now->voice->position() : m_now->timeline.start;
}

qint64 CartPlayer::startedOn() const { return m_now ? m_now->startedAt : -1; }

const CartTimeline* CartPlayer::timeline() const { return m_now ? &m_now->timeline : nullptr; }

double CartPlayer::elapsedSeconds() const
{
    const CartTimeline* t = timeline();
    if (!t)
        return 0.0;
    const qint64 loops = t->loops() ? m_now->loopsPlayed * (t->loopEnd - t->loopStart) : 0;
    return t->seconds(std::max<qint64>(position() - t->start, 0) + loops);
}

double CartPlayer::remainingSeconds() const
{
    const CartTimeline* t = timeline();
    return t ? t->remainingSeconds(position(), m_now->loopsPlayed) : 0.0;
}

std::optional<double> CartPlayer::introRemaining() const
{
    const CartTimeline* t = timeline();
    return t ? t->introRemaining(position()) : std::nullopt;
}

AudioPart CartPlayer::part() const
{
    const CartTimeline* t = timeline();
    return t ? t->partAt(position()) : AudioPart::PreIntro;
}

double CartPlayer::progress() const
{
    const CartTimeline* t = timeline();
    if (!t || t->end <= t->start)
        return 0.0;
    return std::clamp(double(position() - t->start) / double(t->end - t->start), 0.0, 1.0);
}

std::vector<float> CartPlayer::takePeaks()
{
    std::vector<float> peaks;
    for (const auto* deck : {&m_now, &m_tail}) {
        if (!*deck || !(*deck)->voice)
            continue;
        const std::vector<float> p = (*deck)->voice->takePeaks();
        peaks.resize(std::max(peaks.size(), p.size()), 0.0f);
        for (size_t i = 0; i < p.size(); ++i)
            peaks[i] = std::max(peaks[i], p[i]);
    }
    return peaks;
}
