#include "app/Havrel3_Manager_FN.h"

#include "core/Prompter.h"
#include "app/WindowRegistry.h"

namespace Havrel3_Manager_FN {

QString KindOf(LimitedWindow window)
{
    return window == LimitedWindow::Contact ? QStringLiteral("Contact") : QStringLiteral("Website");
}

bool MayOpenWindow(const WindowRegistry& windows)
{
    if (windows.loadedCount() <= WindowRegistry::MaxLoadedWindows)
        return true;
    prompter().message(QStringLiteral("You must close some windows first"), PromptButtons::Ok, PromptIcon::Information);
    return false;
}

bool MayOpenLimitedWindow(const WindowRegistry& windows, LimitedWindow window)
{
    if (windows.countOf(KindOf(window)) >= WindowRegistry::MaxWindowsOfKind) {
        const QString what = window == LimitedWindow::Contact         ? QStringLiteral("Contact")
                             : window == LimitedWindow::Website         ? QStringLiteral("Website")
                                                                        : QStringLiteral("website");
        prompter().message(QStringLiteral("You cannot have more than 10 ") + what +
                               QStringLiteral(" windows open simultaneously"),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    return MayOpenWindow(windows);
}

}  // namespace Havrel3_Manager_FN
