// The selection loop: waits for keys, keeps the status line current, moves
// the highlight and hands Enter and Esc to the launcher.
#include "shell/shell.h"
#include "screen/keyboard.h"
#include "screen/text.h"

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

void selectionLoop() {
    for (;;) {
        while (!keyWaiting()) {
            refreshLockIndicators(colours.highlight, colours.background);
            refreshClock(colours.clock, colours.background);
        }
        u16 key = readKey();
        noteActivity();
        if (screenBlanked()) {
            restoreScreen();
            continue;
        }
        if (key == KeyEsc && startup.escapeDisabled) continue;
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
        i16 next = movedItem(key, screenState.currentItem, menuView.viewCount, screenState.columnCount);
        if (next < 0) next = findByFirstLetter(key);
        screenState.currentItem = next;
        followCurrentItem();
        showCurrentItem(ItemHighlighted);
    }
}
