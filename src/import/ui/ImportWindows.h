#pragma once

class WorkspaceHost;

// Registers the import wizard with the main window's request handler: the tree's import
// nodes and the browser's import request open it, or bring forward the one already open.
namespace ImportWindows {
void Register(WorkspaceHost& host);
}
