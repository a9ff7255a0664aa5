#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every message box, input box and file, folder and colour dialog goes through a
// Prompter: the desktop program shows real dialogs, tests answer from a script.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Exclamation, Question, Stop };
enum class PromptAnswer { Ok, Cancel, Yes, No };

struct MessagePrompt {
    QString text;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    // The button that Enter presses; none means the first button of the set.
    std::optional<PromptAnswer> defaultButton;
    QString title;  // empty: the product's name
};

struct InputPrompt {
    QString prompt;
    QString title;
    QString defaultText;
    bool password = false;  // hide what is typed
};

struct FilePrompt {
    QString title;
    QString folder;   // where the dialog starts
    QString fileName; // proposed name (save) or selection
    QString filter;   // "Audio files (*.wav *.mp3);;All files (*)"
    int filterIndex = 1;       // the file type chosen at first, from 1
    QString defaultExtension;  // added to a name typed without one (save)
};

// A file chosen to save to, and the file type chosen with it (from 1).
struct SaveFileChoice {
    QString path;  // empty when cancelled
    int filterIndex = 1;
};

struct PrintPrompt {
    QString title;
    bool selectionAllowed = false;  // "selection" may be chosen
};

// Where and how to print: a printer by name (empty: the one chosen for the program, else
// the system's default), or a PDF file instead of a printer.
struct PrintChoice {
    bool selectionOnly = false;
    int copies = 1;
    QString printerName;
    QString pdfFile;
};

struct FolderPrompt {
    QString title;
    QString folder;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual PromptAnswer message(const MessagePrompt& prompt) = 0;
    // The text entered, or nothing when cancelled.
    virtual std::optional<QString> input(const InputPrompt& prompt) = 0;
    // Chosen files; empty when cancelled.
    virtual QStringList openFiles(const FilePrompt& prompt, bool multiple) = 0;
    virtual QString saveFile(const FilePrompt& prompt) = 0;
    // The save dialog with its file types: the file and the type chosen.
    virtual SaveFileChoice saveFileOfType(const FilePrompt& prompt) { return {saveFile(prompt), prompt.filterIndex}; }
    // The print dialog; nothing when cancelled (or nobody can answer).
    virtual std::optional<PrintChoice> print(const PrintPrompt&) { return std::nullopt; }
    virtual QString folder(const FolderPrompt& prompt) = 0;
    // A colour as 0xRRGGBB, or nothing when cancelled.
    virtual std::optional<unsigned> colour(unsigned initial, const QString& title) = 0;

    PromptAnswer message(const QString& text, PromptButtons buttons, PromptIcon icon,
                         std::optional<PromptAnswer> defaultButton = std::nullopt,
                         const QString& title = {})
    {
        return message(MessagePrompt{text, buttons, icon, defaultButton, title});
    }
};

// The prompter of this process. Before one is installed, every prompt is refused
// (Cancel, or No for Yes/No; nothing chosen) so that a program without a screen never hangs.
Prompter& prompter();
void setPrompter(Prompter* prompter);

// The answer a prompt gets when nobody can answer it.
PromptAnswer refusedAnswer(PromptButtons buttons);
