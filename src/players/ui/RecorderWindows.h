#pragma once

class WorkspaceHost;

// The recorder's window and the quick record and stop recording commands.
namespace RecorderWindows {

// Serves Feature::QuickRecord (a request's cart, or the user's first free personal cart)
// and Feature::StopRecording, and finishes into their carts the recordings a killed run
// of this workstation left.
void Register(WorkspaceHost& host);

}  // namespace RecorderWindows
