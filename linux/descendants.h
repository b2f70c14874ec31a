// The processes a restricted session's items leave: the menu is their
// subreaper, and ends them all with the session.
#pragma once

namespace restricted {

// Ends every process the session's items left: the menu is their
// subreaper, so each orphaned descendant comes back to it as a child; each
// gets SIGHUP and SIGTERM, half a second, then SIGKILL until none is left.
// Only system calls: a signal handler may call it. Without the grace,
// SIGKILL at once (where the signals were sent before).
void endDescendants(bool withGrace = true);
// SIG to every child of the menu: an item and what its items left.
void signalDescendants(int sig);

}   // namespace restricted
