/*
 * Builds the panel for one player, the one numbered m_number in the shared CartPlayers, and keeps
 * the panel in step with it. Play, Pause, Stop and Hook go through run, which asks CartPlayers
 * whether the command may run before calling the player. List, Details and dropped carts are only
 * passed outward as signals carrying the player number. refresh redraws the labels and button
 * states on every displayChanged. It also starts or stops a timer that, while the player plays,
 * feeds peaks to the meter and repaints the progress.
 */
#include "players/ui/ctlPlayer.h"

#include "players/CartPlayers.h"
#include "players/DroppedCarts.h"
#include "players/ui/ctlPlayerProgress.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A 50 ms interval gives 20 meter and progress updates a second while playing.
constexpr int kMeterRefreshMs = 50;

// Minutes and seconds with tenths ("3:07.4"); hours when there are any.
QString clockText(double seconds)
{
    // Negative times count as zero, and the value is rounded to the nearest tenth. For example,
    // 187.44 gives 1874 tenths and 187 seconds, which shows as "3:07.4". 3725.0 gives 37250 tenths
    // and shows as "1:02:05.0".
    const qint64 tenths = qint64(std::max(seconds, 0.0) * 10.0 + 0.5);
    const qint64 s = tenths / 10;
    const QString tail = QStringLiteral("%1.%2").arg(s % 60, 2, 10, QChar(u'0')).arg(tenths % 10);
    if (s >= 3600)
        return QStringLiteral("%1:%2:").arg(s / 3600).arg((s / 60) % 60, 2, 10, QChar(u'0')) + tail;
    return QString::number(s / 60) + u':' + tail;
}

// The packed RGB value becomes "#rrggbb" text for the style sheets below.
QString colourName(std::uint32_t rgb) { return QColor::fromRgb(QRgb(rgb)).name(); }
}  // namespace

ctlPlayer::ctlPlayer(CartPlayers& players, int number, QWidget* parent)
    : QFrame(parent), m_players(players), m_number(number)
{
    setObjectName(QStringLiteral("ctlPlayer%1").arg(number));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setAutoFillBackground(true);

    lblPlayer = new QLabel(player().name(), this);
    lblPlayer->setObjectName(QStringLiteral("lblPlayer"));
    QFont bold = lblPlayer->font();
    bold.setBold(true);
    lblPlayer->setFont(bold);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(bold);
    lblTitle->setMinimumWidth(60);
    // An ignored horizontal size policy lets a long title be cut down to 60 pixels rather than
    // widen the panel. The full title stays in the tooltip.
    lblTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblAudioPart = new QLabel(this);
    lblAudioPart->setObjectName(QStringLiteral("lblAudioPart"));
    lblElapsed = new QLabel(this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    lblRemaining = new QLabel(this);
    lblRemaining->setObjectName(QStringLiteral("lblRemaining"));
    lblRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblIntro = new QLabel(this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setAlignment(Qt::AlignCenter);
    ctlProgress = new ctlPlayerProgress(player(), this);
    ctlMeter = new ctlPlayerMeter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(lblPlayer);
    top->addWidget(lblTitle, 1);
    top->addWidget(lblAudioPart);
    auto* times = new QHBoxLayout;
    times->addWidget(lblElapsed);
    times->addWidget(lblIntro, 1);
    times->addWidget(lblRemaining);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    cmdPlay = addButton(QStringLiteral("cmdPlay"), QStringLiteral("&Play"), QStringLiteral("Play the cart"));
    cmdPause = addButton(QStringLiteral("cmdPause"), QStringLiteral("Pa&use"), QStringLiteral("Pause; Play goes on"));
    cmdStop = addButton(QStringLiteral("cmdStop"), QStringLiteral("&Stop"),
                        QStringLiteral("Stop playing; when stopped, take the cart out of the player"));
    cmdHook = addButton(QStringLiteral("cmdHook"), QStringLiteral("&Hook"), QStringLiteral("Play the cart's hook"));
    cmdList = addButton(QStringLiteral("cmdList"), QStringLiteral("&List"), QStringLiteral("The carts of this player"));
    cmdDetails = addButton(QStringLiteral("cmdDetails"), QStringLiteral("&Details"), QStringLiteral("The cart's details"));
    // The order of this list is the order of the buttons from left to right.
    for (QPushButton* button : {cmdPlay, cmdPause, cmdStop, cmdHook, cmdList, cmdDetails})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addLayout(times);
    layout->addWidget(ctlProgress);
    layout->addWidget(ctlMeter);
    layout->addLayout(buttons);

    connect(cmdPlay, &QPushButton::clicked, this, [this] { run(int(PlayerCommand::Play)); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { run(int(PlayerCommand::Pause)); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { run(int(PlayerCommand::Stop)); });
    connect(cmdHook, &QPushButton::clicked, this, [this] { run(int(PlayerCommand::Hook)); });
    connect(cmdList, &QPushButton::clicked, this, [this] { Q_EMIT listRequested(m_number); });
    connect(cmdDetails, &QPushButton::clicked, this, [this] { Q_EMIT detailsRequested(m_number); });
    // displayChanged is what keeps the labels and buttons current. The meter timer only feeds the
    // meter and repaints the progress.
    connect(&player(), &CartPlayer::displayChanged, this, &ctlPlayer::refresh);

    m_meterTimer = new QTimer(this);
    m_meterTimer->setInterval(kMeterRefreshMs);
    // Each tick hands the player's peaks to the meter and repaints the progress, so the position
    // marker moves while playing.
    connect(m_meterTimer, &QTimer::timeout, this, [this] {
        ctlMeter->setPeaks(player().takePeaks());
        ctlProgress->update();
    });
    // Refreshing at construction shows the player's state before its first displayChanged, and
    // starts the meter timer if the player is already playing.
    refresh();
}

// The player is looked up by number on each call. The number must name a player in CartPlayers for
// as long as this panel lives, because the result is dereferenced.
CartPlayer& ctlPlayer::player() const { return *m_players.player(m_number); }

QPushButton* ctlPlayer::addButton(const QString& name, const QString& caption, const QString& tip)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setToolTip(tip);
    // The buttons take no keyboard focus when clicked. Their Ignored width lets them shrink with
    // the panel down to 36 pixels.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(36);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return button;
}

void ctlPlayer::run(int command)
{
    const auto which = PlayerCommand(command);
    // When CartPlayers refuses the command, nothing happens and no message is shown here.
    if (!m_players.mayRun(m_number, which))
        return;
    CartPlayer& p = player();
    switch (which) {
    case PlayerCommand::Play:
        p.play();
        break;
    case PlayerCommand::Pause:
        p.pause();
        break;
    case PlayerCommand::Stop:
        p.stop();
        break;
    case PlayerCommand::Hook:
        p.hook();
        break;
    // None of this panel's buttons sends Load, so it does nothing here.
    case PlayerCommand::Load:
        break;
    }
}

void ctlPlayer::refresh()
{
    const CartPlayer& p = player();
    const int state = p.state();
    const bool holds = p.holdsCart();
    QString title = holds ? p.title() : QStringLiteral("(empty)");
    // A list player's title gets its place in the list, counted from one; current 2 of 5 shows "[3
    // of 5]". The place is added whether or not the player holds a cart.
    if (p.isListPlayer())
        title += QStringLiteral("  [%1 of %2]").arg(p.list().current() + 1).arg(p.list().count());
    lblTitle->setText(title);
    lblTitle->setToolTip(title);
    lblElapsed->setText(holds ? clockText(p.elapsedSeconds()) : QString());
    lblRemaining->setText(holds ? QStringLiteral("-") + clockText(p.remainingSeconds()) : QString());
    const std::optional<double> intro = holds ? p.introRemaining() : std::nullopt;
    // The intro's remaining seconds are rounded up, so 2.1 shows "Intro 3" and 2.0 shows "Intro
    // 2".
    lblIntro->setText(intro ? QStringLiteral("Intro ") + QString::number(int(*intro + 0.999)) : QString());
    const AudioPart part = p.part();
    const QString partColour = colourName(audioPartColour(part));
    lblAudioPart->setText(holds ? audioPartName(part) : QString());
    // An empty player shows no part, not an empty dark box.
    lblAudioPart->setStyleSheet(holds ? QStringLiteral("color: %1; background: #202020; padding: 0 3px;").arg(partColour)
                                      : QString());
    // Elapsed time takes the part's colour only while the player is playing; paused or stopped, it
    // reverts to the default style.
    lblElapsed->setStyleSheet(holds && p.isPlaying() ? QStringLiteral("color: %1; background: #202020;").arg(partColour)
                                                     : QString());
    // Play and Pause never both apply: Play needs a cart and a state other than Playing, and Pause
    // needs Playing. Stop stays enabled whenever a cart is loaded, so a second Stop can take the
    // cart out. Hook also needs a timeline with a hook and a player that is not playing.
    cmdPlay->setEnabled(holds && state != PlayerEvent::Playing);
    cmdPause->setEnabled(state == PlayerEvent::Playing);
    cmdStop->setEnabled(holds);
    cmdHook->setEnabled(holds && !p.isPlaying() && p.timeline() && p.timeline()->hasHook());
    cmdList->setEnabled(holds);
    cmdDetails->setEnabled(holds);
    // The timer runs exactly while the player plays. When playing stops, the meter is cleared so
    // its bars go at once.
    if (p.isPlaying() && !m_meterTimer->isActive())
        m_meterTimer->start();
    else if (!p.isPlaying() && m_meterTimer->isActive()) {
        m_meterTimer->stop();
        ctlMeter->clear();
    }
    ctlProgress->update();
}

void ctlPlayer::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only when its text is something DroppedCarts accepts. Otherwise the panel
    // refuses the drop.
    if (event->mimeData()->hasText() && DroppedCarts::accepts(event->mimeData()->text()))
        event->acceptProposedAction();
}

void ctlPlayer::dropEvent(QDropEvent* event)
{
    // The text is checked again on drop. It is then passed on unparsed, with the player number,
    // for whoever owns the panel to load.
    if (!event->mimeData()->hasText() || !DroppedCarts::accepts(event->mimeData()->text()))
        return;
    event->acceptProposedAction();
    Q_EMIT cartsDropped(m_number, event->mimeData()->text());
}
