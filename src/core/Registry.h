#pragma once

#include <QString>

// The registry service: machine and user hives kept as INI files under the
// configuration root. Key paths keep their backslash form ("Software\Brindle\Havrel v3");
// each part becomes a group. Keys and value names match without regard to case,
// as they always have, so "SOFTWARE\Brindle" and "Software\Brindle" are one key.
enum class Hive { LocalMachine, CurrentUser };

namespace Registry {

QString readText(Hive hive, const QString& key, const QString& value, const QString& defaultValue = {});
qint64 readNumber(Hive hive, const QString& key, const QString& value, qint64 defaultValue = 0);
// True when the value exists.
bool exists(Hive hive, const QString& key, const QString& value);

bool writeText(Hive hive, const QString& key, const QString& value, const QString& data);
bool writeNumber(Hive hive, const QString& key, const QString& value, qint64 data);

// The INI file behind a hive.
QString hiveFile(Hive hive);

}  // namespace Registry
