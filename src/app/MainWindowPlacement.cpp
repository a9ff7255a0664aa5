/*
 * Stores and restores the main window's placement as one text value under the program's key for
 * the current user, and fits a remembered rectangle to the screen's available area.
 */
#include "app/MainWindowPlacement.h"

#include "components/GeneralLibrary.h"
#include "core/Registry.h"

#include <QStringList>

namespace {

const QString kValue = QStringLiteral("MainWindowPlacement");

// Stored as "left,top,width,height,maximised".
QString toText(const MainWindowPlacement& placement)
{
    const QRect& r = placement.normal;
    return QStringLiteral("%1,%2,%3,%4,%5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(placement.maximised ? 1 : 0);
}

std::optional<MainWindowPlacement> fromText(const QString& text)
{
    const std::optional<QList<int>> read = brGeneral::CommaSeparatedIntegers(text, 5);
    if (!read)
        return std::nullopt;
    const QList<int>& values = *read;
    // A zero or negative size, or a flag other than 0 or 1, reads as no placement.
    if (values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1))
        return std::nullopt;
    return MainWindowPlacement{QRect(values[0], values[1], values[2], values[3]), values[4] == 1};
}

}  // namespace

std::optional<MainWindowPlacement> MainWindowPlacement::load(const QString& programKey)
{
    return fromText(Registry::readText(Hive::CurrentUser, programKey, kValue));
}

bool MainWindowPlacement::save(const QString& programKey) const
{
    // An invalid rectangle is not written and gives false.
    return normal.isValid() && Registry::writeText(Hive::CurrentUser, programKey, kValue, toText(*this));
}

QRect MainWindowPlacement::onScreen(const std::optional<MainWindowPlacement>& remembered, const QRect& available)
{
    if (!remembered || !available.isValid())
        return available;
    // The size is shrunk first, so the clamping below always has room. Example: with available 0,0
    // 1920x1040 and a remembered 1800,100 800x600, the size is kept and left moves to 1120 (1920 -
    // 800).
    QRect placed(remembered->normal.topLeft(), remembered->normal.size().boundedTo(available.size()));
    // Moved in from whichever edge it crosses.
    placed.moveLeft(qBound(available.left(), placed.left(), available.right() + 1 - placed.width()));
    placed.moveTop(qBound(available.top(), placed.top(), available.bottom() + 1 - placed.height()));
    return placed;
}
