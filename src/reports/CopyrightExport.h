#pragma once

#include "reports/CopyrightReturn.h"

#include <QString>

// The copyright report's "exportcsv" command: the save dialog with the four layouts, opening
// on the layout and folder used last time, then the file and its message.
namespace CopyrightExport {

// The dialog's file types, in the layouts' order.
QString filterText();
// The layout (1 to 4) and folder the dialog opens on.
int storedLayout();
QString storedFolder();

// Asks for the file and writes it. The file written, or empty (cancelled, or the fault was
// reported).
QString exportRows(const QList<CopyrightRow>& rows);

}  // namespace CopyrightExport
