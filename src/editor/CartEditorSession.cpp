#include "editor/CartEditorSession.h"

#include "app/DiagnosticLog.h"
#include "app/ErrorReport.h"
#include "app/Prompter.h"
#include "components/CartStore.h"
#include "components/Playout.h"
#include "components/RereduridInterface.h"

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
    return cart >= m_general.firstCartNumber() && cart <= m_general.lastCartNumber();
}

bool CartEditorSession::save(const SaveSteps& steps)
{
    const int cart = cartNumber();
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

    CartRecord toWrite = m_record;
    // 6. A hidden first line gets a name.
    if (toWrite.Description.isEmpty() && !steps.displayDescriptions)
        toWrite.Description = kNewAudio;
    // 7. Colours, and the plays as stored now (they may have changed since opening).
    toWrite.BackColour = customColours ? chosenBackColour : CartRecord::DefaultBackColour;
    toWrite.ForeColour = customColours ? chosenForeColour : CartRecord::DefaultForeColour;
    if (const std::optional<CartRecord> stored = m_store->lookUp(cart)) {
        toWrite.LastPlayDate = stored->LastPlayDate;
        toWrite.LastPlayBy = stored->LastPlayBy;
        toWrite.PlayCount = stored->PlayCount;
    }
    // 8. The audio.
    if (audioEdited && steps.saveAudio && !steps.saveAudio())
        return stop(QStringLiteral("the audio was not saved"));
    if (audioEdited) {
        // The store measured the new audio; the record takes its length and file.
        if (const std::optional<CartRecord> stored = m_store->lookUp(cart)) {
            toWrite.Length = stored->Length;
            toWrite.FileName = stored->FileName;
        }
    }
    // 9. Markers normalised, cues packed, the notes as RTF.
    if (steps.finishMarkers)
        steps.finishMarkers(toWrite);
    if (steps.toRtf) {
        toWrite.NotesRtf = steps.toRtf(toWrite.Notes);
        toWrite.DabRtf = steps.toRtf(toWrite.DabText);
    }
    // 10. The record.
    const int result = m_store->writeCart(cart, toWrite);
    if (result != 0) {
        brGeneral::ErrorTextFromErr(QStringLiteral("saving cart ") + m_cartNumber, result);
        return stop(QStringLiteral("the record was not written"));
    }
    m_record = toWrite;
    textEdited = false;
    audioEdited = false;
    WriteDebugLine(QStringLiteral("Saved"), brGeneral::dbmNormal, brGeneral::brOutdent);
    return true;
}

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
