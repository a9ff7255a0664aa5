#pragma once

class WorkspaceHost;

// Registers the play logs report with the main window's request handler: a saved set runs
// at once, a custom report asks for its options first, and a new set is chosen in the
// options and offered for saving.
void RegisterPlayLogsReportWindows(WorkspaceHost& host);
