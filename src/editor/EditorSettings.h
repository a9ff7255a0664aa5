#pragma once

#include <QString>

// The cart editor's own settings: values of the user's registry key of the editor, so each
// user keeps their own levels, presets and window choices.
namespace EditorSettings {

// The registry key (current user) every editor setting lives under.
inline constexpr char kKey[] = "Software\\Brindle\\Havrel v3\\VelvetEdit";
QString key();

// A whole number; defaultValue when absent or not a number, then kept within
// minimum .. maximum.
qint64 readNumber(const QString& name, qint64 defaultValue, qint64 minimum, qint64 maximum);
// A number that may have a fraction ("12.5"), read and kept within limits the same way.
double readDecimal(const QString& name, double defaultValue, double minimum, double maximum);
QString readText(const QString& name, const QString& defaultValue = {});
bool exists(const QString& name);

// False when the setting could not be written.
bool writeNumber(const QString& name, qint64 value);
bool writeDecimal(const QString& name, double value);
bool writeText(const QString& name, const QString& value);

}  // namespace EditorSettings
