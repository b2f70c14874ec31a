// NOGUARD: the menu shell with its Ctrl+C and Ctrl+Break guard left out, for
// the test that shows the real-keyboard test can fail. These two stand in
// for the shell's own and keep its guard from being linked.
#include "shell/shell.h"

void installBreakGuard() {}
void removeBreakGuard() {}
