#pragma once

class ctlBrowser;
class WorkspaceHost;

// Carries out what a Reredurid browser asks for on its carts through the main window's
// request handler: the pad, the cart editor (only for a cart that still exists), the
// import wizard and the cart players.
void RouteBrowserRequests(ctlBrowser& browser, WorkspaceHost& host);
