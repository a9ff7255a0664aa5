// The cart editor's timing markers: the "Times", "Looping" and "Hardware" tabs, the
// Set/Mark buttons, the play-section buttons and the part display.
#include "editor/ui/frmVelvetEdit.h"

#include "core/Prompter.h"
#include "components/CartStore.h"
#include "editor/MarkerText.h"
#include "editor/ui/ctlEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

QLineEdit* frmVelvetEdit::markerBox(Marker marker) const
{
    switch (marker) {
    case Marker::IntroStart:
        return mtxtIntroStart;
    case Marker::IntroEnd:
        return mtxtIntroEnd;
    case Marker::Extro:
        return mtxtExtro;
    case Marker::HookStart:
        return mtxtHookStart;
    case Marker::HookEnd:
        return mtxtHookEnd;
    case Marker::LoopStart:
        return mtxtLoopStart;
    case Marker::LoopEnd:
        return mtxtLoopEnd;
    }
    return nullptr;
}

QPushButton* frmVelvetEdit::markButton(Marker marker) const
{
    switch (marker) {
    case Marker::IntroStart:
        return cmdSetIntroStart;
    case Marker::IntroEnd:
        return cmdSetIntroEnd;
    case Marker::Extro:
        return cmdSetExtro;
    case Marker::HookStart:
        return cmdSetHookStart;
    case Marker::HookEnd:
        return cmdSetHookEnd;
    case Marker::LoopStart:
        return cmdSetLoopStart;
    case Marker::LoopEnd:
        return cmdSetLoopEnd;
    }
    return nullptr;
}

void frmVelvetEdit::connectTiming()
{
    m_markers = std::make_unique<TimingMarkers>(m_session->record());
    for (Marker marker : AllMarkers) {
        connect(markerBox(marker), &QLineEdit::textChanged, this, [this, marker] { markerTyped(marker); });
        connect(markButton(marker), &QPushButton::clicked, this, [this, marker] { markPressed(marker); });
    }
    connect(chkLoop, &QCheckBox::toggled, this, [this](bool ticked) {
        if (m_session->loading)
            return;
        rewriteMarkerBoxes(m_markers->setLooping(ticked));
        updateLoopControls();
        refreshRegions();
        SetTextEdited();
    });
    connect(chkMaxLoop, &QCheckBox::toggled, this, [this](bool ticked) {
        txtMaxLoop->setEnabled(ticked);
        if (m_session->loading)
            return;
        m_markers->setPlayLoop(ticked);
        SetTextEdited();
    });
    connect(txtMaxLoop, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_session->loading)
            return;
        m_markers->setMaxLoopText(text);
        SetTextEdited();
    });
    connect(chkLoopJump, &QCheckBox::toggled, this, [this](bool ticked) {
        if (m_session->loading)
            return;
        m_markers->setLoopJump(ticked);
        SetTextEdited();
    });
    for (int i = 0; i < 5; ++i) {
        comboHWType[i]->addItems(HardwareCues::typeNames());
        const auto changed = [this] {
            if (!m_session->loading)
                SetTextEdited();
        };
        connect(comboHWLine[i], &QComboBox::currentIndexChanged, this, changed);
        connect(comboHWType[i], &QComboBox::currentIndexChanged, this, changed);
    }
    connect(cmdPlayHook, &QPushButton::clicked, this, [this] {
        const CartRecord& r = m_session->record();
        playRange(r.HookStart, r.HookEnd);
    });
    connect(cmdPlayLoop, &QPushButton::clicked, this, [this] {
        if (const QString refusal = playLoopRefusal(m_session->record()); !refusal.isEmpty()) {
            prompter().message(refusal, PromptButtons::Ok, PromptIcon::Exclamation);
            return;
        }
        optPlayModeLoop->setChecked(true);
        const CartRecord& r = m_session->record();
        editor->playLoop(qint64(r.LoopStart * editor->sampleRate()), qint64(r.LoopEnd * editor->sampleRate()));
    });
}

void frmVelvetEdit::resetMarkers()
{
    m_markers->clear();
    m_writingMarkerBoxes = true;
    for (Marker marker : AllMarkers)
        markerBox(marker)->clear();
    m_writingMarkerBoxes = false;
    lblLength->setText(QStringLiteral("00:00:00.00"));
    chkLoop->setChecked(false);
    chkMaxLoop->setChecked(false);
    txtMaxLoop->setText(QStringLiteral("10"));
    chkLoopJump->setChecked(false);
    updateLoopControls();
    fillHardwareCombos();
    m_partDisplay.reset();
}

void frmVelvetEdit::openMarkers()
{
    m_markers->applyMeasuredLength(m_session->measuredLength());
}

void frmVelvetEdit::fillMarkers()
{
    m_markers->load();
    rewriteMarkerBoxes({AllMarkers.begin(), AllMarkers.end()});
    lblLength->setText(m_markers->lengthText());
    chkLoop->setChecked(m_markers->looping());
    chkMaxLoop->setChecked(m_markers->playLoop());
    txtMaxLoop->setText(m_markers->maxLoopText());
    chkLoopJump->setChecked(m_markers->loopJump());
    updateLoopControls();
    fillHardwareCombos();
}

void frmVelvetEdit::fillHardwareCombos()
{
    const CartRecord& record = m_session->record();
    const QList<HardwareCues::LineEntry> entries = HardwareCues::lineEntries(m_hardwareLines, &record);
    for (int i = 0; i < 5; ++i) {
        const HardwareCues::CueParts parts =
            HardwareCues::unpack(HardwareCues::cue(record, HardwareCues::AllCueMarkers[i]));
        comboHWLine[i]->clear();
        for (const HardwareCues::LineEntry& entry : entries)
            comboHWLine[i]->addItem(entry.text, entry.line);
        comboHWLine[i]->setCurrentIndex(HardwareCues::entryIndex(entries, parts.line));
        comboHWType[i]->setCurrentIndex(HardwareCues::typeIndex(parts.type));
    }
}

void frmVelvetEdit::rewriteMarkerBoxes(const QList<Marker>& markers)
{
    m_writingMarkerBoxes = true;
    for (Marker marker : markers)
        markerBox(marker)->setText(m_markers->text(marker));
    m_writingMarkerBoxes = false;
}

void frmVelvetEdit::markerTyped(Marker marker)
{
    if (m_writingMarkerBoxes || m_session->loading)
        return;
    SetTextEdited();
    rewriteMarkerBoxes(m_markers->setText(marker, markerBox(marker)->text()));
    refreshRegions();
}

void frmVelvetEdit::markPressed(Marker marker)
{
    const MarkDecision decision = decideMark(marker, selectionStartSeconds(), selectionEndSeconds(), positionSeconds(),
                                             isPlaying(), m_session->record().Length, m_session->record());
    if (const auto* audition = std::get_if<Audition>(&decision)) {
        playFrom(audition->fromSeconds);
        return;
    }
    QList<Marker> changed;
    if (const auto* box = std::get_if<SetBox>(&decision))
        changed = m_markers->setSeconds(box->marker, box->seconds);
    else if (const auto* range = std::get_if<SetRange>(&decision))
        changed = m_markers->setRange(range->startMarker, range->start, range->endMarker, range->end);
    else
        return;
    SetTextEdited();
    rewriteMarkerBoxes(changed);
    refreshRegions();
}

void frmVelvetEdit::updateMarkButtons()
{
    const bool playing = isPlaying();
    for (Marker marker : AllMarkers)
        markButton(marker)->setText(markButtonCaption(marker, playing));
}

void frmVelvetEdit::updateLoopControls()
{
    const bool looping = chkLoop->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{mtxtLoopStart, mtxtLoopEnd, cmdSetLoopStart, cmdSetLoopEnd})
        w->setEnabled(looping);
    txtMaxLoop->setEnabled(chkMaxLoop->isChecked());
}

void frmVelvetEdit::refreshRegions()
{
    editor->clearRegions();
    for (const MarkerRegion& region : markerRegions(m_session->record()))
        editor->setRegion(region.name, region.start, region.end);
}

void frmVelvetEdit::finishMarkers(CartRecord& record) const
{
    normaliseMarkers(record);
    for (int i = 0; i < 5; ++i)
        HardwareCues::setCue(record, HardwareCues::AllCueMarkers[i],
                             HardwareCues::cueFromCombos(comboHWLine[i]->currentText(), comboHWType[i]->currentIndex()));
}

void frmVelvetEdit::showPosition(double seconds)
{
    lblPosition->setText(MarkerText::fromSeconds(seconds));
    if (!m_partDisplay.update(m_session->record(), seconds))
        return;
    const AudioPart part = *m_partDisplay.current();
    lblAudioPart->setText(audioPartName(part));
    const QColor colour = QColor::fromRgb(QRgb(audioPartColour(part)));
    for (QLabel* label : {lblAudioPart, lblPosition}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
}
