#pragma once

class WorkspaceHost;

// Registers the copyright report, the document viewer and Printer Setup with the main
// window's request handler.
void RegisterCopyrightReportWindows(WorkspaceHost& host);
