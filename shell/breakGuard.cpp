// The Ctrl+C and Ctrl+Break guard of the shell: a hook that swallows both
// keys (in the BIOS's scan-code intercept where there is one, else after the
// BIOS's keyboard handler), handlers of the BIOS's and DOS's break vectors
// that ignore any break still detected, and DOS's BREAK checking off, so
// that DOS looks at the keyboard only when the shell asks it. All of it goes
// back on every way out.
#include "shell/shell.h"
#include "screen/dosServices.h"

void installBreakGuard() {
    if (breakGuard.installed) return;
    breakGuard.vector = breakGuardVector();
    breakGuard.savedHandler = getInterruptVector(breakGuard.vector);
    setInterruptVector(breakGuard.vector, breakGuardHandler(breakGuard.vector, breakGuard.savedHandler));
    breakGuard.savedBiosBreakHandler = getInterruptVector(BiosBreakVector);
    setInterruptVector(BiosBreakVector, breakIgnoringHandler());
    breakGuard.savedBreakHandler = getInterruptVector(DosBreakVector);
    setInterruptVector(DosBreakVector, breakIgnoringHandler());
    breakGuard.breakWasChecked = breakChecking();
    if (breakGuard.breakWasChecked) setBreakChecking(false);
    breakGuard.installed = true;
}

void removeBreakGuard() {
    if (!breakGuard.installed) return;
    setInterruptVector(breakGuard.vector, breakGuard.savedHandler);
    setInterruptVector(BiosBreakVector, breakGuard.savedBiosBreakHandler);
    setInterruptVector(DosBreakVector, breakGuard.savedBreakHandler);
    if (breakGuard.breakWasChecked) setBreakChecking(true);
    breakGuard.installed = false;
}
