/*
 * Reports CI only when the variable is exactly "true".
 */
#include "support/CiRun.h"

#include <QByteArray>
#include <QtGlobal>

bool runningUnderCi() { return qgetenv("CI") == "true"; }
