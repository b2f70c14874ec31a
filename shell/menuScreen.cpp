// The menu screen: title box, frame, item grid, description, footer box.
#include "shell/shell.h"
#include "screen/text.h"
#include "screen/video.h"

// Draws the menu in text cells and turns screen cells back into items. drawMenu settles the number
// of columns and the current item from menuView, then draws the items and their highlight inside
// the title box, frame and footer. gridPosition is the one place that maps an item to its cell, so
// drawing and the hit test in itemAt agree as long as both use the screenState.columnCount that
// drawMenu set. A large view shows its rows from screenState.firstGridRow on; followCurrentItem
// and scrollGridWindow move that window once drawMenu has placed it.
ScreenState screenState;

namespace {

// Character codes of code page 437. A join is named after the side its branch points to:
// BoxJoinLeft ends a line that comes from the left, BoxJoinRight starts one that goes on to the
// right.
enum : u8 {
    BoxTopLeft = 0xC9,
    BoxTopRight = 0xBB,
    BoxBottomLeft = 0xC8,
    BoxBottomRight = 0xBC,
    BoxHorizontal = 0xCD,
    BoxVertical = 0xBA,
    BoxJoinLeft = 0xB9,
    BoxJoinRight = 0xCC,
    BoxJoinDown = 0xCB,
    ArrowUp = 0x1E,
    ArrowDown = 0x1F
};

// A view with more items than the 21 of the grid shows a window of its rows.
enum { LargeViewItems = 21, LargeViewTopRow = 6 };
// The window of a large view's rows, inside the frame.
const ScreenWindow LargeViewGrid = {LargeViewTopRow, (i16)(LargeViewTopRow + 2 * (GridRowsShown - 1)), 6, 74};

void putCharAt(u8 ch, i16 row, i16 column, i16 foreground, i16 background) {
    setCursorPosition(row, column, 0);
    // writeChar takes the background before the foreground, the reverse of the helpers here.
    writeChar(ch, background, foreground, 0, 0);
}

void repeatChar(u8 ch, i16 count, i16 foreground, i16 background) {
    for (i16 i = 0; i < count; i++) writeChar(ch, background, foreground, 0, 0);
}

// A character of more than one byte with LEFT columns left for it: its
// columns (a wide one with one left is a blank).
static u16 putLongCharacterCut(const char* text, u16 left, i16 foreground, i16 background) {
    u16 columns = characterColumns(text);
    if (columns > left) {
        repeatChar(' ', (i16)left, foreground, background);
        // Reporting all the columns left brings the count in putTextCut to its limit, so its loop
        // ends here.
        return left;
    }
    putCharacter(text, (u16)foreground, (u16)background);
    return columns;
}

// A text of the menu file in at most LIMIT columns of its cells, so that it
// stays inside its window; a character that would go past them is not shown
// (a wide one whose second column would: a blank). A tab, line feed or
// carriage return (which would move the cursor) shows as a blank; the other
// control codes show their glyphs.
void putTextCut(const char* text, u16 limit, i16 foreground, i16 background) {
    for (u16 used = 0; used < limit && *text;) {
        u16 size = characterSize(text);
        if (size > 1) {
            // The loop runs only while used is below LIMIT, so this unsigned difference is at
            // least 1 and cannot wrap. Columns are counted here, while the text moves on by bytes.
            used = (u16)(used + putLongCharacterCut(text, (u16)(limit - used), foreground, background));
        } else {
            u8 ch = (u8)*text;
            if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
            writeChar(ch, background, foreground, 0, 0);
            used++;
        }
        text += size;
    }
}

// The columns TEXT takes, at most LIMIT.
u16 shownLength(const char* text, u16 limit) {
    return textColumns(text, limit);
}

bool isLargeView() {
    return menuView.viewCount > LargeViewItems;
}

i16 gridRows() {
    // Rounded up, so a short last row counts: 22 items give 24 / 3 = 8 rows. Three columns can be
    // taken for granted in a large view, since drawMenu uses them for more than 10 items.
    return (i16)((menuView.viewCount + 2) / 3);
}

// Items count from 1 and fill the grid row by row. A small view is centred on row 13 with a blank
// line between rows: 10 items in 2 columns start at 13 - 5 = 8 and end on row 16, and item 4 has k
// = 1, so it stands at row 10, column 45. In a large view the row depends on the window instead,
// and the result is false for an item outside it, with *row left unset.
bool gridPosition(i16 index, i16 columns, i16* row, i16* column) {
    i16 count = menuView.viewCount;
    i16 k;
    if (columns == 3) {
        k = (i16)((index - 1) / 3);
        i16 place = (i16)(index % 3);
        *column = place == 1 ? 15 : place == 2 ? 35 : 55;
    } else {
        k = (i16)((index - 1) / 2);
        *column = (index % 2) ? 25 : 45;
    }
    if (isLargeView()) {
        i16 first = screenState.firstGridRow;
        if (k < first || k >= first + GridRowsShown) return false;
        *row = (i16)(LargeViewTopRow + 2 * (k - first));
        return true;
    }
    *row = (i16)(13 - count / columns + 2 * k);
    return true;
}

void drawScrollMarks() {
    if (!isLargeView()) return;
    i16 first = screenState.firstGridRow;
    bool above = first > 0;
    bool below = first + GridRowsShown < gridRows();
    // A blank is written where there is nothing to scroll to, so that an arrow drawn earlier goes
    // away.
    putCharAt(above ? (u8)ArrowUp : (u8)' ', LargeViewTopRow, 7, colours.frame, colours.background);
    putCharAt(below ? (u8)ArrowDown : (u8)' ', LargeViewTopRow + 2 * (GridRowsShown - 1), 7, colours.frame,
              colours.background);
}

const char* viewTitle() {
    // With five lines and no submenu, toggleView sets viewBase to 5, one past the last line; the
    // title is then empty instead of coming from a slot that holds no line.
    if (menuView.viewBase < 0 || menuView.viewBase >= menuTable.lineCount) return "";
    return menuTable.slots[menuView.viewBase].name;
}

}   // namespace

static const char* currentNotice() {
    return escapeDoesNothing() ? "Enter Runs The Item" : "Enter Runs  Esc Leaves";
}

// The slot at viewBase holds the view's title and the items follow it, so the last item is at
// viewBase + viewCount and must lie below lineCount. viewCount can be -1, as subCount is when the
// file has no submenu.
bool viewHasItems() {
    return menuView.viewCount > 0 && menuView.viewBase >= 0 &&
           menuView.viewBase + menuView.viewCount <= menuTable.lineCount - 1;
}

MenuEntry& viewItem(i16 index) {
    return menuTable.slots[menuView.viewBase + index];
}

// The box sits across the frame's top edge, which is drawn here from column 6 to 74 and not by
// drawFrame. For a title of 10 columns, d is 32 and e is 47: a join, two blanks, the title from
// column 35 to 44, two blanks and the other join.
void drawTitleBox(const char* title, i16 titleColour, i16 frameColour, i16 background) {
    i16 len = (i16)shownLength(title, MaxTitleShown);
    i16 d = (i16)(37 - len / 2);
    i16 e = (i16)(d + len + 5);
    setCursorPosition(4, 6, 0);
    repeatChar(BoxHorizontal, 69, frameColour, background);
    putCharAt(BoxJoinLeft, 4, d, frameColour, background);
    repeatChar(' ', 2, frameColour, background);
    putTextCut(title, (u16)len, titleColour, background);
    repeatChar(' ', 2, frameColour, background);
    putCharAt(BoxJoinRight, 4, e, frameColour, background);
    putCharAt(BoxTopLeft, 3, d, frameColour, background);
    repeatChar(BoxHorizontal, (i16)(len + 4), frameColour, background);
    writeChar(BoxTopRight, background, frameColour, 0, 0);
    putCharAt(BoxBottomLeft, 5, d, frameColour, background);
    repeatChar(BoxHorizontal, (i16)(len + 4), frameColour, background);
    writeChar(BoxBottomRight, background, frameColour, 0, 0);
}

// Leaves the top edge open between its corners, since drawTitleBox fills it. The sides run down to
// BOTTOM itself, so the lower corners have to be written after them.
void drawFrame(i16 top, i16 bottom, i16 left, i16 right, i16 colour, i16 background) {
    putCharAt(BoxTopLeft, top, left, colour, background);
    putCharAt(BoxTopRight, top, right, colour, background);
    for (i16 row = (i16)(top + 1); row <= bottom; row++) {
        putCharAt(BoxVertical, row, left, colour, background);
        putCharAt(BoxVertical, row, right, colour, background);
    }
    putCharAt(BoxBottomLeft, bottom, left, colour, background);
    repeatChar(BoxHorizontal, (i16)(right - left - 1), colour, background);
    writeChar(BoxBottomRight, background, colour, 0, 0);
}

void drawItem(const char* name, i16 index, i16 columns, i16 foreground, i16 background) {
    i16 row, column;
    if (!gridPosition(index, columns, &row, &column)) return;
    setCursorPosition(row, column, 0);
    putTextCut(name, MaxNameShown, foreground, background);
}

// The check looks at menuView, not at BASE, so BASE has to be menuView.viewBase.
void drawItems(i16 base, i16 columns, i16 foreground, i16 background) {
    if (!viewHasItems()) return;
    for (i16 i = 1; i <= menuView.viewCount; i++)
        drawItem(menuTable.slots[base + i].name, i, columns, foreground, background);
    drawScrollMarks();
}

void drawDescription(const char* text, i16 foreground, i16 background) {
    i16 len = (i16)shownLength(text, MaxDescriptionShown);
    setCursorPosition(20, 40 - len / 2, 0);
    putTextCut(text, (u16)len, foreground, background);
}

// Has to follow drawFrame, because its joins replace cells of the frame's bottom edge on row 21.
// An odd length is rounded up to keep the box even: the notice of 19 characters gets width 20, so
// c is 28, the text starts at 31 and r is 52.
void drawFooter(i16 noticeColour, i16 frameColour, i16 background) {
    const char* notice = currentNotice();
    i16 n = (i16)textLength(notice);
    i16 width = (n % 2 == 0) ? n : (i16)(n + 1);
    i16 c = (i16)(38 - width / 2);
    i16 r = (i16)(c + width + 4);
    putCharAt(BoxJoinDown, 21, c, frameColour, background);
    putCharAt(BoxVertical, 22, c, frameColour, background);
    putCharAt(BoxBottomLeft, 23, c, frameColour, background);
    repeatChar(BoxHorizontal, (i16)(width + 3), frameColour, background);
    writeChar(BoxBottomRight, background, frameColour, 0, 0);
    putTextAt(notice, 22, c + 3, noticeColour, background);
    putCharAt(BoxVertical, 22, r, frameColour, background);
    putCharAt(BoxJoinDown, 21, r, frameColour, background);
}

// To take the highlight off, the description is written again in the background colour, which
// wipes just the cells it used. This must be done while currentItem still names the old item.
void showCurrentItem(ItemLook look) {
    bool highlighted = look == ItemHighlighted;
    if (!viewHasItems()) return;
    MenuEntry& entry = viewItem(screenState.currentItem);
    if (highlighted) {
        drawDescription(entry.description, colours.description, colours.background);
        drawItem(entry.name, screenState.currentItem, screenState.columnCount, 0, colours.highlight);
    } else {
        drawItem(entry.name, screenState.currentItem, screenState.columnCount, colours.item, colours.background);
        drawDescription(entry.description, colours.background, colours.background);
    }
}

// Moves the window of a large view so that the current item's row shows.
static bool placeWindow() {
    if (!isLargeView() || screenState.currentItem < 1) return false;
    i16 k = (i16)((screenState.currentItem - 1) / 3);
    i16 first = screenState.firstGridRow;
    // The window moves only as far as needed: a row above it becomes the first shown, a row below
    // it the last.
    if (k < first)
        first = k;
    else if (k >= first + GridRowsShown)
        first = (i16)(k - GridRowsShown + 1);
    if (first == screenState.firstGridRow) return false;
    screenState.firstGridRow = first;
    return true;
}

// Returns 0 when no item is there, which is free because items count from 1. Only the columns a
// name covers count, and an empty name still takes one, so it can be hit.
i16 itemAt(i16 row, i16 column) {
    if (!viewHasItems()) return 0;
    for (i16 i = 1; i <= menuView.viewCount; i++) {
        i16 r, c;
        if (!gridPosition(i, screenState.columnCount, &r, &c) || r != row) continue;
        u16 width = shownLength(viewItem(i).name, MaxNameShown);
        if (column >= c && column < c + (i16)(width ? width : 1)) return i;
    }
    return 0;
}

// Tests the same cells and conditions as drawScrollMarks, so a mark that shows as a blank gives 0.
i16 scrollMarkAt(i16 row, i16 column) {
    if (!isLargeView() || column != 7) return 0;
    i16 first = screenState.firstGridRow;
    if (row == LargeViewTopRow && first > 0) return -1;
    if (row == LargeViewTopRow + 2 * (GridRowsShown - 1) && first + GridRowsShown < gridRows()) return 1;
    return 0;
}

bool scrollGridWindow(i16 rows) {
    if (!isLargeView()) return false;
    i16 first = (i16)(screenState.firstGridRow + rows);
    if (first < 0) first = 0;
    if (first > gridRows() - GridRowsShown) first = (i16)(gridRows() - GridRowsShown);
    if (first == screenState.firstGridRow) return false;
    screenState.firstGridRow = first;
    i16 k = (i16)((screenState.currentItem - 1) / 3);
    i16 current = screenState.currentItem;
    // The current item is carried along in its own column, three items to a row: when first goes
    // from 0 to 2, item 2 becomes 5 and then 8.
    while (k < first) {
        current = (i16)(current + 3);
        k++;
    }
    while (k >= first + GridRowsShown) {
        current = (i16)(current - 3);
        k--;
    }
    if (current > menuView.viewCount) current = menuView.viewCount;
    screenState.currentItem = current;
    clearWindow(LargeViewGrid, colours.clearAttribute);
    drawItems(menuView.viewBase, screenState.columnCount, colours.item, colours.background);
    showCurrentItem(ItemHighlighted);
    return true;
}

// The items come back in their plain colours, so after a true result the caller still has to
// highlight the current one.
bool followCurrentItem() {
    if (!placeWindow()) return false;
    scrollWindowUp(0, (u16)LargeViewGrid.top, (u16)LargeViewGrid.bottom, (u16)LargeViewGrid.left,
                   (u16)LargeViewGrid.right, colours.clearAttribute);
    drawItems(menuView.viewBase, screenState.columnCount, colours.item, colours.background);
    return true;
}

void drawMenu(i16 item) {
    screenState.columnCount = 2;
    forgetStatusShown(screenState.fullRedraw);
    if (screenState.fullRedraw) {
        if (colours.displayMode != 7) setVideoMode((u16)colours.displayMode);
        if (colours.background != 0) setBorderColour(colours.background);
        setCursorVisible(false);
        clearWindow(WholeScreen, colours.clearAttribute);
    }
    // Drawn after the clearing above, which would wipe them.
    refreshLockIndicators(colours.highlight, colours.background);
    refreshClock(colours.clock, colours.background);
    drawTitleBox(viewTitle(), colours.title, colours.frame, colours.background);
    if (screenState.fullRedraw) {
        screenState.fullRedraw = false;
        drawFrame(4, 21, 5, 75, colours.frame, colours.background);
        drawFooter(colours.notice, colours.frame, colours.background);
    }
    // Two columns serve even counts up to 10; 9 items make three full rows of three.
    if ((menuView.viewCount & 1) != 0 || menuView.viewCount > 10) screenState.columnCount = 3;
    if (!viewHasItems()) {
        screenState.currentItem = 0;
        return;
    }
    // An item of 0 asks for the default: the first item of the main menu, but the last one of the
    // submenu.
    if (item != 0)
        screenState.currentItem = item;
    else
        screenState.currentItem = menuView.viewBase > 0 ? menuView.viewCount : 1;
    if (screenState.currentItem < 1 || screenState.currentItem > menuView.viewCount) screenState.currentItem = 1;
    // Must come before drawItems, which shows only rows inside the window.
    placeWindow();
    drawItems(menuView.viewBase, screenState.columnCount, colours.item, colours.background);
    showCurrentItem(ItemHighlighted);
}

// The screen back from blank: the border and the whole menu drawn again.
void restoreScreen() {
    // drawMenu leaves the border alone when the background is 0, so it is set here for that colour
    // too.
    setBorderColour(colours.background);
    screenState.fullRedraw = true;
    drawMenu(screenState.currentItem);
}
