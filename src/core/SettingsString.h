#pragma once

#include <QString>

// A settings string: key="value" pairs separated by spaces, the form in which report
// settings, browser states and search criteria are stored and passed around the program.
namespace SettingsString {

// The value of one key (matched without regard to case); empty when absent. A quoted value
// ends at the next double quote, an unquoted one at the next space.
QString ReadSettingValue(const QString& settings, const QString& key);
// A numeric key: absent, empty or not a number reads as 0.
double ReadSettingNumber(const QString& settings, const QString& key);
int ReadSettingInt(const QString& settings, const QString& key);

// Sets one key: an existing pair is replaced in place, a new one appended after a single
// space; the value is written in double quotes. A value cannot hold a double quote, so any
// is dropped.
QString WriteSettingValue(const QString& settings, const QString& key, const QString& value);

}  // namespace SettingsString
