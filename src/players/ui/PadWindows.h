#pragma once

class WorkspaceHost;

// The pad window, served for Feature::Pad: "add" appends the request's carts to the
// user's running order, "open" makes them the whole order, anything else shows the pad.
namespace PadWindows {

void Register(WorkspaceHost& host);

}  // namespace PadWindows
