/*
 * Moves audio between the cart editor and other carts. audioOf gives a cart's file to insert.
 * copyToCart, after mayCopyInto's checks, writes a clip to a work file taken from the store and
 * imports it into the target with new description lines. The session supplies the store, the write
 * check and the source cart's record.
 */
#include "editor/CartClipExchange.h"

#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "editor/AudioDocument.h"
#include "editor/CartEditorSession.h"

#include <QFile>

namespace {

const QString kClipOpening = QStringLiteral("Clip of '");
const QString kClipClosing = QStringLiteral("'");

}  // namespace

CartClipExchange::CartClipExchange(CartEditorSession& session, std::function<bool(int)> openInEditor)
    : m_session(session), m_openInEditor(std::move(openInEditor))
{
}

QString CartClipExchange::clipTitle(const QString& line1)
{
    const int room = CartRecord::MaxDescriptionLength - int(kClipOpening.size() + kClipClosing.size());
    return kClipOpening + line1.left(room) + kClipClosing;
}

std::optional<QString> CartClipExchange::audioOf(int cart) const
{
    const std::optional<CartRecord> record = m_session.store().lookUp(cart);
    // A cart with no record, no length or no file name has nothing to insert.
    if (!record || record->Length <= 0 || record->FileName.isEmpty()) {
        prompter().message(QStringLiteral("Cart ") + QString::number(cart) + QStringLiteral(" has no audio to insert"),
                           PromptButtons::Ok, PromptIcon::Information);
        return std::nullopt;
    }
    return record->FileName;
}

bool CartClipExchange::mayCopyInto(int target) const
{
    const QString number = QString::number(target);
    if (!m_session.checkMayWrite(target))
        return false;
    // Checked after the write right; an absent callback means no cart counts as open.
    if (m_openInEditor && m_openInEditor(target)) {
        prompter().message(QStringLiteral("Cart ") + number +
                               QStringLiteral(" is open in a cart editor. Close it there before copying audio into it."),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    const std::optional<CartRecord> current = m_session.store().lookUp(target);
    // The question is asked only when the target holds audio, and No is its default.
    if (current && current->Length > 0 &&
        prompter().message(QStringLiteral("There is already something in cart ") + number +
                               QStringLiteral(", do you want to overwrite it?"),
                           PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No) != PromptAnswer::Yes)
        return false;
    return true;
}

bool CartClipExchange::copyToCart(const AudioVersion& clip, int target)
{
    if (clip.isNull() || clip.frames() <= 0 || !mayCopyInto(target))
        return false;
    CartStore& store = m_session.store();
    const QString where = QStringLiteral("copying the audio into cart ") + QString::number(target);
    // Written where the target's audio goes and taken over from there with the record.
    const QString work = store.importWorkFile(target, QStringLiteral("wav"));
    QString error;
    // A work file that could not be written is removed before the error is shown.
    if (work.isEmpty() || !AudioDocument::writeWav(clip, work, &error)) {
        if (!work.isEmpty())
            QFile::remove(work);
        brGeneral::ErrorText(where, error.isEmpty() ? QStringLiteral("no file could be made for the audio") : error);
        return false;
    }
    const CartRecord& source = m_session.record();
    const QString fromLine = QStringLiteral("(From Cart ") + m_session.cartNumberText().trimmed() + QStringLiteral(")");
    const int result = store.importAudio(
        target, work, false,
        [&](CartRecord& record) {
            record.Description = clipTitle(source.Description);
            record.setDescriptionLine(2, source.descriptionLine(2));
            record.setDescriptionLine(3, fromLine);
        },
        true);
    if (result != 0) {
        brGeneral::ErrorTextFromErr(where, result);
        return false;
    }
    return true;
}
