#include "editor/ui/frmVelvetEditTransform.h"

#include "core/DiagnosticLog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString plain(double value)
{
    return QString::number(value, 'g', 15);
}

const QString kPercentExplanation = QStringLiteral(
    ">100% = Increase the Volume\n<100% = Reduce the Volume\n100% = Leave the Volume unchanged");

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A row of a page: the caption, the box and its unit.
void addBoxRow(QGridLayout* grid, int row, const QString& text, QLineEdit* box, const QString& unit)
{
    QWidget* frame = box->parentWidget();
    auto* label = caption(text, frame);
    label->setObjectName(box->objectName() + QStringLiteral("Caption"));
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(new QLabel(unit, frame), row, 2);
}

int wholeNumberOf(const QString& text)
{
    const double value = std::round(TransformParameters::numberOf(text));
    return int(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

frmVelvetEditTransform::frmVelvetEditTransform(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVelvetEditTransform"));
    setWindowTitle(QStringLiteral("VelvetEdit - Audio Transformation"));
    buildNormalise();
    buildAmplify();
    buildMixPaste();
    buildDeleteSilence();
    buildTimeStretch();
    buildLayout();

    connect(cmdOK, &QPushButton::clicked, this, &frmVelvetEditTransform::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmVelvetEditTransform::reject);
}

void frmVelvetEditTransform::buildNormalise()
{
    fraNormalise = named(new QGroupBox(QStringLiteral("Normalise Audio:"), this), "fraNormalise");
    txtNormaliseLevel = named(new QLineEdit(fraNormalise), "txtNormaliseLevel");
    chkNormaliseBias = named(new QCheckBox(QStringLiteral("Remove any DC-Bias"), fraNormalise), "chkNormaliseBias");

    optNormalisePeak = named(new QRadioButton(QStringLiteral("Peak level"), fraNormalise), "optNormalisePeak");
    optNormaliseLoudness =
        named(new QRadioButton(QStringLiteral("Loudness (EBU R128)"), fraNormalise), "optNormaliseLoudness");
    txtLoudnessTarget = named(new QLineEdit(fraNormalise), "txtLoudnessTarget");
    txtLoudnessCeiling = named(new QLineEdit(fraNormalise), "txtLoudnessCeiling");
    optNormalisePeak->setChecked(true);

    auto* grid = new QGridLayout(fraNormalise);
    grid->addWidget(optNormalisePeak, 0, 0, 1, 3);
    addBoxRow(grid, 1, QStringLiteral("Normalise to Volume Level:"), txtNormaliseLevel, QStringLiteral("%"));
    grid->addWidget(chkNormaliseBias, 2, 0, 1, 3);
    grid->addWidget(optNormaliseLoudness, 3, 0, 1, 3);
    addBoxRow(grid, 4, QStringLiteral("Target loudness:"), txtLoudnessTarget, QStringLiteral("LUFS"));
    addBoxRow(grid, 5, QStringLiteral("True-peak ceiling:"), txtLoudnessCeiling, QStringLiteral("dBTP"));
    txtNormaliseLevel->installEventFilter(this);
    connect(optNormaliseLoudness, &QRadioButton::toggled, this, &frmVelvetEditTransform::enableNormaliseBoxes);
    enableNormaliseBoxes();
}

void frmVelvetEditTransform::enableNormaliseBoxes()
{
    const bool loudness = optNormaliseLoudness->isChecked();
    txtNormaliseLevel->setEnabled(!loudness);
    chkNormaliseBias->setEnabled(!loudness);
    txtLoudnessTarget->setEnabled(loudness);
    txtLoudnessCeiling->setEnabled(loudness);
}

void frmVelvetEditTransform::showLoudnessChoice(bool shown)
{
    auto* grid = static_cast<QGridLayout*>(fraNormalise->layout());
    for (int row : {0, 3, 4, 5})
        for (int column = 0; column < grid->columnCount(); ++column)
            if (QLayoutItem* item = grid->itemAtPosition(row, column); item && item->widget())
                item->widget()->setVisible(shown);
    if (!shown)
        optNormalisePeak->setChecked(true);
}

void frmVelvetEditTransform::buildAmplify()
{
    fraAmplify = named(new QGroupBox(QStringLiteral("Change the Volume:"), this), "fraAmplify");
    txtAmplifyLevel = named(new QLineEdit(fraAmplify), "txtAmplifyLevel");
    sldAmplify = named(new QSlider(Qt::Horizontal, fraAmplify), "sldAmplify");
    sldAmplify->setRange(TransformParameters::kAmplifyMinimum, TransformParameters::kAmplifyMaximum);
    sldAmplify->setTickPosition(QSlider::TicksBelow);
    sldAmplify->setTickInterval(100);
    sldAmplify->setPageStep(100);
    lblAmplifyDescriptionDesc = named(new QLabel(kPercentExplanation, fraAmplify), "lblAmplifyDescriptionDesc");

    auto* grid = new QGridLayout(fraAmplify);
    grid->addWidget(caption(QStringLiteral("Amplification Level:"), fraAmplify), 0, 0);
    grid->addWidget(txtAmplifyLevel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), fraAmplify), 0, 2);
    grid->addWidget(sldAmplify, 1, 0, 1, 3);
    grid->addWidget(lblAmplifyDescriptionDesc, 2, 0, 1, 3);
    connectLevel(txtAmplifyLevel, sldAmplify);
}

void frmVelvetEditTransform::buildMixPaste()
{
    fraMixPaste = named(new QGroupBox(QStringLiteral("Mix Paste"), this), "fraMixPaste");
    txtMixPasteOriginal = named(new QLineEdit(fraMixPaste), "txtMixPasteOriginal");
    sldMixPasteOriginal = named(new QSlider(Qt::Horizontal, fraMixPaste), "sldMixPasteOriginal");
    txtMixPasteNewAudio = named(new QLineEdit(fraMixPaste), "txtMixPasteNewAudio");
    sldMixPasteNewAudio = named(new QSlider(Qt::Horizontal, fraMixPaste), "sldMixPasteNewAudio");
    for (QSlider* slider : {sldMixPasteOriginal, sldMixPasteNewAudio}) {
        slider->setRange(TransformParameters::kMixPasteMinimum, TransformParameters::kMixPasteMaximum);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(25);
        slider->setPageStep(25);
    }
    lblMixPasteDescriptionDesc = named(new QLabel(kPercentExplanation, fraMixPaste), "lblMixPasteDescriptionDesc");

    auto* grid = new QGridLayout(fraMixPaste);
    addBoxRow(grid, 0, QStringLiteral("Original Audio Level:"), txtMixPasteOriginal, QStringLiteral("%"));
    grid->addWidget(sldMixPasteOriginal, 1, 0, 1, 3);
    addBoxRow(grid, 2, QStringLiteral("Pasted Audio Level:"), txtMixPasteNewAudio, QStringLiteral("%"));
    grid->addWidget(sldMixPasteNewAudio, 3, 0, 1, 3);
    grid->addWidget(lblMixPasteDescriptionDesc, 4, 0, 1, 3);
    connectLevel(txtMixPasteOriginal, sldMixPasteOriginal);
    connectLevel(txtMixPasteNewAudio, sldMixPasteNewAudio);
}

void frmVelvetEditTransform::buildDeleteSilence()
{
    fraDeleteSilence = named(new QGroupBox(QStringLiteral("Delete Silence:"), this), "fraDeleteSilence");
    txtSilenceThreshold = named(new QLineEdit(fraDeleteSilence), "txtSilenceThreshold");
    txtSilenceAttack = named(new QLineEdit(fraDeleteSilence), "txtSilenceAttack");
    txtSilenceRelease = named(new QLineEdit(fraDeleteSilence), "txtSilenceRelease");

    auto* grid = new QGridLayout(fraDeleteSilence);
    grid->addWidget(caption(QStringLiteral("Silence is defined as where the Audio Level is below (negative):"),
                            fraDeleteSilence), 0, 0);
    grid->addWidget(txtSilenceThreshold, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("dB"), fraDeleteSilence), 0, 2);
    grid->addWidget(caption(QStringLiteral("Duration that the Audio Level must be below this level before it is deleted:"),
                            fraDeleteSilence), 1, 0);
    grid->addWidget(txtSilenceAttack, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("milliseconds"), fraDeleteSilence), 1, 2);
    grid->addWidget(caption(QStringLiteral("Duration that the Audio Level must be above this level to be kept:"),
                            fraDeleteSilence), 2, 0);
    grid->addWidget(txtSilenceRelease, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("milliseconds"), fraDeleteSilence), 2, 2);
    grid->setColumnMinimumWidth(0, 300);
    for (QLineEdit* box : {txtSilenceThreshold, txtSilenceAttack, txtSilenceRelease})
        box->installEventFilter(this);
}

void frmVelvetEditTransform::buildTimeStretch()
{
    fraTimeStretch = named(new QGroupBox(QStringLiteral("Time Stretch Options"), this), "fraTimeStretch");
    lblStretchCurrentLength = named(new QLabel(fraTimeStretch), "lblStretchCurrentLength");
    txtStretchNewLength = named(new QLineEdit(fraTimeStretch), "txtStretchNewLength");
    chkTimeStretchPreservePitch = named(new QCheckBox(QStringLiteral("Preserve the Pitch of the audio"), fraTimeStretch),
                                        "chkTimeStretchPreservePitch");
    lblTimeStretchCaution = named(new QLabel(QStringLiteral("Changing the length of a piece of audio by more than 5% "
                                                            "while preserving the pitch can produce odd results!"),
                                             fraTimeStretch),
                                  "lblTimeStretchCaution");
    lblTimeStretchCaution->setWordWrap(true);
    listStretchPresets = named(new QListWidget(fraTimeStretch), "listStretchPresets");
    cmdStretchAddPreset = named(new QPushButton(QStringLiteral("Save the current settings as a Preset"), fraTimeStretch),
                                "cmdStretchAddPreset");
    cmdStretchDeletePreset =
        named(new QPushButton(QStringLiteral("Delete the highlit Preset"), fraTimeStretch), "cmdStretchDeletePreset");
    for (QPushButton* button : {cmdStretchAddPreset, cmdStretchDeletePreset})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(fraTimeStretch);
    grid->addWidget(caption(QStringLiteral("Current length of the audio:"), fraTimeStretch), 0, 0);
    grid->addWidget(lblStretchCurrentLength, 0, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("New length of the audio:"), fraTimeStretch), 1, 0);
    grid->addWidget(txtStretchNewLength, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("seconds"), fraTimeStretch), 1, 2);
    grid->addWidget(chkTimeStretchPreservePitch, 2, 0, 1, 3);
    grid->addWidget(lblTimeStretchCaution, 3, 0, 1, 3);
    grid->addWidget(caption(QStringLiteral("Presets:"), fraTimeStretch), 4, 0, 1, 3);
    grid->addWidget(listStretchPresets, 5, 0, 1, 3);
    auto* presetButtons = new QHBoxLayout;
    presetButtons->addWidget(cmdStretchAddPreset);
    presetButtons->addWidget(cmdStretchDeletePreset);
    grid->addLayout(presetButtons, 6, 0, 1, 3);
    listStretchPresets->setMaximumHeight(120);

    txtStretchNewLength->installEventFilter(this);
    connect(txtStretchNewLength, &QLineEdit::textChanged, this, &frmVelvetEditTransform::updateCaution);
    connect(chkTimeStretchPreservePitch, &QCheckBox::toggled, this, &frmVelvetEditTransform::updateCaution);
    connect(listStretchPresets, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { choosePreset(item); });
    connect(listStretchPresets, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choosePreset(item); });
    connect(cmdStretchAddPreset, &QPushButton::clicked, this, &frmVelvetEditTransform::addPreset);
    connect(cmdStretchDeletePreset, &QPushButton::clicked, this, &frmVelvetEditTransform::deletePreset);
}

void frmVelvetEditTransform::buildLayout()
{
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (QGroupBox* frame : {fraNormalise, fraAmplify, fraMixPaste, fraDeleteSilence, fraTimeStretch}) {
        frame->setMinimumWidth(420);
        frame->hide();
        column->addWidget(frame);
    }
    column->addLayout(buttons);
}

void frmVelvetEditTransform::connectLevel(QLineEdit* box, QSlider* slider)
{
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this, slider](const QString& text) {
        const double level = TransformParameters::numberOf(text);
        if (!(level > 0))
            return;
        m_syncingSlider = true;
        slider->setValue(int(std::min(level, double(slider->maximum()))));
        m_syncingSlider = false;
    });
    connect(slider, &QSlider::valueChanged, this, [this, box](int value) {
        if (!m_syncingSlider)
            box->setText(QString::number(value));
    });
}

bool frmVelvetEditTransform::keyAccepted(QLineEdit* box, const QKeyEvent& key) const
{
    const QString text = key.text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F)
        return true;  // moving, deleting, Enter and the like
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;  // shortcuts: pasted text is corrected on leaving the box
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 0x80)
        return true;
    if (box == txtStretchNewLength && text == QLatin1String(".")) {
        // One point only, unless the one there is about to be typed over.
        QString remaining = box->text();
        if (box->hasSelectedText())
            remaining.remove(box->selectionStart(), box->selectedText().size());
        return !remaining.contains(QLatin1Char('.'));
    }
    return false;
}

void frmVelvetEditTransform::correctOnLeaving(QLineEdit* box)
{
    QString corrected = box->text();
    if (box == txtAmplifyLevel)
        corrected = TransformParameters::correctAmplifyLevel(corrected);
    else if (box == txtNormaliseLevel)
        corrected = TransformParameters::correctNormaliseLevel(corrected);
    else if (box == txtSilenceThreshold)
        corrected = TransformParameters::correctSilenceThreshold(corrected);
    else if (box == txtSilenceAttack || box == txtSilenceRelease)
        corrected = TransformParameters::correctSilenceDuration(corrected);
    if (corrected != box->text())
        box->setText(corrected);
}

bool frmVelvetEditTransform::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box) {
        if (event->type() == QEvent::KeyPress && !keyAccepted(box, *static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusOut) {
            // Only the user moving on counts as leaving: not another window or message
            // coming to the front, nor the dialog closing with what OK accepted.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
                correctOnLeaving(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmVelvetEditTransform::run(Page page)
{
    m_page = page;
    fraNormalise->setVisible(page == Page::Normalise);
    fraAmplify->setVisible(page == Page::Amplify);
    fraMixPaste->setVisible(page == Page::MixPaste);
    fraDeleteSilence->setVisible(page == Page::DeleteSilence);
    fraTimeStretch->setVisible(page == Page::Stretch);
    adjustSize();
    const bool accepted = exec() == QDialog::Accepted;
    brGeneral::WriteDebugLine(QStringLiteral("Audio transformation parameters ") +
                              (accepted ? QStringLiteral("accepted") : QStringLiteral("cancelled")));
    return accepted;
}

void frmVelvetEditTransform::accept()
{
    using namespace TransformParameters;
    switch (m_page) {
    case Page::Normalise:
        if (optNormaliseLoudness->isChecked()) {
            if (!passes(checkLoudness(numberOf(txtLoudnessTarget->text()), numberOf(txtLoudnessCeiling->text()))))
                return;
        } else if (!passes(checkNormalise(numberOf(txtNormaliseLevel->text())))) {
            return;
        }
        break;
    case Page::MixPaste:
        if (!passes(checkMixPaste(numberOf(txtMixPasteOriginal->text()), numberOf(txtMixPasteNewAudio->text()),
                                  sldMixPasteOriginal->minimum(), sldMixPasteOriginal->maximum())))
            return;
        break;
    case Page::Stretch:
        if (!passes(checkStretch(numberOf(txtStretchNewLength->text()), m_currentLength)))
            return;
        break;
    case Page::Amplify:
        // The box may still hold what was typed if OK came by Enter, without leaving it.
        correctOnLeaving(txtAmplifyLevel);
        break;
    case Page::DeleteSilence:
        for (QLineEdit* box : {txtSilenceThreshold, txtSilenceAttack, txtSilenceRelease})
            correctOnLeaving(box);
        break;
    case Page::None:
        break;
    }
    QDialog::accept();
}

bool frmVelvetEditTransform::Normalise(double& levelPercent, bool& removeDcBias)
{
    brGeneral::WriteDebugLine(QStringLiteral("Asking for the normalise parameters"));
    txtNormaliseLevel->setText(plain(levelPercent));
    chkNormaliseBias->setChecked(removeDcBias);
    showLoudnessChoice(false);
    if (!run(Page::Normalise))
        return false;
    levelPercent = TransformParameters::numberOf(txtNormaliseLevel->text());
    removeDcBias = chkNormaliseBias->isChecked();
    return true;
}

bool frmVelvetEditTransform::Normalise(NormaliseChoice& choice)
{
    brGeneral::WriteDebugLine(QStringLiteral("Asking for the normalise parameters"));
    txtNormaliseLevel->setText(plain(choice.peakPercent));
    chkNormaliseBias->setChecked(choice.removeDcBias);
    txtLoudnessTarget->setText(plain(choice.targetLufs));
    txtLoudnessCeiling->setText(plain(choice.ceilingDbtp));
    showLoudnessChoice(true);
    (choice.byLoudness ? optNormaliseLoudness : optNormalisePeak)->setChecked(true);
    if (!run(Page::Normalise))
        return false;
    using TransformParameters::numberOf;
    choice.byLoudness = optNormaliseLoudness->isChecked();
    choice.peakPercent = numberOf(txtNormaliseLevel->text());
    choice.removeDcBias = chkNormaliseBias->isChecked();
    choice.targetLufs = numberOf(txtLoudnessTarget->text());
    choice.ceilingDbtp = numberOf(txtLoudnessCeiling->text());
    return true;
}

bool frmVelvetEditTransform::Amplify(int& levelPercent)
{
    brGeneral::WriteDebugLine(QStringLiteral("Asking for the amplification level"));
    txtAmplifyLevel->setText(QString::number(levelPercent));
    if (!run(Page::Amplify))
        return false;
    levelPercent = wholeNumberOf(txtAmplifyLevel->text());
    return true;
}

bool frmVelvetEditTransform::MixPaste(int& originalPercent, int& newAudioPercent)
{
    brGeneral::WriteDebugLine(QStringLiteral("Asking for the mix levels"));
    txtMixPasteOriginal->setText(QString::number(originalPercent));
    txtMixPasteNewAudio->setText(QString::number(newAudioPercent));
    if (!run(Page::MixPaste))
        return false;
    originalPercent = wholeNumberOf(txtMixPasteOriginal->text());
    newAudioPercent = wholeNumberOf(txtMixPasteNewAudio->text());
    return true;
}

bool frmVelvetEditTransform::DeleteSilence(int& threshold, int& attackMs, int& releaseMs)
{
    brGeneral::WriteDebugLine(QStringLiteral("Asking for the silence parameters"));
    txtSilenceThreshold->setText(QString::number(threshold));
    txtSilenceAttack->setText(QString::number(attackMs));
    txtSilenceRelease->setText(QString::number(releaseMs));
    if (!run(Page::DeleteSilence))
        return false;
    threshold = wholeNumberOf(txtSilenceThreshold->text());
    attackMs = wholeNumberOf(txtSilenceAttack->text());
    releaseMs = wholeNumberOf(txtSilenceRelease->text());
    return true;
}

bool frmVelvetEditTransform::Stretch(double& newLengthSeconds, bool& preservePitch, double currentLengthSeconds,
                                     const QString& currentLengthText)
{
    brGeneral::WriteDebugLine(QStringLiteral("Asking for the time stretch parameters"));
    m_currentLength = std::isfinite(currentLengthSeconds) ? currentLengthSeconds : 0;
    lblStretchCurrentLength->setText(currentLengthText.isEmpty() ? plain(m_currentLength) : currentLengthText);
    txtStretchNewLength->setText(plain(newLengthSeconds));
    chkTimeStretchPreservePitch->setChecked(preservePitch);
    m_presets = TimeStretchPresets::load();
    rebuildPresets();
    updateCaution();
    if (!run(Page::Stretch))
        return false;
    newLengthSeconds = TransformParameters::numberOf(txtStretchNewLength->text());
    preservePitch = chkTimeStretchPreservePitch->isChecked();
    return true;
}

void frmVelvetEditTransform::updateCaution()
{
    m_cautionHighlighted = TransformParameters::cautionHighlighted(
        chkTimeStretchPreservePitch->isChecked(), TransformParameters::numberOf(txtStretchNewLength->text()),
        m_currentLength);
    QPalette palette = lblTimeStretchCaution->parentWidget()->palette();
    if (m_cautionHighlighted)
        palette.setColor(QPalette::WindowText, QColor(Qt::red));
    lblTimeStretchCaution->setPalette(palette);
    QFont font = lblTimeStretchCaution->font();
    font.setBold(m_cautionHighlighted);
    lblTimeStretchCaution->setFont(font);
}

void frmVelvetEditTransform::rebuildPresets()
{
    const QSignalBlocker quiet(listStretchPresets);
    listStretchPresets->clear();
    const QList<TimeStretchPreset>& presets = m_presets.items();
    for (int i = 0; i < presets.size(); ++i) {
        auto* item = new QListWidgetItem(presets.at(i).title, listStretchPresets);
        item->setData(Qt::UserRole, i);
    }
    listStretchPresets->setCurrentRow(-1);
    listStretchPresets->clearSelection();
}

void frmVelvetEditTransform::choosePreset(QListWidgetItem* item)
{
    if (!item)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_presets.items().size())
        return;
    const TimeStretchPreset& preset = m_presets.items().at(index);
    txtStretchNewLength->setText(preset.length);
    chkTimeStretchPreservePitch->setChecked(preset.preservePitch);
}

void frmVelvetEditTransform::addPreset()
{
    if (m_presets.add(txtStretchNewLength->text(), chkTimeStretchPreservePitch->isChecked()))
        rebuildPresets();
}

void frmVelvetEditTransform::deletePreset()
{
    QListWidgetItem* item = listStretchPresets->currentItem();
    if (!item || !item->isSelected())
        return;
    if (m_presets.remove(item->data(Qt::UserRole).toInt()))
        rebuildPresets();
}
