// The manager's start-up up to its shown main window, as the real program does it: the
// machine checks, the splash, the components created from the "Bench" profile, the main
// window shown and the log-on timer started. It quits as soon as the window is exposed.
//
// It runs against a prepared configuration root (prepare_station), never the user's own:
// HAVREL_CONFIG_ROOT must be set. Nobody can answer a question here, so every prompt is
// refused and every component dialog cancelled; a prompt is also reported on stderr,
// because a start that asks something is not the start being measured.
// Exit status: 0 when the window came up, 1 when Load() failed, 2 on a usage error.
#include "QuitWhenShown.h"

#include "core/Prompter.h"
#include "app/ui/frmMain.h"
#include "components/ComponentDialogs.h"
#include "components/GeneralLibrary.h"

#include <QApplication>

#include <cstdio>

namespace {

class ReportingRefusingPrompter final : public Prompter {
public:
    using Prompter::message;
    PromptAnswer message(const MessagePrompt& prompt) override
    {
        report("message", prompt.text);
        return refusedAnswer(prompt.buttons);
    }
    std::optional<QString> input(const InputPrompt& prompt) override
    {
        report("input", prompt.prompt);
        return std::nullopt;
    }
    QStringList openFiles(const FilePrompt& prompt, bool) override
    {
        report("open files", prompt.title);
        return {};
    }
    QString saveFile(const FilePrompt& prompt) override
    {
        report("save file", prompt.title);
        return {};
    }
    QString folder(const FolderPrompt& prompt) override
    {
        report("folder", prompt.title);
        return {};
    }
    std::optional<unsigned> colour(unsigned, const QString& title) override
    {
        report("colour", title);
        return std::nullopt;
    }

private:
    static void report(const char* kind, const QString& text)
    {
        std::fprintf(stderr, "manager_start: refused a %s prompt: %s\n", kind,
                     text.simplified().toLocal8Bit().constData());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("HAVREL_CONFIG_ROOT")) {
        std::fputs("manager_start: set HAVREL_CONFIG_ROOT to a root made by prepare_station\n", stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Havrel Manager"));
    QApplication::setApplicationVersion(QStringLiteral(HAVREL_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Brindle"));

    GeneralLibrary& library = GeneralLibrary::instance();
    library.setProgramName(QStringLiteral("havrel-manager"));
    library.setCommandLine(QStringLiteral("/NOPREVCHECK /Profile=Bench"));

    ReportingRefusingPrompter prompts;
    setPrompter(&prompts);
    int result = 1;
    {
        NoComponentDialogs dialogs;
        frmMain mainWindow(dialogs);
        if (mainWindow.Load()) {
            bench::quitWhenShown(mainWindow);
            result = QApplication::exec();
        } else {
            std::fputs("manager_start: the main window's load failed\n", stderr);
        }
    }
    setPrompter(nullptr);
    return result;
}
