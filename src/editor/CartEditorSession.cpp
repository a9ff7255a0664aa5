/*
 * Holds the cart that an editor window works on: its record, its number as typed, edit and colour
 * flags, and the audio file and length found when it was opened. open reads the record through the
 * store and measures the audio. save checks in a fixed order and stops with a log line at the
 * first refusal. It then saves edited audio aside, lets the store merge the edits into the stored
 * record in one write, and takes that record as its own.
 */
#include "editor/CartEditorSession.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "components/MultimediaNCTAdditions.h"

#include <QFile>
#include <QLocale>

using brGeneral::WriteDebugLine;

namespace {

const QString kNewAudio = QStringLiteral("New Audio");

}  // namespace

CartEditorSession::CartEditorSession(RereduridInterface& reredurid, PlayoutAudio& audio, PlayoutGeneral& general)
    : m_reredurid(reredurid), m_audio(audio), m_general(general),
      m_store(std::make_unique<CartStore>(reredurid, audio))
{
}

CartEditorSession::~CartEditorSession() = default;

// The typed number is parsed by the store; deleteCart treats zero or less as no cart.
int CartEditorSession::cartNumber() const { return CartStore::cartNumberFromText(m_cartNumber); }

QString CartEditorSession::caption() const
{
    return QStringLiteral("Cart ") + m_cartNumber.trimmed() + QStringLiteral(" - ") + m_record.Description;
}

void CartEditorSession::clear()
{
    m_record = CartRecord{};
    m_cartNumber.clear();
    loading = false;
    textEdited = false;
    audioEdited = false;
    customColours = false;
    chosenBackColour = CartRecord::DefaultBackColour;
    chosenForeColour = CartRecord::DefaultForeColour;
    m_measuredLength = -1.0;
    m_openedAudio.clear();
}

int CartEditorSession::open(int cart)
{
    m_cartNumber = QString::number(cart);
    CartRecord record;
    const int result = m_store->readCart(cart, record);
    if (result != 0) {
        brGeneral::ErrorTextFromErr(QStringLiteral("opening cart ") + m_cartNumber, result);
        return result;
    }
    m_record = record;
    // The stored length may be stale (audio replaced by hand, a file restored): the audio
    // is measured each time the cart is opened. A linked cart's file is the linked one.
    m_openedAudio = record.FileName;
    // The length is -1 when the record names no file.
    m_measuredLength =
        record.FileName.isEmpty() ? -1.0 : MultimediaNCTAdditions::GetAudioFileDurationNCT(record.FileName);
    // The colours count as custom when either differs from its default; both chosen colours are
    // taken as stored.
    customColours = record.BackColour != CartRecord::DefaultBackColour || record.ForeColour != CartRecord::DefaultForeColour;
    chosenBackColour = record.BackColour;
    chosenForeColour = record.ForeColour;
    return 0;
}

QStringList CartEditorSession::lastPlayLines() const
{
    QStringList lines;
    const QLocale locale;
    for (int i = 0; i < CartRecord::LastPlayCount; ++i) {
        const QString location = m_general.computerName(m_record.LastPlayBy[i]);
        // Entries with no known computer or no valid date are left out, so fewer than
        // LastPlayCount lines may come back.
        if (location.isEmpty() || !m_record.LastPlayDate[i].isValid())
            continue;
        // The long date followed by the time of day.
        lines << locale.toString(m_record.LastPlayDate[i].date(), QLocale::LongFormat) + u' ' +
                     m_record.LastPlayDate[i].time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" by ") +
                     location;
    }
    return lines;
}

bool CartEditorSession::mayWrite(int cart) const
{
    // Both ends of the workstation's range are included.
    return cart >= m_general.firstCartNumber() && cart <= m_general.lastCartNumber();
}

bool CartEditorSession::checkMayWrite(int cart) const
{
    if (mayWrite(cart))
        return true;
    WriteDebugLine(QStringLiteral("VelvetEdit Audio: ") + QString::number(cart) + QStringLiteral(" - Cannot write to cart"));
    prompter().message(QStringLiteral("This workstation cannot change cart ") + QString::number(cart) +
                           QStringLiteral(": it is outside the carts this workstation may write"),
                       PromptButtons::Ok, PromptIcon::Exclamation);
    return false;
}

// The user is asked before the write right is checked; after a delete the session holds no cart.
bool CartEditorSession::deleteCart()
{
    const int cart = cartNumber();
    if (cart <= 0)
        return false;
    if (prompter().message(QStringLiteral("Are you sure you want to delete cart (number ") + m_cartNumber.trimmed() +
                               QStringLiteral(")?"),
                           PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No) != PromptAnswer::Yes)
        return false;
    if (!checkMayWrite(cart))
        return false;
    const int result = m_store->deleteCart(cart);
    if (result != 0) {
        brGeneral::ErrorTextFromErr(QStringLiteral("deleting cart ") + m_cartNumber, result);
        return false;
    }
    WriteDebugLine(QStringLiteral("Cart ") + m_cartNumber + QStringLiteral(" deleted"));
    clear();
    return true;
}

bool CartEditorSession::save(const SaveSteps& steps)
{
    const int cart = cartNumber();
    // The log is indented here, and both stop and the success line at the end outdent it again.
    WriteDebugLine(QStringLiteral("Saving Cart ") + m_cartNumber, brGeneral::dbmNormal, brGeneral::brIndent);
    const auto stop = [](const QString& why) {
        WriteDebugLine(QStringLiteral("Not saved: ") + why, brGeneral::dbmNormal, brGeneral::brOutdent);
        return false;
    };
    // 1. The workstation's right to the cart.
    if (!mayWrite(cart)) {
        WriteDebugLine(QStringLiteral("VelvetEdit Audio: ") + m_cartNumber + QStringLiteral(" - Cannot write to cart"));
        return stop(QStringLiteral("cannot write to the cart"));
    }
    // No callback or an empty answer lets the save go on; otherwise the refusal is shown and
    // logged, and the caller returns false.
    const auto refusedByMarkers = [&stop](const std::function<QString()>& check) {
        const QString refusal = check ? check() : QString();
        if (refusal.isEmpty())
            return false;
        prompter().message(refusal, PromptButtons::Ok, PromptIcon::Exclamation);
        stop(refusal);
        return true;
    };
    // 2. The loop start.
    if (refusedByMarkers(steps.loopRefusal))
        return false;
    // 3. At least one description line.
    bool anyDescription = false;
    for (int line = 1; line <= 3; ++line)
        anyDescription = anyDescription || !m_record.descriptionLine(line).trimmed().isEmpty();
    if (!anyDescription) {
        prompter().message(QStringLiteral("You must fill at least one description line"), PromptButtons::Ok,
                           PromptIcon::Information);
        if (steps.focusDescriptions)
            steps.focusDescriptions();
        return stop(QStringLiteral("no description"));
    }
    // 4. The intro's order.
    if (refusedByMarkers(steps.introRefusal))
        return false;
    // 5. The Reredurid is told.
    m_store->aboutToSave(cart);

    // Changes go to a copy, so m_record stays as it was if the save stops.
    CartRecord toWrite = m_record;
    // 6. A hidden first line gets a name.
    if (toWrite.Description.isEmpty() && !steps.displayDescriptions)
        toWrite.Description = kNewAudio;
    // 7. Colours.
    toWrite.BackColour = customColours ? chosenBackColour : CartRecord::DefaultBackColour;
    // Without custom colours the defaults are written, whatever colours were chosen.
    toWrite.ForeColour = customColours ? chosenForeColour : CartRecord::DefaultForeColour;
    // 8. The audio, saved aside: the store puts it in place with the record, in one step.
    QString newAudio;
    // Only edited audio is saved, and only when a saver is given; a saver that gives nothing stops
    // the save.
    if (audioEdited && steps.saveAudio) {
        const std::optional<QString> saved = steps.saveAudio();
        if (!saved)
            return stop(QStringLiteral("the audio was not saved"));
        newAudio = *saved;
    }
    // 9 and 10. The record as stored now (its plays, audio, link and pictures as others
    // left them) takes the editor's details and markers, normalised, with the notes as
    // RTF, and is written in the same transaction.
    CartRecord stored;
    // applyEdits runs on the record as the store holds it, inside the store's write, and 'stored'
    // receives what was written.
    const int result = m_store->saveCart(
        cart, [&](CartRecord& record) { applyEdits(toWrite, !newAudio.isEmpty(), steps, record); }, newAudio, &stored);
    // The aside file is removed whether or not the write succeeded.
    if (!newAudio.isEmpty())
        QFile::remove(newAudio);
    if (result != 0) {
        brGeneral::ErrorTextFromErr(QStringLiteral("saving cart ") + m_cartNumber, result);
        return stop(QStringLiteral("the record was not written"));
    }
    // The written record becomes the opened one, so the next save compares against its file and
    // length.
    m_record = stored;
    m_openedAudio = stored.FileName;
    m_measuredLength = stored.Length;
    textEdited = false;
    audioEdited = false;
    WriteDebugLine(QStringLiteral("Saved"), brGeneral::dbmNormal, brGeneral::brOutdent);
    return true;
}

// Fields not set here keep the values the store read. For example, a cart saved with no new audio
// that still names the file it was opened with takes the editor's Length. If new audio went in or
// the record names another file, the stored Length stands and End is set to it.
void CartEditorSession::applyEdits(const CartRecord& edited, bool newAudio, const SaveSteps& steps,
                                   CartRecord& stored) const
{
    // The details this window shows.
    stored.Description = edited.Description;
    stored.DescriptionLine = edited.DescriptionLine;
    stored.AudioEnding = edited.AudioEnding;
    stored.BackColour = edited.BackColour;
    stored.ForeColour = edited.ForeColour;
    stored.Notes = edited.Notes;
    stored.DabText = edited.DabText;
    stored.WebNotes = edited.WebNotes;
    stored.ArtistWebLink = edited.ArtistWebLink;
    stored.OnlineStoreRef = edited.OnlineStoreRef;
    stored.ProductTitle = edited.ProductTitle;
    stored.MusicTitle = edited.MusicTitle;
    stored.RecordLabel = edited.RecordLabel;
    stored.RecordNumber = edited.RecordNumber;
    stored.Composer = edited.Composer;
    stored.Performer = edited.Performer;
    stored.Publisher = edited.Publisher;
    stored.CopyrightCode = edited.CopyrightCode;
    stored.RightsManagementRef = edited.RightsManagementRef;
    stored.TotalDuration = edited.TotalDuration;
    stored.MusicDuration = edited.MusicDuration;
    // Its markers.
    stored.Start = edited.Start;
    stored.End = edited.End;
    stored.IntroStart = edited.IntroStart;
    stored.IntroEnd = edited.IntroEnd;
    stored.Extro = edited.Extro;
    stored.HookStart = edited.HookStart;
    stored.HookEnd = edited.HookEnd;
    stored.LoopStart = edited.LoopStart;
    stored.LoopEnd = edited.LoopEnd;
    stored.MaxLoop = edited.MaxLoop;
    stored.LoopJump = edited.LoopJump;
    // The length measured on opening goes with the audio it was measured from. Audio put
    // in its place since (saved with this record, or imported or linked meanwhile) keeps
    // the length measured with it, and the end of play follows that length as it would on
    // opening.
    if (!newAudio && stored.FileName == m_openedAudio)
        stored.Length = edited.Length;
    else
        stored.End = stored.Length;
    // Run after the length is settled, so it sees the final Length and End.
    if (steps.finishMarkers)
        steps.finishMarkers(stored);
    if (steps.toRtf) {
        // RTF is made from the notes as they are about to be written.
        stored.NotesRtf = steps.toRtf(stored.Notes);
        stored.DabRtf = steps.toRtf(stored.DabText);
    }
}

// True means the caller may go on: nothing was changed, the user chose No, or the save succeeded.
// Cancel or a failed save give false.
bool CartEditorSession::askToSave(const SaveSteps& steps)
{
    if (!isDirty())
        return true;
    const PromptAnswer answer =
        prompter().message(QStringLiteral("Do you want to save the changes you made to Cart ") + m_cartNumber + u'?',
                           PromptButtons::YesNoCancel, PromptIcon::Exclamation);
    if (answer == PromptAnswer::Yes)
        return save(steps);
    return answer == PromptAnswer::No;
}

bool CartEditorSession::eraseLastPlays()
{
    const int cart = cartNumber();
    // The plays are erased through the playout audio first; the window's copy is cleared only if
    // that succeeds.
    const int result = m_audio.eraseLastPlays(cart);
    if (result != 0) {
        brGeneral::ErrorTextFromErr(QStringLiteral("erasing the last plays of cart ") + m_cartNumber, result);
        return false;
    }
    m_record.eraseLastPlays();
    prompter().message(QStringLiteral("The 'Last Play' history has been erased."), PromptButtons::Ok,
                       PromptIcon::Information);
    return true;
}
