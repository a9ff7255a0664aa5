#pragma once

class WorkspaceHost;

// The pad window, served for Feature::Pad: "add" appends the request's carts to the
// user's running order, "open" makes them the whole order, anything else shows the pad.
namespace PadWindows {

// Loads the pad, hidden until asked for (start-up's "Loading Pad"), and serves its requests.
void Load(WorkspaceHost& host);

}  // namespace PadWindows
