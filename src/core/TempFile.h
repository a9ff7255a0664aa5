#pragma once

#include <QString>

namespace brGeneral {

// The full name of a new, unique, empty temporary file in 'folder' (empty: the user's
// temporary folder). With an extension other than "TMP" the name ends with that
// extension instead. Empty on failure.
QString GetTempFile(const QString& folder, const QString& extension);

}  // namespace brGeneral
