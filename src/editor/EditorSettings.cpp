/*
 * Reads and writes the editor's per-user settings under one current-user registry key. Numbers
 * read are clamped into the range the caller gives. Decimals are kept as text values, written with
 * 15 significant digits and parsed back.
 */
#include "editor/EditorSettings.h"

#include "core/Registry.h"

#include <algorithm>
#include <cmath>

namespace EditorSettings {

QString key()
{
    return QString::fromLatin1(kKey);
}

qint64 readNumber(const QString& name, qint64 defaultValue, qint64 minimum, qint64 maximum)
{
    // Limits given the wrong way round are swapped first, because std::clamp needs the lower bound
    // not above the upper.
    if (maximum < minimum)
        std::swap(minimum, maximum);
    const qint64 value = Registry::readNumber(Hive::CurrentUser, key(), name, defaultValue);
    return std::clamp(value, minimum, maximum);
}

double readDecimal(const QString& name, double defaultValue, double minimum, double maximum)
{
    if (maximum < minimum)
        std::swap(minimum, maximum);
    double value = defaultValue;
    bool ok = false;
    const double stored = readText(name).trimmed().toDouble(&ok);
    // Text that is absent, not a number, or not finite leaves the default, and the default is
    // clamped too: "abc" with default 5 and limits 0 to 3 gives 3.
    if (ok && std::isfinite(stored))
        value = stored;
    return std::clamp(value, minimum, maximum);
}

QString readText(const QString& name, const QString& defaultValue)
{
    return Registry::readText(Hive::CurrentUser, key(), name, defaultValue);
}

bool exists(const QString& name)
{
    return Registry::exists(Hive::CurrentUser, key(), name);
}

bool writeNumber(const QString& name, qint64 value)
{
    return Registry::writeNumber(Hive::CurrentUser, key(), name, value);
}

bool writeDecimal(const QString& name, double value)
{
    // Infinity and NaN are refused with false rather than stored as text.
    if (!std::isfinite(value))
        return false;
    return Registry::writeText(Hive::CurrentUser, key(), name, QString::number(value, 'g', 15));
}

bool writeText(const QString& name, const QString& value)
{
    return Registry::writeText(Hive::CurrentUser, key(), name, value);
}

}  // namespace EditorSettings
