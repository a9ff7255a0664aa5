/*
 * Builds the players strip: one ctlPlayer per cart player of a CartPlayers object, laid out in a
 * grid that fills the host area, with a red notice above them while any player's output device
 * reports a problem. The window is made only through Load(), which also registers serve() for
 * cart-player feature requests; those load a free player, feed recorder events back through the
 * players object, or show the window. Player and recorder events arrive as signals from
 * CartPlayers and refresh the controls or drive the station's I/O lines.
 */
#include "players/ui/frmPlayers.h"

#include "components/DirectoryInterface.h"
#include "components/FeatureRequests.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/hardware/PlayerLines.h"
#include "components/audio/AudioEngine.h"
#include "components/ui/WorkspaceHost.h"
#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "players/DroppedCarts.h"
#include "players/Havrel3_AudioPlayer_FN.h"
#include "players/ItemDetails.h"
#include "players/PlayerStation.h"
#include "players/ui/ctlPlayer.h"
#include "players/ui/frmItemDetails.h"
#include "players/ui/frmListPlayerList.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// How often the players' sound output is looked at.
constexpr int kSoundOutputCheckMs = 500;
}  // namespace

frmPlayers* frmPlayers::Load(WorkspaceHost& host, const AudioPlayers& players, QWidget* area)
{
    auto* window = new frmPlayers(host, players, area);
    window->setPalette(area->palette());  // the background of picPlayers
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window);
    // Room for one row of players until the first layout; PositionCartPlayers raises it to as many
    // as two rows.
    area->setMinimumHeight(PlayerHeight + 8);
    // The handler holds a guarded pointer, so a request arriving after the window is deleted is
    // dropped.
    host.requests().setHandler(Feature::CartPlayers, [window = QPointer<frmPlayers>(window)](const FeatureRequest& r) {
        if (window)
            window->serve(r);
    });
    window->PositionCartPlayers();
    return window;
}

frmPlayers::frmPlayers(WorkspaceHost& host, const AudioPlayers& players, QWidget* parent)
    : QWidget(parent), m_host(host), m_station(std::make_unique<PlayerStation>(host.components()))
{
    setObjectName(QStringLiteral("frmPlayers"));
    setAutoFillBackground(true);
    // m_station is already built in the initializer list, since the players take its services.
    m_players = std::make_unique<CartPlayers>(players, m_station->services());
    connect(m_players.get(), &CartPlayers::checkPlayerCommand, this, &frmPlayers::clsEvPlayers_CheckPlayerCommand);
    connect(m_players.get(), &CartPlayers::playerEvent, this, &frmPlayers::clsEvPlayers_PlayerEvent);
    connect(m_players.get(), &CartPlayers::recorderEvent, this, &frmPlayers::clsEvPlayers_RecorderEvent);
    // Players are numbered from 1, and player n's control is m_controls[n - 1], which control()
    // relies on.
    for (int n = 1; n <= m_players->count(); ++n) {
        auto* control = new ctlPlayer(*m_players, n, this);
        connect(control, &ctlPlayer::cartsDropped, this, &frmPlayers::dropOn);
        connect(control, &ctlPlayer::listRequested, this, &frmPlayers::showList);
        connect(control, &ctlPlayer::detailsRequested, this, &frmPlayers::showDetails);
        m_controls << control;
    }
    lblNoSoundOutput = new QLabel(QStringLiteral("No sound output"), this);
    lblNoSoundOutput->setObjectName(QStringLiteral("lblNoSoundOutput"));
    lblNoSoundOutput->setAlignment(Qt::AlignCenter);
    lblNoSoundOutput->setStyleSheet(QStringLiteral("color: #ffffff; background: #b02020; font-weight: bold; padding: 2px;"));
    lblNoSoundOutput->hide();
    // The devices are opened here, at start-up: one that is missing is said once in the log.
    showSoundOutput();
    // Polled, not notified: every half second the notice is checked against the devices again.
    m_soundOutputCheck = new QTimer(this);
    m_soundOutputCheck->setInterval(kSoundOutputCheckMs);
    connect(m_soundOutputCheck, &QTimer::timeout, this, &frmPlayers::showSoundOutput);
    m_soundOutputCheck->start();
    // A user logging on sees the players as they are.
    if (DirectoryInterface* directory = host.components().directory.get())
        connect(directory, &DirectoryInterface::contactLoggedIn, this, &frmPlayers::refreshPlayers);
}

void frmPlayers::refreshPlayers()
{
    for (ctlPlayer* c : std::as_const(m_controls))
        c->refresh();
}

frmPlayers::~frmPlayers()
{
    // The players stop (and log what played) while the station's services still exist.
    qDeleteAll(m_controls);
    m_controls.clear();
    m_players.reset();
}

Hardware3_FN::LineTable& frmPlayers::lines() { return m_station->lines(); }

ctlPlayer* frmPlayers::control(int player) const
{
    // Player numbers are 1-based; zero, negative or too large numbers give null.
    return player >= 1 && player <= m_controls.size() ? m_controls[player - 1] : nullptr;
}

void frmPlayers::PositionCartPlayers()
{
    const int count = int(m_controls.size());
    if (count == 0)
        return;
    // As few rows as the width allows, their players shared out evenly (four players two
    // by two rather than three and a lone one).
    const int mostColumns = std::clamp(width() / PlayerMinWidth, 1, count);
    // Example: 4 players in a 1000-pixel window give mostColumns = min(1000 / 330, 4) = 3, rows =
    // (4 + 2) / 3 = 2 and columns = (4 + 1) / 2 = 2. A window narrower than 330 still gets one
    // column, each player then taking a row.
    const int rows = (count + mostColumns - 1) / mostColumns;
    const int columns = (count + rows - 1) / rows;
    // The players lie below the missing output's notice while it shows.
    const int top = lblNoSoundOutput && lblNoSoundOutput->isVisibleTo(this) ? lblNoSoundOutput->sizeHint().height() : 0;
    if (top > 0)
        lblNoSoundOutput->setGeometry(0, 0, width(), top);
    const int cellWidth = width() / columns;
    // The max keeps heights positive when the window is shorter than the notice plus one pixel per
    // row.
    const int cellHeight = std::max((height() - top) / rows, 1);
    for (int i = 0; i < count; ++i)
        m_controls[i]->setGeometry((i % columns) * cellWidth, top + (i / columns) * cellHeight, cellWidth, cellHeight);
    // The minimum height stops at two rows: three rows still ask for 2 * 120 + 8 plus the notice.
    if (QWidget* area = parentWidget())
        area->setMinimumHeight(std::min(rows, 2) * PlayerHeight + 8 + top);
}

void frmPlayers::showSoundOutput()
{
    QStringList problems;
    for (int n = 1; n <= m_players->count(); ++n) {
        const QString problem = AudioEngine::instance().outputProblem(m_players->player(n)->device());
        // Players sharing a device, or devices failing the same way, add one line to the tooltip.
        if (!problem.isEmpty() && !problems.contains(problem))
            problems << problem;
    }
    lblNoSoundOutput->setToolTip(problems.join(u'\n'));
    // Only a change relayouts: the notice visible while problems is empty, or hidden while it is
    // not. isVisibleTo(this) judges the notice alone, even while the window itself is hidden.
    if (lblNoSoundOutput->isVisibleTo(this) == problems.isEmpty()) {
        lblNoSoundOutput->setVisible(!problems.isEmpty());
        PositionCartPlayers();
    }
}

void frmPlayers::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PositionCartPlayers();
}

void frmPlayers::clsEvPlayers_CheckPlayerCommand(int player, PlayerCommand command, bool* allowed)
{
    const QString refusal = m_players->refusal(player, command);
    // An empty refusal leaves *allowed as the caller set it.
    if (refusal.isEmpty())
        return;
    *allowed = false;
    prompter().message(refusal, PromptButtons::Ok, PromptIcon::Exclamation);
}

void frmPlayers::clsEvPlayers_PlayerEvent(int player, int code)
{
    brGeneral::WriteDebugLine(QStringLiteral("Player ") + QString::number(player) + QStringLiteral(" event ") +
                                  QString::number(code),
                              brGeneral::dbmNormal);
    // An event for an unknown player number is only logged.
    if (ctlPlayer* c = control(player))
        c->refresh();
}

void frmPlayers::clsEvPlayers_RecorderEvent(int code)
{
    brGeneral::WriteDebugLine(QStringLiteral("Recorder event ") + QString::number(code), brGeneral::dbmNormal);
    if (!RecorderEvent::isState(code)) {
        // A take began or ended: the players show their state afresh.
        refreshPlayers();
        return;
    }
    // The recorder's lines follow its state, as a player's follow its own.
    Hardware3_FN::playerStateChanged(m_station->lines(), Hardware3_FN::RecorderPlayer,
                                     RecorderEvent::lineState(m_recorderState), RecorderEvent::lineState(code));
    // Stored only after the lines were moved, since that call needs the previous state.
    m_recorderState = code;
}

bool frmPlayers::loadInto(CartPlayer& player, const QList<CartRecord>& carts)
{
    // A refused load returns false before the player is touched.
    if (!m_players->mayRun(player.number(), PlayerCommand::Load))
        return false;
    return player.load(carts);
}

bool frmPlayers::loadFreePlayer(const QList<int>& carts, bool play)
{
    const PlayoutAudio* audio = m_host.components().playoutAudio.get();
    if (!audio || carts.isEmpty())
        return false;
    const QList<CartRecord> found = DroppedCarts::found(carts, *audio);
    // DroppedCarts::found keeps only carts present in the playout audio; when none are, the user
    // is told in singular or plural.
    if (found.isEmpty()) {
        prompter().message(carts.size() == 1 ? QStringLiteral("Cart ") + QString::number(carts.first()) +
                                                   QStringLiteral(" was not found, so nothing was loaded")
                                             : QStringLiteral("None of the carts were found, so nothing was loaded"),
                           PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    CartPlayer* player = m_players->freePlayer();
    if (!player) {
        prompter().message(QStringLiteral("Every cart player holds a cart. Stop one and take its cart out first"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    if (!loadInto(*player, found))
        return false;
    // A refused play still returns true, since the carts are loaded.
    if (play && m_players->mayRun(player->number(), PlayerCommand::Play))
        player->play();
    return true;
}

bool frmPlayers::dropOn(int player, const QString& reference)
{
    CartPlayer* target = m_players->player(player);
    const PlayoutAudio* audio = m_host.components().playoutAudio.get();
    if (!target || !audio)
        return false;
    const QList<CartRecord> carts = DroppedCarts::load(reference, m_host.stationDatabaseName(), *audio);
    // Unlike loadFreePlayer, a reference yielding no carts returns false with no message here.
    return !carts.isEmpty() && loadInto(*target, carts);
}

void frmPlayers::serve(const FeatureRequest& request)
{
    QList<int> carts = request.carts;
    // The list of carts wins; the single cart is used only when the list is empty and the cart is
    // positive.
    if (carts.isEmpty() && request.cart > 0)
        carts << request.cart;
    if (request.action == QLatin1String("play") || request.action == QLatin1String("cue")) {
        loadFreePlayer(carts, request.action == QLatin1String("play"));
        return;
    }
    if (request.action == RecorderEventAction) {
        // The recorder's window reports through the players object, as the players do.
        Q_EMIT m_players->recorderEvent(request.id);
        return;
    }
    // Any other action, including none, shows the hosting area and the window.
    if (QWidget* area = parentWidget())
        area->setVisible(true);
    show();
    raise();
}

void frmPlayers::showList(int player)
{
    CartPlayer* p = m_players->player(player);
    if (!p)
        return;
    // A null sub-window means none was opened, and nothing is shown.
    QMdiSubWindow* sub = m_host.openChildWindow(QStringLiteral("ListPlayerList"), [p] { return new frmListPlayerList(*p); });
    if (sub)
        m_host.showInWorkspace(sub, QSize(420, 320));
}

void frmPlayers::showDetails(int player)
{
    const CartPlayer* p = m_players->player(player);
    const PlayoutAudio* audio = m_host.components().playoutAudio.get();
    if (!p || !p->currentCart() || !audio)
        return;
    const QString condition = ItemDetails::conditionFor(p->currentCart()->CartNumber);
    frmItemDetails* details = nullptr;
    // The factory records the form it makes in details, so its condition can be set after the
    // window opens.
    QMdiSubWindow* sub = m_host.openChildWindow(QStringLiteral("ItemDetails"), [audio, &details] {
        details = new frmItemDetails(*audio);
        return details;
    });
    if (!sub)
        return;
    // A condition the form rejects closes the new sub-window instead of showing it.
    if (!details->setCondition(condition)) {
        sub->close();
        return;
    }
    m_host.showInWorkspace(sub, QSize(420, 460));
    sub->raise();
    sub->activateWindow();
}
