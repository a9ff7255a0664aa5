#pragma once

#include "editor/TransformParameters.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;

// The modal dialog in which the cart editor's audio commands take their parameters. Each
// operation shows one page filled from its arguments; on OK it hands the edited values back
// through them and answers true, on Cancel it changes nothing and answers false.
class frmVelvetEditTransform : public QDialog {
    Q_OBJECT
public:
    explicit frmVelvetEditTransform(QWidget* parent = nullptr);

    bool Normalise(double& levelPercent, bool& removeDcBias);
    // The page with its choice between the peak level and a loudness target.
    bool Normalise(NormaliseChoice& choice);
    bool Amplify(int& levelPercent);
    bool MixPaste(int& originalPercent, int& newAudioPercent);
    bool DeleteSilence(int& threshold, int& attackMs, int& releaseMs);
    // The current length is shown as the caller gives it in currentLengthText (its seconds
    // when empty); the checks and the caution measure against currentLengthSeconds.
    bool Stretch(double& newLengthSeconds, bool& preservePitch, double currentLengthSeconds,
                 const QString& currentLengthText = {});

    // Whether the caution about preserving the pitch stands out now.
    bool cautionHighlighted() const { return m_cautionHighlighted; }

    QGroupBox* fraNormalise = nullptr;
    QLineEdit* txtNormaliseLevel = nullptr;
    QCheckBox* chkNormaliseBias = nullptr;
    QRadioButton* optNormalisePeak = nullptr;
    QRadioButton* optNormaliseLoudness = nullptr;
    QLineEdit* txtLoudnessTarget = nullptr;
    QLineEdit* txtLoudnessCeiling = nullptr;

    QGroupBox* fraAmplify = nullptr;
    QLineEdit* txtAmplifyLevel = nullptr;
    QSlider* sldAmplify = nullptr;
    QLabel* lblAmplifyDescriptionDesc = nullptr;

    QGroupBox* fraMixPaste = nullptr;
    QLineEdit* txtMixPasteOriginal = nullptr;
    QSlider* sldMixPasteOriginal = nullptr;
    QLineEdit* txtMixPasteNewAudio = nullptr;
    QSlider* sldMixPasteNewAudio = nullptr;
    QLabel* lblMixPasteDescriptionDesc = nullptr;

    QGroupBox* fraDeleteSilence = nullptr;
    QLineEdit* txtSilenceThreshold = nullptr;
    QLineEdit* txtSilenceAttack = nullptr;
    QLineEdit* txtSilenceRelease = nullptr;

    QGroupBox* fraTimeStretch = nullptr;
    QLabel* lblStretchCurrentLength = nullptr;
    QLineEdit* txtStretchNewLength = nullptr;
    QCheckBox* chkTimeStretchPreservePitch = nullptr;
    QLabel* lblTimeStretchCaution = nullptr;
    QListWidget* listStretchPresets = nullptr;
    QPushButton* cmdStretchAddPreset = nullptr;
    QPushButton* cmdStretchDeletePreset = nullptr;

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public Q_SLOTS:
    // Applies the checks of the page shown; stays open on the first that fails.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Page { None, Normalise, Amplify, MixPaste, DeleteSilence, Stretch };

    void buildNormalise();
    // Shows the loudness choice (hidden for callers that only offer the peak level) and
    // enables the boxes of the way chosen.
    void showLoudnessChoice(bool shown);
    void enableNormaliseBoxes();
    void buildAmplify();
    void buildMixPaste();
    void buildDeleteSilence();
    void buildTimeStretch();
    void buildLayout();
    void connectLevel(QLineEdit* box, QSlider* slider);
    bool keyAccepted(QLineEdit* box, const QKeyEvent& key) const;
    void correctOnLeaving(QLineEdit* box);
    bool run(Page page);
    void updateCaution();
    void rebuildPresets();
    void choosePreset(QListWidgetItem* item);
    void addPreset();
    void deletePreset();

    Page m_page = Page::None;
    double m_currentLength = 0;
    bool m_cautionHighlighted = false;
    bool m_syncingSlider = false;
    TimeStretchPresets m_presets;
};
