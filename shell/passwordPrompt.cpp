// The password prompt with its masked input line.
#include "shell/shell.h"
#include "screen/dosServices.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/text.h"
#include "screen/video.h"

// A password the machine keeps may be longer than one of the menu file:
// as many characters as the machine allows, up to what fits on the row.
enum { PromptRow = 12, PromptColumn = 32, MaxTypedPassword = 8, MaxTypedKeptPassword = 32 };

static i16 promptColour;

static void clearPromptWindow() {
    clearWindow(NoticeArea, colours.backgroundAttribute);
}

// Puts the prompt back after the screen was blanked and restored under it.
static void showPrompt(i16 typed, i16 foreground, i16 background) {
    clearPromptWindow();
    putTextAt("Password?", PromptRow, PromptColumn, promptColour, background);
    for (i16 i = 0; i < typed; i++) writeChar('.', background, foreground, 0, 0);
}

void trimTrailingSpace(char* text) {
    textTrimEnd(text, isBlankSpace);
}

struct PromptShown {
    i16* typed;
    i16 foreground, background;
};

static void showPromptAgain(void* context) {
    PromptShown* p = (PromptShown*)context;
    showPrompt(*p->typed, p->foreground, p->background);
}

i16 inputLine(char* buffer, i16 maxLength, i16 foreground, i16 background) {
    i16 count = 0;
    PromptShown shown = {&count, foreground, background};
    WaitingView view = {showPromptAgain, &shown};
    for (;;) {
        MouseReport mouse;
        bool fromMouse = waitForKeyOrMouse(&mouse, background, &view);
        u16 key = takeKeyOrMouse(fromMouse);
        if (fromMouse && !screenBlanked()) {
            // A right click ends the prompt as an empty answer; the rest of
            // the mouse does nothing here.
            if (!mouse.rightPressed) continue;
            count = 0;
            key = KeyEnter;
        }
        if (screenBlanked()) {
            // The key only wakes the screen, as in the selection loop.
            restoreScreen();
            showPrompt(count, foreground, background);
            continue;
        }
        if (key == KeyBackspace) {
            if (count == 0) continue;
            u16 position = getCursorPosition(0);
            u16 row = position >> 8, column = (u16)((position & 0xFF) - 1);
            setCursorPosition(row, column, 0);
            writeChar(' ', background, foreground, 0, 0);
            setCursorPosition(row, column, 0);
            count--;
        } else if (key == KeyEnter) {
            buffer[count] = 0;
            writeChar(13, background, foreground, 0, 0);
            trimTrailingSpace(buffer);
            return 1;
        } else if (count < maxLength) {
            buffer[count++] = (char)key;
            writeChar('.', background, foreground, 0, 0);
        }
    }
}

i16 askPassword(const char* stored, i16 colour, i16 background) {
    promptColour = colour;
    clearPromptWindow();
    putTextAt("Password?", PromptRow, PromptColumn, colour, background);
    i16 kept = checkKeptPassword(stored, nullptr);
    if (kept > MaxTypedKeptPassword) kept = MaxTypedKeptPassword;
    // Where names keep their case (Linux), a password written by hand may
    // be longer than DOS's eight: as many as it has, up to what fits.
    i16 plain = MaxTypedPassword;
    if (namesKeepCase()) {
        i16 written = (i16)textLength(stored);
        if (written > plain) plain = written > MaxTypedKeptPassword ? (i16)MaxTypedKeptPassword : written;
    }
    char typed[MaxTypedKeptPassword + 1];
    inputLine(typed, kept >= 0 ? kept : plain, 7, background);
    clearPromptWindow();
    // A prompt that ends on a blanked screen leaves the whole menu drawn.
    if (screenBlanked()) restoreScreen();
    if (kept >= 0) return checkKeptPassword(stored, typed) == 1 ? 1 : 0;
    upcaseInPlace(typed);
    u16 i = 0;
    for (; typed[i] != 0; i++)
        if ((u8)typed[i] != upcaseLetter((u8)stored[i])) return 0;
    return stored[i] == 0 ? 1 : 0;
}
