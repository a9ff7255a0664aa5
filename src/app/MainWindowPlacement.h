#pragma once

#include <QRect>
#include <QString>

#include <optional>

// Where the user left the main window: its normal (not maximised) rectangle, in screen
// pixels, and whether it was maximised. Kept per user under the program's key, so each
// start opens it where the last one closed it.
struct MainWindowPlacement {
    QRect normal;
    bool maximised = false;

    // Absent on the first start, or when what is stored is not a placement.
    static std::optional<MainWindowPlacement> load(const QString& programKey);
    bool save(const QString& programKey) const;

    // The rectangle the main window opens at on a screen whose available area (the screen
    // without its panels) is 'available': the remembered one moved and shrunk to lie wholly
    // inside it (the screen may have changed since), or the whole area on a first start.
    static QRect onScreen(const std::optional<MainWindowPlacement>& remembered, const QRect& available);

    bool operator==(const MainWindowPlacement&) const = default;
};
