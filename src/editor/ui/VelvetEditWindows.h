#pragma once

class WorkspaceHost;
class frmVelvetEdit;

// Opening carts in the cart editors: a cart already open is brought forward, otherwise a
// free editor slot gets a new editor; registered with the main window's request handler.
namespace VelvetEditWindows {

void Register(WorkspaceHost& host);
// The editor now serving the cart; nullptr when none could open it.
frmVelvetEdit* OpenCart(WorkspaceHost& host, int cart);
// Whether an open editor holds work that closing it would have to ask about: unsaved
// changes, or audio still loading or being recorded.
bool AnyHoldsWork(WorkspaceHost& host);

}  // namespace VelvetEditWindows
