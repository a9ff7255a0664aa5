#pragma once

#include "core/Prompter.h"

#include <QList>

#include <deque>
#include <functional>
#include <variant>

// A prompter that answers from a script and records every prompt it was shown.
// A prompt with no scripted answer, or of another kind than the next answer, is
// reported through the unexpected-prompt handler and refused.
class ScriptedPrompter final : public Prompter {
public:
    enum class Kind { Message, Input, OpenFiles, SaveFile, Folder, Colour, Print };

    struct Record {
        Kind kind = Kind::Message;
        QString text;  // message text, input prompt, dialog title
        QString title;
        PromptButtons buttons = PromptButtons::Ok;
        PromptIcon icon = PromptIcon::None;
        std::optional<PromptAnswer> defaultButton;
        QString defaultText;
        QString folder;  // file dialogs: where they start, their types and the type chosen
        QString filter;
        int filterIndex = 0;
        QString defaultExtension;
        bool selectionAllowed = false;  // print dialog
    };

    using Answer = std::variant<PromptAnswer, std::optional<QString>, QStringList, std::optional<unsigned>, SaveFileChoice,
                                std::optional<PrintChoice>>;

    ScriptedPrompter();

    // Queue answers, taken in order.
    ScriptedPrompter& answer(PromptAnswer a);
    ScriptedPrompter& answerInput(std::optional<QString> text);
    ScriptedPrompter& answerFiles(const QStringList& files);
    ScriptedPrompter& answerSaveFile(const QString& file);
    // A file and the file type chosen with it (from 1).
    ScriptedPrompter& answerSaveFile(const QString& file, int filterIndex);
    ScriptedPrompter& answerPrint(std::optional<PrintChoice> choice);
    ScriptedPrompter& answerFolder(const QString& folder);
    ScriptedPrompter& answerColour(std::optional<unsigned> rgb);

    const QList<Record>& records() const { return m_records; }
    QStringList texts() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    const QStringList& unexpected() const { return m_unexpected; }
    void clear();

    // Called with a description of each prompt nobody expected (tests fail there).
    void setUnexpectedHandler(std::function<void(const QString&)> handler) { m_onUnexpected = std::move(handler); }

    using Prompter::message;
    PromptAnswer message(const MessagePrompt& prompt) override;
    std::optional<QString> input(const InputPrompt& prompt) override;
    QStringList openFiles(const FilePrompt& prompt, bool multiple) override;
    QString saveFile(const FilePrompt& prompt) override;
    SaveFileChoice saveFileOfType(const FilePrompt& prompt) override;
    std::optional<PrintChoice> print(const PrintPrompt& prompt) override;
    QString folder(const FolderPrompt& prompt) override;
    std::optional<unsigned> colour(unsigned initial, const QString& title) override;

private:
    struct Queued {
        Kind kind;
        Answer answer;
    };
    std::optional<Answer> take(Kind kind, const QString& description);
    static Record makeRecord(Kind kind, const QString& text, const QString& title, PromptButtons buttons,
                             PromptIcon icon, std::optional<PromptAnswer> defaultButton, const QString& defaultText);
    ScriptedPrompter& queue(Kind kind, Answer a);

    std::deque<Queued> m_answers;
    QList<Record> m_records;
    QStringList m_unexpected;
    std::function<void(const QString&)> m_onUnexpected;
};
