/*
 * Joins the engine's and the driver's texts into one line, leaving the driver text out when the
 * engine text already contains it.
 */
#include "components/SqlErrorText.h"

#include <QSqlError>

QString sqlErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        return driver;
    if (!driver.isEmpty() && !text.contains(driver))
        text = driver + ": " + text;
    return text;
}
