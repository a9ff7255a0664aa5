/*
 * Builds one CartPlayer for each configured player, owned by this object, and forwards each
 * player's events as its own. Recorder events go to the debug file configured for number 0.
 * Commands from keys pass through mayRun, which emits checkPlayerCommand so that a connected
 * handler can refuse them before the player acts. playTogether retries every few milliseconds
 * until each chosen player has a timeline. It then starts the players on the first player's device
 * on one engine frame, a short lead ahead.
 */
#include "players/CartPlayers.h"

#include "components/audio/AudioEngine.h"
#include "players/EngineDebug.h"
#include "players/EngineDebugFile.h"
#include "players/Havrel3_AudioPlayer_FN.h"

#include <QTimer>

#include <algorithm>

namespace {
// The wait between retries of playTogether while a chosen player has not yet opened its cart.
constexpr int kReadyCheckMs = 5;
}

CartPlayers::CartPlayers(const AudioPlayers& configuration, const PlayerServices& services, QObject* parent)
    : QObject(parent)
{
    for (const PlayerConfiguration& player : configuration.players()) {
        auto* cartPlayer = new CartPlayer(player, services, this);
        // Each player gets the debug file configured for its own number; none means nothing is
        // written.
        cartPlayer->setDebugFile(configuration.debugFile(player.number));
        connect(cartPlayer, &CartPlayer::playerEvent, this, &CartPlayers::playerEvent);
        m_players << cartPlayer;
    }
    // The recorder's events, as it reports them through the players, go to its debug file.
    if (std::shared_ptr<EngineDebugFile> recorderDebug = configuration.debugFile(0)) {
        connect(this, &CartPlayers::recorderEvent, this, [recorderDebug](int code) {
            recorderDebug->note(RecorderEvent::isState(code) ? EngineDebug::Normal : EngineDebug::Medium,
                                RecorderEvent::name(code));
        });
    }
    // Starts with the default key map, so keyedPlayer answers before any map is set.
    setKeyMap(PlayerKeyMap{});
}

CartPlayers::~CartPlayers()
{
    // Each player stops (logging what played) before the services it uses go.
    qDeleteAll(m_players);
}

// Players are numbered from 1, so player 1 is m_players[0]; 0, negatives and anything past count()
// give null.
CartPlayer* CartPlayers::player(int n) const { return n >= 1 && n <= m_players.size() ? m_players[n - 1] : nullptr; }

CartPlayer* CartPlayers::freePlayer() const
{
    const auto it = std::find_if(m_players.begin(), m_players.end(), [](const CartPlayer* p) { return !p->holdsCart(); });
    return it == m_players.end() ? nullptr : *it;
}

int CartPlayers::holdingCarts() const
{
    return int(std::count_if(m_players.begin(), m_players.end(), [](const CartPlayer* p) { return p->holdsCart(); }));
}

int CartPlayers::playing() const
{
    return int(std::count_if(m_players.begin(), m_players.end(), [](const CartPlayer* p) { return p->isPlaying(); }));
}

QString CartPlayers::refusal(int n, PlayerCommand command) const
{
    const CartPlayer* p = player(n);
    if (!p)
        return QStringLiteral("There is no Player ") + QString::number(n);
    if (command == PlayerCommand::Load && p->isPlaying())
        return p->name() + QStringLiteral(" is playing. Stop it before loading another cart into it");
    return {};
}

bool CartPlayers::mayRun(int player, PlayerCommand command)
{
    // Starts true, so with no handler connected every command runs; a handler refuses by setting
    // it false.
    bool allowed = true;
    Q_EMIT checkPlayerCommand(player, command, &allowed);
    return allowed;
}

void CartPlayers::playTogether(const QList<int>& players)
{
    QList<CartPlayer*> chosen;
    // Only players that hold a cart and are not already playing take part; unknown numbers are
    // skipped.
    for (int n : players)
        if (CartPlayer* p = player(n); p && p->holdsCart() && !p->isPlaying())
            chosen << p;
    if (chosen.isEmpty())
        return;
    // The frame is chosen once each of them has opened its cart, so that none starts late.
    if (!std::all_of(chosen.begin(), chosen.end(), [](const CartPlayer* p) { return p->timeline() != nullptr; })) {
        // Retries with the numbers as given, so the checks run again and a player that started or
        // lost its cart meanwhile drops out.
        QTimer::singleShot(kReadyCheckMs, this, [this, players] { playTogether(players); });
        return;
    }
    const QString device = chosen.first()->device();
    AudioEngine& engine = AudioEngine::instance();
    // Far enough ahead for the commands to reach the device; the voices are cued already.
    const qint64 lead = std::max<qint64>(4 * engine.period(device), engine.sampleRate(device) / 20);
    const qint64 frame = engine.clock(device) + lead;
    for (CartPlayer* p : chosen) {
        // Only players on the first player's device share its engine clock, so only they can be
        // given that frame.
        if (p->device() == device)
            p->playAt(frame);
        else
            p->play();
    }
}

void CartPlayers::setKeyMap(const PlayerKeyMap& map) { m_keys = map.keys(count()); }

CartPlayer* CartPlayers::keyedPlayer(int key) const
{
    // When a key is bound twice, the first binding wins.
    const auto bound = std::find_if(m_keys.cbegin(), m_keys.cend(), [key](const PlayerKey& k) { return k.key == key; });
    // A key of a player this run does not have is no player's key.
    return bound == m_keys.cend() ? nullptr : player(bound->player);
}

bool CartPlayers::offerKey(int key, bool shift, const CartRecord* cart)
{
    CartPlayer* target = keyedPlayer(key);
    if (!target)
        return false;
    // Without Shift the key toggles play and stop. With Shift a cart is loaded only when one is
    // selected and Load is not refused.
    if (!shift)
        playOrStop(*target);
    else if (cart && mayRun(target->number(), PlayerCommand::Load))
        target->load({*cart});
    return true;
}

void CartPlayers::playOrStop(CartPlayer& p)
{
    // Only Playing stops here; a Paused player falls to the second branch and is sent play().
    if (p.state() == PlayerEvent::Playing) {
        if (mayRun(p.number(), PlayerCommand::Stop))
            p.stop();
    } else if (p.holdsCart() && mayRun(p.number(), PlayerCommand::Play)) {
        p.play();
    }
}
