#pragma once

#include "core/Prompter.h"

#include <QTextStream>

// What the command line's commands use in place of dialogs.

// Nobody answers questions here: messages go to the error stream, questions are refused.
class ErrorStreamPrompter final : public Prompter {
public:
    explicit ErrorStreamPrompter(QTextStream& err) : m_err(err) {}

    using Prompter::message;
    PromptAnswer message(const MessagePrompt& prompt) override
    {
        m_err << prompt.text << '\n';
        m_err.flush();
        return refusedAnswer(prompt.buttons);
    }
    std::optional<QString> input(const InputPrompt&) override { return std::nullopt; }
    QStringList openFiles(const FilePrompt&, bool) override { return {}; }
    QString saveFile(const FilePrompt&) override { return {}; }
    QString folder(const FolderPrompt&) override { return {}; }
    std::optional<unsigned> colour(unsigned, const QString&) override { return std::nullopt; }

private:
    QTextStream& m_err;
};

class PrompterScope {
public:
    explicit PrompterScope(Prompter* p) : m_previous(&prompter()) { setPrompter(p); }
    ~PrompterScope() { setPrompter(m_previous); }
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;

private:
    Prompter* m_previous;
};
