#pragma once

#include <QString>

// What several commands of the havrel program share: choosing the settings profile and
// writing CSV.

// The profile to use: the one given, or the workstation's only one. 'why' is set when
// there is none to use.
QString chosenProfile(const QString& given, QString& why);

// The CSV rule of the program's exports: a value holding the separator, a double quote or
// a line break is written in double quotes, a quote inside doubled.
QString csvValue(const QString& value);
