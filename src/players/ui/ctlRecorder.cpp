/*
 * Shows one Recorder and offers its buttons. It holds the recorder through a QPointer, so Stop,
 * Abandon and refresh do nothing once the recorder is gone. refresh runs on stateChanged, on a 200
 * ms clock that runs only while recording is active, and when a take ends. recorded updates the
 * take's length, and ended turns that length into the last-take text and time that are shown while
 * the recorder is stopped. Quick Record only emits a signal and leaves the starting to the owner.
 */
#include "players/ui/ctlRecorder.h"

#include "players/RecordedCart.h"
#include "players/Recorder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

ctlRecorder::ctlRecorder(Recorder& recorder, QWidget* parent) : QWidget(parent), m_recorder(&recorder)
{
    setObjectName(QStringLiteral("ctlRecorder"));
    auto* grid = new QGridLayout(this);
    lblCart = new QLabel(this);
    lblCart->setObjectName(QStringLiteral("lblCart"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblTitle->setFont(big);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setFont(big);
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblCart, 0, 0);
    grid->addWidget(lblState, 0, 1, Qt::AlignRight);
    grid->addWidget(lblTitle, 1, 0);
    grid->addWidget(lblTime, 1, 1);
    auto* buttons = new QHBoxLayout;
    m_record = new QPushButton(QStringLiteral("&Quick Record"), this);
    m_record->setObjectName(QStringLiteral("cmdRecord"));
    cmdStop = new QPushButton(QStringLiteral("&Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdAbandon = new QPushButton(QStringLiteral("&Abandon"), this);
    cmdAbandon->setObjectName(QStringLiteral("cmdAbandon"));
    buttons->addWidget(m_record);
    buttons->addStretch();
    buttons->addWidget(cmdStop);
    buttons->addWidget(cmdAbandon);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // The button only signals; checks and starting happen wherever the signal is handled.
    connect(m_record, &QPushButton::clicked, this, &ctlRecorder::quickRecordRequested);
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        if (m_recorder)
            m_recorder->stop();
    });
    connect(cmdAbandon, &QPushButton::clicked, this, [this] {
        if (m_recorder)
            m_recorder->abandon();
    });
    connect(&recorder, &Recorder::stateChanged, this, &ctlRecorder::refresh);
    // The input hands over what it still holds as the take stops: the last count is the
    // take's length.
    connect(&recorder, &Recorder::recorded, this, [this] { m_takeSeconds = m_recorder ? m_recorder->secondsRecorded() : 0.0; });
    connect(&recorder, &Recorder::ended, this, [this](int cart, bool kept) {
        // The last-take text names the cart either way. An unkept take shows a length of zero.
        m_lastTake = kept ? QStringLiteral("Recorded into cart %1").arg(cart)
                          : QStringLiteral("Nothing kept: cart %1 is as it was").arg(cart);
        m_lastSeconds = kept ? m_takeSeconds : 0.0;
        // The take length is reset so the next take starts from zero, even if it sends no recorded
        // signal.
        m_takeSeconds = 0;
        refresh();
    });
    // The recorded time moves with the audio written; the clock only repaints it.
    m_clock = new QTimer(this);
    m_clock->setInterval(200);
    connect(m_clock, &QTimer::timeout, this, &ctlRecorder::refresh);
    refresh();
}

void ctlRecorder::refresh()
{
    const Recorder* recorder = m_recorder.data();
    const bool active = recorder && recorder->isActive();
    // refresh itself starts and stops the clock, so stateChanged alone is enough to run it only
    // while active.
    if (active)
        m_clock->start();
    else
        m_clock->stop();
    // Quick Record is enabled only while idle, and Stop and Abandon only while recording is
    // active.
    m_record->setEnabled(!active);
    cmdStop->setEnabled(active);
    cmdAbandon->setEnabled(active);
    if (!active) {
        lblCart->setText(QStringLiteral("Recorder"));
        lblTitle->setText(QString());
        lblState->setText(m_lastTake.isEmpty() ? QStringLiteral("Ready") : m_lastTake);
        lblTime->setText(RecordedCart::lengthText(m_lastSeconds));
        return;
    }
    lblCart->setText(QStringLiteral("Cart ") + QString::number(recorder->cart()));
    lblTitle->setText(RecordedCart::titleWhileRecording());
    // While waiting for the level, the take's trigger shows, for example "Waiting for the Level
    // Trigger (5%)".
    lblState->setText(recorder->state() == Recorder::State::Waiting
                          ? QStringLiteral("Waiting for the Level Trigger (%1%)").arg(recorder->take().triggerPercent)
                          : QStringLiteral("Recording"));
    lblTime->setText(RecordedCart::lengthText(recorder->secondsRecorded()));
}
