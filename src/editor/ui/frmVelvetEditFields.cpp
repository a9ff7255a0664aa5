// The cart editor's detail fields: filled from the record, written back on every change.
#include "editor/ui/frmVelvetEdit.h"

#include "core/Prompter.h"
#include "editor/AngleBrackets.h"
#include "editor/CopyrightCodes.h"
#include "components/files/RtfText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextCursor>

#include <algorithm>

namespace {

// True only when the key press produces exactly "<" or ">" as its text; eventFilter uses it to
// swallow those keys in the notes and web boxes before they reach the editor.
bool isAngleBracketKey(const QKeyEvent* key)
{
    return key->text() == QLatin1String("<") || key->text() == QLatin1String(">");
}

}  // namespace

void frmVelvetEdit::connectFieldHandlers()
{
    // While the session's loading flag is set, every handler below still writes the new value into
    // the record but skips SetTextEdited, so filling the controls from code is not counted as a
    // user edit.
    const auto edited = [this] { return !m_session->loading; };

    // The record numbers its description lines from 1 to 3 while the box array starts at 0, hence
    // i + 1 in the handler.
    for (int i = 0; i < 3; ++i) {
        connect(txtDescription[i], &QLineEdit::textChanged, this, [this, i, edited](const QString& text) {
            m_session->record().setDescriptionLine(i + 1, text);
            // Only the first line feeds the caption, and only once a cart number text exists; this
            // check runs before the loading test, so the caption follows even a programmatic fill.
            if (i == 0 && !m_session->cartNumberText().isEmpty())
                updateCaption();  // while loading too
            if (edited())
                SetTextEdited();
        });
        // The filter here serves the Escape handling in eventFilter; description lines are not one
        // of the bracket-filtered boxes.
        txtDescription[i]->installEventFilter(this);
    }
    // The web and receiver boxes: "<" and ">" typed or pasted there are left out of the
    // user's edit; text loaded with them keeps them.
    const auto bindLine = [this, edited](QLineEdit* box, QString CartRecord::*field, bool noAngles) {
        // The event filter catches typed brackets; pasted ones never pass through it, so the
        // textChanged handler below filters those.
        if (noAngles)
            box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this, box, field, edited, noAngles](const QString& text) {
            QString& stored = m_session->record().*field;
            if (noAngles && edited()) {
                // At this point stored still holds the value from before this change, so
                // removeFromInserted can compare the old text with the new one to decide which
                // brackets were just inserted.
                const QString allowed = AngleBrackets::removeFromInserted(stored, text);
                if (allowed != text) {
                    // The cursor moves back by the number of characters dropped. Example: pasting
                    // "<x>" at the end of "ab" gives "ab<x>" with the cursor at 5; if allowed is
                    // "abx", two characters are gone and the cursor goes to 3.
                    const int cursor = box->cursorPosition() - int(text.size() - allowed.size());
                    // setText emits textChanged again with the filtered text, which then finds
                    // nothing to remove and stores it; returning here keeps the unfiltered text
                    // out of the record.
                    box->setText(allowed);  // stored by the change this makes
                    // Clamped at 0 so a removal before the cursor can never leave it at a negative
                    // position.
                    box->setCursorPosition(std::max(0, cursor));
                    return;
                }
            }
            // stored is a reference into the record via the member pointer, so this assignment
            // updates the record field directly.
            stored = text;
            if (edited())
                SetTextEdited();
        });
    };
    bindLine(txtProductTitle, &CartRecord::ProductTitle, false);
    bindLine(txtMusicTitle, &CartRecord::MusicTitle, false);
    bindLine(txtRecordLabel, &CartRecord::RecordLabel, false);
    bindLine(txtRecordNumber, &CartRecord::RecordNumber, false);
    bindLine(txtComposer, &CartRecord::Composer, false);
    bindLine(txtPerformer, &CartRecord::Performer, false);
    bindLine(txtPublisher, &CartRecord::Publisher, false);
    bindLine(txtRightsManagementRef, &CartRecord::RightsManagementRef, false);
    bindLine(txtTotalDuration, &CartRecord::TotalDuration, false);
    bindLine(txtMusicDuration, &CartRecord::MusicDuration, false);
    bindLine(txtArtistWebLink, &CartRecord::ArtistWebLink, true);
    bindLine(txtOnlineStoreRef, &CartRecord::OnlineStoreRef, true);

    const auto bindText = [this, edited](QPlainTextEdit* box, QString CartRecord::*field) {
        box->installEventFilter(this);
        // QPlainTextEdit::textChanged carries no argument, so the text is read back from the box
        // each time.
        connect(box, &QPlainTextEdit::textChanged, this, [this, box, field, edited] {
            const QString text = box->toPlainText();
            QString& stored = m_session->record().*field;
            // Unlike the line boxes, every plain text box passed to bindText filters brackets.
            if (edited()) {
                const QString allowed = AngleBrackets::removeFromInserted(stored, text);
                if (allowed != text) {
                    const int cursor = box->textCursor().position() - int(text.size() - allowed.size());
                    box->setPlainText(allowed);  // stored by the change this makes
                    QTextCursor at = box->textCursor();
                    // The position is clamped to the new document length because a cursor may not
                    // be placed past the end of the text.
                    at.setPosition(std::clamp(cursor, 0, int(allowed.size())));
                    box->setTextCursor(at);
                    return;
                }
            }
            stored = text;
            if (edited())
                SetTextEdited();
        });
    };
    bindText(txtNotes, &CartRecord::Notes);
    bindText(txtDAB, &CartRecord::DabText);
    bindText(txtWebNotes, &CartRecord::WebNotes);

    // Pairs each ending option with the record value it stands for, so one loop can wire all five.
    const struct {
        QRadioButton* option;
        int value;
    } endings[] = {{optAudioEndNotSpecified, CartRecord::AudioEndNotSpecified},
                   {optAudioEnds, CartRecord::AudioEnds},
                   {optAudioFades, CartRecord::AudioFades},
                   {optAudioSustain, CartRecord::AudioSustain},
                   {optAudioSlowFade, CartRecord::AudioSlowFade}};
    for (const auto& e : endings) {
        // The endings array is captured by value, so each handler keeps its own copy after this
        // function returns.
        connect(e.option, &QRadioButton::clicked, this, [this, e, endings, edited] {
            // The options are not auto-exclusive (see buildGeneralTab), so a click explicitly
            // unchecks every other option and checks the clicked one.
            for (const auto& other : endings)
                other.option->setChecked(other.option == e.option);
            m_session->record().AudioEnding = e.value;
            if (edited())
                SetTextEdited();
        });
    }

    connect(chkCustomColours, &QCheckBox::toggled, this, [this, edited](bool on) {
        m_session->customColours = on;
        if (edited())
            SetTextEdited();
    });
    // colour is a reference to one of the session's two colour fields; its address tells the
    // background from the text colour.
    const auto pickColour = [this](std::uint32_t& colour, const QString& title) {
        // A system colour code has no RGB of its own here: the dialog starts from white or black.
        const unsigned initial = (colour & 0x80000000u) ? (&colour == &m_session->chosenBackColour ? 0xFFFFFFu : 0u)
                                                       : unsigned(colour & 0xFFFFFFu);
        const std::optional<unsigned> chosen = prompter().colour(initial, title);
        // Cancelling the dialog leaves both the colour and the custom colours box unchanged.
        if (!chosen)
            return;
        colour = *chosen;
        // Choosing a colour switches custom colours on; the toggled handler above then stores
        // customColours in the session.
        chkCustomColours->setChecked(true);
        SetTextEdited();
    };
    connect(cmdChangeBackgroundColour, &QPushButton::clicked, this,
            [this, pickColour] { pickColour(m_session->chosenBackColour, QStringLiteral("Background Colour")); });
    connect(cmdChangeForegroundColour, &QPushButton::clicked, this,
            [this, pickColour] { pickColour(m_session->chosenForeColour, QStringLiteral("Text Colour")); });

    // The entries are added before the signal is connected, so the index change caused by the
    // first addItem reaches no handler.
    for (const QString& entry : CopyrightCodes::entries())
        listCopyrightCode->addItem(entry);
    connect(listCopyrightCode, &QComboBox::currentIndexChanged, this, [this, edited](int index) {
        if (!edited() || index < 0)
            return;
        m_session->record().CopyrightCode = CopyrightCodes::codeOfEntry(listCopyrightCode->itemText(index));
        SetTextEdited();
    });
    // The copy buttons only set box text; the bindLine handlers then store the value in the record
    // and mark the edit.
    connect(cmdCopyMusicTitle, &QPushButton::clicked, this,
            [this] { txtMusicTitle->setText(CopyrightCodes::copyMusicTitle(txtDescription[0]->text())); });
    connect(cmdCopyProductTitle, &QPushButton::clicked, this,
            [this] { txtProductTitle->setText(CopyrightCodes::copyProductTitle(txtDescription[0]->text())); });
    connect(cmdCopyPerformer, &QPushButton::clicked, this, [this] {
        txtPerformer->setText(
            CopyrightCodes::copyPerformer(txtDescription[1]->text(), txtDescription[2]->text(), txtPerformer->text()));
    });
    connect(cmdCopyTotalDuration, &QPushButton::clicked, this, [this] {
        txtTotalDuration->setText(CopyrightCodes::copyTotalDuration(m_session->record().Length));
    });

    // The list and button are cleared only if the session reports that the erase went through.
    connect(cmdEraseLastPlays, &QPushButton::clicked, this, [this] {
        if (!m_session->eraseLastPlays())
            return;
        listLastPlays->clear();
        cmdEraseLastPlays->setEnabled(false);
    });
    connect(actSave, &QAction::triggered, this, &frmVelvetEdit::Save);
    connect(actDescriptions, &QAction::toggled, this, &frmVelvetEdit::setDisplayDescriptions);
}

// Every setText and setChecked here fires the handlers connected above, which write the same
// values back into the record.
void frmVelvetEdit::fillFromRecord()
{
    const CartRecord& r = m_session->record();
    for (int i = 0; i < 3; ++i)
        txtDescription[i]->setText(r.descriptionLine(i + 1));
    chkCustomColours->setChecked(m_session->customColours);
    optAudioEndNotSpecified->setChecked(r.AudioEnding == CartRecord::AudioEndNotSpecified);
    optAudioEnds->setChecked(r.AudioEnding == CartRecord::AudioEnds);
    optAudioFades->setChecked(r.AudioEnding == CartRecord::AudioFades);
    optAudioSustain->setChecked(r.AudioEnding == CartRecord::AudioSustain);
    optAudioSlowFade->setChecked(r.AudioEnding == CartRecord::AudioSlowFade);
    fillMarkers();
    // Plain Notes wins when it is non-empty or there is no RTF; only empty Notes together with
    // non-empty NotesRtf shows the RTF converted to plain text.
    txtNotes->setPlainText(!r.Notes.isEmpty() || r.NotesRtf.isEmpty() ? r.Notes : RtfText::toPlainText(r.NotesRtf));
    txtDAB->setPlainText(r.DabText);
    txtProductTitle->setText(r.ProductTitle);
    txtMusicTitle->setText(r.MusicTitle);
    txtRecordLabel->setText(r.RecordLabel);
    txtRecordNumber->setText(r.RecordNumber);
    txtComposer->setText(r.Composer);
    txtPerformer->setText(r.Performer);
    txtPublisher->setText(r.Publisher);
    txtRightsManagementRef->setText(r.RightsManagementRef);
    listCopyrightCode->setCurrentIndex(CopyrightCodes::indexOfCode(r.CopyrightCode));
    txtTotalDuration->setText(r.TotalDuration);
    txtMusicDuration->setText(r.MusicDuration);
    txtArtistWebLink->setText(r.ArtistWebLink);
    txtOnlineStoreRef->setText(r.OnlineStoreRef);
    txtWebNotes->setPlainText(r.WebNotes);
    fillLastPlays();
}

void frmVelvetEdit::fillLastPlays()
{
    listLastPlays->clear();
    const QStringList lines = m_session->lastPlayLines();
    listLastPlays->addItems(lines);
    // The erase button is enabled exactly when there is at least one last-play line.
    cmdEraseLastPlays->setEnabled(!lines.isEmpty());
}

void frmVelvetEdit::showFirstPicture()
{
    const QStringList pictures = m_session->record().Pictures;
    imgPicture->clear();
    if (pictures.isEmpty()) {
        lblPictureReferenceDesc->setText(QStringLiteral("No Pictures"));
        return;
    }
    // A path that fails to load leaves the picture empty, but the label still counts it, e.g. "1
    // of 3".
    const QPixmap picture(pictures.first());
    if (!picture.isNull())
        imgPicture->setPixmap(picture.scaled(imgPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lblPictureReferenceDesc->setText(QStringLiteral("1 of ") + QString::number(pictures.size()));
}

// Clears every field while loading is forced on, so the clears reach the record through the
// handlers without counting as edits; restoring the previous flag keeps this usable during a load.
void frmVelvetEdit::resetControls()
{
    const bool wasLoading = m_session->loading;
    m_session->loading = true;
    for (QLineEdit* box : txtDescription)
        box->clear();
    for (QLineEdit* box : {txtProductTitle, txtMusicTitle, txtRecordLabel, txtRecordNumber, txtComposer, txtPerformer,
                           txtPublisher, txtRightsManagementRef, txtTotalDuration, txtMusicDuration, txtArtistWebLink,
                           txtOnlineStoreRef})
        box->clear();
    for (QPlainTextEdit* box : {txtNotes, txtDAB, txtWebNotes})
        box->clear();
    listCopyrightCode->setCurrentIndex(0);
    // The options are not exclusive, so each one is unchecked explicitly before Not Specified is
    // checked.
    for (QRadioButton* option : {optAudioEnds, optAudioFades, optAudioSlowFade, optAudioSustain})
        option->setChecked(false);
    optAudioEndNotSpecified->setChecked(true);
    chkCustomColours->setChecked(false);
    listLastPlays->clear();
    cmdEraseLastPlays->setEnabled(false);
    imgPicture->clear();
    lblPictureReferenceDesc->setText(QStringLiteral("No Pictures"));
    resetMarkers();
    m_session->loading = wasLoading;
}

bool frmVelvetEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool webText = watched == txtNotes || watched == txtDAB || watched == txtWebNotes ||
                             watched == txtArtistWebLink || watched == txtOnlineStoreRef;
        // Returning true consumes the key press, so a typed bracket never reaches one of the five
        // web or notes boxes.
        if (webText && isAngleBracketKey(key))
            return true;
        // Escape closes the window only when one of the three description boxes has it.
        if (key->key() == Qt::Key_Escape)
            for (QLineEdit* box : txtDescription)
                if (watched == box) {
                    closeWindow();
                    return true;
                }
    }
    // Anything not handled above, including non-key events, goes to audioEventFilter first and to
    // the base class only if that declines it.
    return audioEventFilter(watched, event) || QWidget::eventFilter(watched, event);
}

// Bundles the current flags and callbacks that the session's save runs; the callbacks capture
// this, so they must not be called after the form is gone.
CartEditorSession::SaveSteps frmVelvetEdit::saveSteps()
{
    CartEditorSession::SaveSteps steps;
    steps.displayDescriptions = m_displayDescriptions;
    steps.loopTicked = chkLoop->isChecked();
    // loopTicked is a snapshot of the loop box, while loopRefusal reads the box again each time it
    // is called.
    steps.loopRefusal = [this] { return loopStartRefusal(m_session->record(), chkLoop->isChecked()); };
    steps.introRefusal = [this] { return introOrderRefusal(m_session->record()); };
    // Tab 0 is the General tab built first in buildLayout; focus goes to the first description
    // only if that box is visible.
    steps.focusDescriptions = [this] {
        tbsCartDetails->setCurrentIndex(0);
        if (txtDescription[0]->isVisible())
            txtDescription[0]->setFocus();
    };
    steps.saveAudio = [this] { return saveAudio(); };
    steps.finishMarkers = [this](CartRecord& record) { finishMarkers(record); };
    steps.toRtf = [](const QString& text) { return RtfText::fromPlainText(text); };
    return steps;
}
