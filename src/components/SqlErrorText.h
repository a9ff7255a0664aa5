#pragma once

#include <QString>

class QSqlError;

// What a database said about a failure, in one line: the engine's own text, prefixed by
// the driver's when it adds something.
QString sqlErrorText(const QSqlError& error);
