// The selection loop: waits for keys, keeps the status line current, moves
// the highlight and hands Enter and Esc to the launcher.
#include "shell/shell.h"
#include "screen/dosServices.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/text.h"
#include "screen/video.h"

i16 movedItem(u16 key, i16 cur, i16 n, i16 c) {
    switch (key) {
    case KeyTab:
    case KeySpace:
    case KeyRight: return cur == n ? 1 : (i16)(cur + 1);
    case KeyLeft: return cur == 1 ? n : (i16)(cur - 1);
    case KeyHome: return 1;
    case KeyEnd: return n;
    case KeyUp:
        if (cur == 1) return n;
        if (cur > c) return (i16)(cur - c);
        return (i16)(n - c + cur - 1);
    case KeyDown:
        if (cur == n) return 1;
        if (cur + c <= n) return (i16)(cur + c);
        return (i16)(c - n + cur + 1);
    case KeyPgUp:
    case KeyPgDn: {
        // A window of rows, in views that have one: seven rows up or down
        // in the same column, held at the first and the last row.
        if (n <= GridRowsShown * 3) return -1;
        i16 column = (i16)((cur - 1) % c), row = (i16)((cur - 1) / c);
        i16 lastRow = (i16)((n - 1 - column) / c);
        row = (i16)(key == KeyPgUp ? row - GridRowsShown : row + GridRowsShown);
        if (row < 0) row = 0;
        if (row > lastRow) row = lastRow;
        return (i16)(row * c + column + 1);
    }
    default: return -1;
    }
}

i16 findByFirstLetter(u16 key) {
    u8 wanted = upcaseLetter((u8)key);
    i16 cur = screenState.currentItem;
    i16 n = menuView.viewCount;
    for (i16 i = (i16)(cur + 1); i <= n; i++)
        if (upcaseLetter((u8)viewItem(i).name[0]) == wanted) return i;
    for (i16 i = 1; i <= cur; i++)
        if (upcaseLetter((u8)viewItem(i).name[0]) == wanted) return i;
    return cur;
}

// What the mouse did, as the key that does the same: a right click is Esc,
// a left click on the current item Enter; a left click on another item
// makes it current (*target), a click on a scroll mark or the wheel moves
// the window. 0 when nothing is left to do.
static u16 keyOfMouse(const MouseReport& mouse, i16* target) {
    *target = 0;
    if (mouse.rightPressed) return KeyEsc;
    if (mouse.leftPressed) {
        i16 item = itemAt(mouse.row, mouse.column);
        if (item > 0 && item == screenState.currentItem) return KeyEnter;
        if (item > 0) {
            *target = item;
            return 0;
        }
        i16 mark = scrollMarkAt(mouse.row, mouse.column);
        if (mark != 0) scrollGridWindow(mark);
        return 0;
    }
    if (mouse.wheel != 0) scrollGridWindow(mouse.wheel < 0 ? -1 : 1);
    return 0;
}

bool escapeDoesNothing() {
    return startup.escapeDisabled || (menuPassword()[0] == 0 && !leavingAllowed());
}

void selectionLoop() {
    // Esc asks the menu password, or does nothing: the machine's own ways
    // out follow the same rule.
    bool escapeIgnored = escapeDoesNothing();
    setLeaveGuarded(escapeIgnored || menuPassword()[0] != 0);
    for (;;) {
        MouseReport mouse;
        bool fromMouse = waitForKeyOrMouse(&mouse, colours.background, nullptr);
        u16 key = takeKeyOrMouse(fromMouse);
        if (screenBlanked()) {
            restoreScreen();   // a key or the mouse only wakes the screen
            continue;
        }
        i16 target = 0;
        if (fromMouse) {
            key = keyOfMouse(mouse, &target);
            if (key == 0 && target == 0) continue;
        }
        if (key == KeyEsc && escapeIgnored) continue;
        bool hasItems = viewHasItems();
        if (key == KeyEnter) {
            if (!hasItems) continue;
            showCurrentItem(ItemPlain);
            MenuEntry& entry = viewItem(screenState.currentItem);
            launchSelection({entry.directory, entry.command, entry.name, entry.password});
            return;
        }
        if (key == KeyEsc) {
            showCurrentItem(ItemPlain);
            launchSelection({"", "", "", menuPassword()});
            return;
        }
        if (!hasItems) continue;
        showCurrentItem(ItemPlain);
        i16 next =
            target > 0 ? target : movedItem(key, screenState.currentItem, menuView.viewCount, screenState.columnCount);
        if (next < 0) next = findByFirstLetter(key);
        screenState.currentItem = next;
        followCurrentItem();
        showCurrentItem(ItemHighlighted);
    }
}
