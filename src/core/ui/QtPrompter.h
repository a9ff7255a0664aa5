#pragma once

#include "core/Prompter.h"

#include <QMessageBox>

#include <memory>

// The message box a prompt is shown in: buttons, icon, default and Escape buttons
// and title set, not yet shown. Kept apart from showing so it can be checked.
std::unique_ptr<QMessageBox> buildMessageBox(const MessagePrompt& prompt, QWidget* parent = nullptr);

// The desktop program's prompter: real Qt dialogs over the active window.
class QtPrompter final : public Prompter {
public:
    using Prompter::message;
    PromptAnswer message(const MessagePrompt& prompt) override;
    std::optional<QString> input(const InputPrompt& prompt) override;
    QStringList openFiles(const FilePrompt& prompt, bool multiple) override;
    QString saveFile(const FilePrompt& prompt) override;
    SaveFileChoice saveFileOfType(const FilePrompt& prompt) override;
    std::optional<PrintChoice> print(const PrintPrompt& prompt) override;
    QString folder(const FolderPrompt& prompt) override;
    std::optional<unsigned> colour(unsigned initial, const QString& title) override;
};
