// The Ctrl+C and Ctrl+Break guard of the shell: a keyboard interrupt hook
// that swallows both keys, and a handler of DOS's own break vector that
// ignores any break DOS still detects. Both go back on every way out.
#include "shell/shell.h"
#include "screen/dosServices.h"

void installBreakGuard() {
    if (breakGuard.installed) return;
    breakGuard.savedHandler = getInterruptVector(KeyboardVector);
    setInterruptVector(KeyboardVector, breakGuardHandler(breakGuard.savedHandler));
    // A break that DOS still sees (from any other source) is ignored too.
    breakGuard.savedBreakHandler = getInterruptVector(DosBreakVector);
    setInterruptVector(DosBreakVector, breakIgnoreEntry());
    breakGuard.installed = true;
}

void removeBreakGuard() {
    if (!breakGuard.installed) return;
    setInterruptVector(KeyboardVector, breakGuard.savedHandler);
    setInterruptVector(DosBreakVector, breakGuard.savedBreakHandler);
    breakGuard.installed = false;
}
