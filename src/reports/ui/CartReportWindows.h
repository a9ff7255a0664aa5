#pragma once

class WorkspaceHost;

// Builds the audio browser into the main window (hidden, against the workspace's right
// edge) and registers the cart report and the audio browser with its request handler.
void RegisterCartReportWindows(WorkspaceHost& host);
