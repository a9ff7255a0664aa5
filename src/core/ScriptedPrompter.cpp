/*
 * A Prompter for tests that answers from a queue filled in advance and records every prompt it is
 * shown. Each answer is queued with the kind of prompt it belongs to; each prompt method appends a
 * Record first, then take() pops the front answer only when its kind matches. An empty queue or a
 * mismatch is added to the unexpected list and reported to the optional callback, and the prompt
 * gets the refused answer, so answers must be queued in the order the code under test asks. clear
 * empties the queue, the records and the unexpected list together.
 */
#include "core/ScriptedPrompter.h"

namespace {
// Names of the kinds for the unexpected-prompt text; the last return covers values outside the
// enum.
const char* kindName(ScriptedPrompter::Kind kind)
{
    switch (kind) {
    case ScriptedPrompter::Kind::Message: return "message";
    case ScriptedPrompter::Kind::Input: return "input box";
    case ScriptedPrompter::Kind::OpenFiles: return "open-file dialog";
    case ScriptedPrompter::Kind::SaveFile: return "save-file dialog";
    case ScriptedPrompter::Kind::Folder: return "folder dialog";
    case ScriptedPrompter::Kind::Colour: return "colour dialog";
    case ScriptedPrompter::Kind::Print: return "print dialog";
    }
    return "prompt";
}
}  // namespace

ScriptedPrompter::Record ScriptedPrompter::makeRecord(Kind kind, const QString& text, const QString& title,
                                                     PromptButtons buttons, PromptIcon icon,
                                                     std::optional<PromptAnswer> defaultButton, const QString& defaultText)
{
    Record record;
    record.kind = kind;
    record.text = text;
    record.title = title;
    record.buttons = buttons;
    record.icon = icon;
    record.defaultButton = defaultButton;
    record.defaultText = defaultText;
    return record;
}

ScriptedPrompter::ScriptedPrompter() = default;

ScriptedPrompter& ScriptedPrompter::queue(Kind kind, Answer a)
{
    // Appends at the back, so answers are used first in, first out; returning *this lets calls
    // chain, as in answer(PromptAnswer::Yes).answerInput("x").
    m_answers.push_back({kind, std::move(a)});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer(PromptAnswer a) { return queue(Kind::Message, a); }
ScriptedPrompter& ScriptedPrompter::answerInput(std::optional<QString> text) { return queue(Kind::Input, std::move(text)); }
ScriptedPrompter& ScriptedPrompter::answerFiles(const QStringList& files) { return queue(Kind::OpenFiles, files); }
ScriptedPrompter& ScriptedPrompter::answerSaveFile(const QString& file)
{
    // Wrapped as an optional QString so that saveFileOfType can tell a plain path from a
    // SaveFileChoice in the variant.
    return queue(Kind::SaveFile, std::optional<QString>(file));
}
ScriptedPrompter& ScriptedPrompter::answerSaveFile(const QString& file, int filterIndex)
{
    // Carries its own filter index, which saveFileOfType returns in place of the prompt's.
    return queue(Kind::SaveFile, SaveFileChoice{file, filterIndex});
}
ScriptedPrompter& ScriptedPrompter::answerPrint(std::optional<PrintChoice> choice) { return queue(Kind::Print, choice); }
ScriptedPrompter& ScriptedPrompter::answerFolder(const QString& f) { return queue(Kind::Folder, std::optional<QString>(f)); }
ScriptedPrompter& ScriptedPrompter::answerColour(std::optional<unsigned> rgb) { return queue(Kind::Colour, rgb); }

// The text of every prompt shown, in order, including those that got no answer, since the record
// is added before take.
QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Record& r : m_records)
        out << r.text;
    return out;
}

void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_records.clear();
    m_unexpected.clear();
}

std::optional<ScriptedPrompter::Answer> ScriptedPrompter::take(Kind kind, const QString& description)
{
    // The queue is not searched: an answer of the wrong kind stays at the front, and every prompt
    // of another kind fails until one of its own kind uses it.
    if (m_answers.empty() || m_answers.front().kind != kind) {
        // For example: Unexpected input box: "Station name".
        const QString what = QStringLiteral("Unexpected %1: \"%2\"").arg(kindName(kind), description);
        m_unexpected << what;
        if (m_onUnexpected)
            m_onUnexpected(what);
        return std::nullopt;
    }
    Answer a = std::move(m_answers.front().answer);
    m_answers.pop_front();
    return a;
}

PromptAnswer ScriptedPrompter::message(const MessagePrompt& p)
{
    m_records << makeRecord(Kind::Message, p.text, p.title, p.buttons, p.icon, p.defaultButton, {});
    const auto a = take(Kind::Message, p.text);
    // With no matching answer, the same refusal the default prompter gives: Ok for Ok, No for
    // YesNo, Cancel otherwise.
    return a ? std::get<PromptAnswer>(*a) : refusedAnswer(p.buttons);
}

std::optional<QString> ScriptedPrompter::input(const InputPrompt& p)
{
    // Recorded with OkCancel and the default text, so a test can check what the box offered.
    m_records << makeRecord(Kind::Input, p.prompt, p.title, PromptButtons::OkCancel, PromptIcon::None, {}, p.defaultText);
    const auto a = take(Kind::Input, p.prompt);
    return a ? std::get<std::optional<QString>>(*a) : std::nullopt;
}

QStringList ScriptedPrompter::openFiles(const FilePrompt& p, bool)
{
    // File dialogs have no text of their own, so the title serves as the text and as the
    // description in an unexpected report; the proposed name goes in defaultText.
    m_records << makeRecord(Kind::OpenFiles, p.title, p.title, PromptButtons::OkCancel, PromptIcon::None, {}, p.fileName);
    const auto a = take(Kind::OpenFiles, p.title);
    return a ? std::get<QStringList>(*a) : QStringList{};
}

// Goes through saveFileOfType, so both record a prompt the same way and use the same SaveFile
// answers.
QString ScriptedPrompter::saveFile(const FilePrompt& p) { return saveFileOfType(p).path; }

SaveFileChoice ScriptedPrompter::saveFileOfType(const FilePrompt& p)
{
    Record record = makeRecord(Kind::SaveFile, p.title, p.title, PromptButtons::OkCancel, PromptIcon::None, {}, p.fileName);
    record.folder = p.folder;
    record.filter = p.filter;
    record.filterIndex = p.filterIndex;
    record.defaultExtension = p.defaultExtension;
    m_records << record;
    const auto a = take(Kind::SaveFile, p.title);
    if (!a)
        return {QString(), p.filterIndex};
    if (const auto* choice = std::get_if<SaveFileChoice>(&*a))
        return *choice;
    // A path queued without a filter index returns the prompt's own index; an empty optional gives
    // an empty path, as cancelling does.
    return {std::get<std::optional<QString>>(*a).value_or(QString()), p.filterIndex};
}

std::optional<PrintChoice> ScriptedPrompter::print(const PrintPrompt& p)
{
    Record record = makeRecord(Kind::Print, p.title, p.title, PromptButtons::OkCancel, PromptIcon::None, {}, {});
    record.selectionAllowed = p.selectionAllowed;
    m_records << record;
    const auto a = take(Kind::Print, p.title);
    // A queued nullopt acts as cancelling the print dialog.
    return a ? std::get<std::optional<PrintChoice>>(*a) : std::nullopt;
}

QString ScriptedPrompter::folder(const FolderPrompt& p)
{
    m_records << makeRecord(Kind::Folder, p.title, p.title, PromptButtons::OkCancel, PromptIcon::None, {}, p.folder);
    const auto a = take(Kind::Folder, p.title);
    return a ? std::get<std::optional<QString>>(*a).value_or(QString()) : QString();
}

std::optional<unsigned> ScriptedPrompter::colour(unsigned initial, const QString& title)
{
    m_records << makeRecord(Kind::Colour, title, title, PromptButtons::OkCancel, PromptIcon::None, {},
                        QString::number(initial, 16));
    const auto a = take(Kind::Colour, title);
    return a ? std::get<std::optional<unsigned>>(*a) : std::nullopt;
}
