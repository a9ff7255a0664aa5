#pragma once

#include <QString>
#include <QStringList>

// The work files the store and its writers make in the Reredurid's audio locations: new
// audio being converted, copies staged before they are renamed into place, unpacked
// transport files. Each is named "import-<host>-<pid>-<unique>" (a writer's own work file
// beside one of them starts with a dot: ".import-..."), so that what a process of this
// workstation left when it was killed can be told from the work of a run going on
// elsewhere, and removed.
namespace WorkFiles {

// The start of this workstation's work file names: "import-<host>-".
QString hostPrefix();
// A new empty work file in 'folder' with the extension, claimed exclusively; empty when
// none can be made.
QString create(const QString& folder, const QString& extension);
// Removes what processes of this workstation that no longer run left in the folders:
// work files, a writer's hidden work files beside them, work folders. Answers how many.
int removeStray(const QStringList& folders);

}  // namespace WorkFiles
