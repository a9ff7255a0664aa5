/*
 * Holds the process-wide prompter: a pointer set by setPrompter, and a built-in prompter that
 * refuses every prompt while no other is set.
 */
#include "core/Prompter.h"

namespace {

class RefusingPrompter final : public Prompter {
public:
    using Prompter::message;
    // The using declaration brings the convenience overload of message back into scope, which
    // overriding message would otherwise hide.
    PromptAnswer message(const MessagePrompt& prompt) override { return refusedAnswer(prompt.buttons); }
    std::optional<QString> input(const InputPrompt&) override { return std::nullopt; }
    QStringList openFiles(const FilePrompt&, bool) override { return {}; }
    QString saveFile(const FilePrompt&) override { return {}; }
    QString folder(const FolderPrompt&) override { return {}; }
    std::optional<unsigned> colour(unsigned, const QString&) override { return std::nullopt; }
};

RefusingPrompter g_refusing;
Prompter* g_current = nullptr;

}  // namespace

Prompter& prompter() { return g_current ? *g_current : g_refusing; }

// Passing nullptr returns to refusing; the pointer is stored, not owned, so the object must
// outlive its use.
void setPrompter(Prompter* p) { g_current = p; }

PromptAnswer refusedAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel: return PromptAnswer::Cancel;
    }
    // Reached only for a value outside the enum.
    return PromptAnswer::Cancel;
}
