// Waiting for a key or the mouse, and the one way out: the helpers every
// part of the shell calls, apart from the parts that call them.
#include "shell/shell.h"
#include "screen/dosServices.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/video.h"

bool mouseSeenWhileWaiting(MouseReport* mouse) {
    if (!screenBlanked()) pointerShowWhenUsed();   // a blanked screen stays black
    return mouseActivity(mouse);
}

u16 takeKeyOrMouse(bool fromMouse) {
    pointerHideForDrawing();
    u16 key = fromMouse ? 0 : readKey();
    noteActivity();
    return key;
}

bool waitForKeyOrMouse(MouseReport* mouse, i16 background, const WaitingView* view) {
    // The clock changes each second, or only at the minute without
    // seconds; a blank screen shows none.
    setClockInterest(screenBlanked() ? 0 : startup.secondsShown ? 1 : 60);
    while (!keyWaiting()) {
        u16 position = getCursorPosition(0);
        bool wasBlanked = screenBlanked();
        if (refreshLockIndicators(colours.highlight, background)) restoreScreen();
        refreshClock(colours.clock, background);
        if (view) {
            if (wasBlanked && !screenBlanked()) {
                view->redraw(view->context);
                position = getCursorPosition(0);
            }
            setCursorPosition(position >> 8, position & 0xFF, 0);
        }
        if (mouseSeenWhileWaiting(mouse)) return true;
    }
    return false;
}

void orderlyExit(i16 code) {
    mouseStop();   // the next program finds the mouse driver reset
    setCursorVisible(true);
    removeBreakGuard();
    endProcess((u8)code);
}

void memoryError() {
    putPromptText("Memory Error\r\n", colours.item, colours.background);
    orderlyExit(1);
}
