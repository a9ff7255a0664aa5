#pragma once

#include "components/CartRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CartStore;
class PlayoutAudio;
class PlayoutGeneral;
class RereduridInterface;

// One cart editor's cart: the in-memory record, whether it changed, and the rules of
// opening, saving, the save question and erasing the last plays. The window binds its
// controls to the record and asks this what to do.
class CartEditorSession {
public:
    CartEditorSession(RereduridInterface& reredurid, PlayoutAudio& audio, PlayoutGeneral& general);
    ~CartEditorSession();

    CartRecord& record() { return m_record; }
    const CartRecord& record() const { return m_record; }
    // The cart number as text; empty for a loose file.
    QString cartNumberText() const { return m_cartNumber; }
    int cartNumber() const;

    // Set while the window fills its controls: change handlers do nothing then.
    bool loading = false;
    bool textEdited = false;
    bool audioEdited = false;
    bool isDirty() const { return textEdited || audioEdited; }

    // The colours chosen with the colour buttons; stored at save when customColours is on.
    bool customColours = false;
    std::uint32_t chosenBackColour = CartRecord::DefaultBackColour;
    std::uint32_t chosenForeColour = CartRecord::DefaultForeColour;

    // "Cart " + trimmed number + " - " + description line 1.
    QString caption() const;

    // Starts afresh: an empty record, nothing changed.
    void clear();
    // Reads the cart into the record and measures its audio. 0 or an error code (reported
    // to the user).
    int open(int cart);
    // The duration in seconds of the audio of the cart opened, measured when it was opened;
    // negative when it has no audio or the audio cannot be read. The record keeps the
    // stored Length until the markers are checked against this (TimingMarkers).
    double measuredLength() const { return m_measuredLength; }
    // The five last plays as the list shows them ("dddddd hh:nn:ss by <location>"), plays
    // whose location has no name left out.
    QStringList lastPlayLines() const;

    // What saving needs from the window.
    struct SaveSteps {
        bool displayDescriptions = true;
        bool loopTicked = false;
        // Checks of the markers: the refusal text, or empty. Shown with an exclamation. The
        // loop is checked before the description lines, the intro after them.
        std::function<QString()> loopRefusal;
        std::function<QString()> introRefusal;
        // Called when the descriptions are all blank (the window selects "General" and
        // focuses line 1).
        std::function<void()> focusDescriptions;
        // Saves the edited audio to a temporary file and answers its path, which the save
        // stores with the record in one step (and then removes); an empty path when there is
        // no audio to save; absent when that failed (and was reported).
        std::function<std::optional<QString>()> saveAudio;
        // Normalises the markers and packs the hardware cues into the record.
        std::function<void(CartRecord&)> finishMarkers;
        // Plain text to RTF for the notes and DAB text.
        std::function<QString(const QString&)> toRtf;
    };
    // The save sequence; the first refusal or failure stops it and leaves everything as it
    // was (the record stays dirty). True when written.
    bool save(const SaveSteps& steps);

    // The save question when dirty: true to go on (saved, or No), false to stop (Cancel,
    // or a save that failed).
    bool askToSave(const SaveSteps& steps);

    // Erases the five last plays of the stored cart at once (not through save). True when
    // done; the user is told.
    bool eraseLastPlays();

    // Whether this workstation may write the cart: the station's cart range holds it.
    bool mayWrite(int cart) const;
    // The same, telling the user when it may not.
    bool checkMayWrite(int cart) const;

    // Deletes the cart opened, after asking, where this workstation may write it; the
    // session starts afresh. True when deleted.
    bool deleteCart();

    CartStore& store() const { return *m_store; }

private:
    RereduridInterface& m_reredurid;
    PlayoutAudio& m_audio;
    PlayoutGeneral& m_general;
    // The fields this editor shows and changes: copied from 'edited' into the record as
    // stored at the moment of saving, whose other fields stay as others wrote them.
    // 'newAudio' says whether this save stores new audio with them.
    void applyEdits(const CartRecord& edited, bool newAudio, const SaveSteps& steps, CartRecord& stored) const;

    std::unique_ptr<CartStore> m_store;
    CartRecord m_record;
    QString m_cartNumber;
    double m_measuredLength = -1.0;
    // The audio file of the cart when it was opened (the one measured).
    QString m_openedAudio;
};
