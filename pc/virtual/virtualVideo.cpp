// The virtual PC's video: the text pages, the cursor, the BIOS video calls.
#include "pc/virtual/virtualPc.h"
#include "pc/virtual/textCase.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virtualpc {

// ---- video ----

void VirtualPc::biosSetMode(u8 mode) {
    // Bit 7 is dropped, so 0x83 and 3 set the same mode; the pages are cleared either way.
    videoMode = mode & 0x7F;
    columns = (videoMode <= 1) ? 40 : 80;
    for (auto& page : video)
        for (int i = 0; i < ScreenRows * ScreenColumns; i++) {
            page[i * 2] = ' ';
            page[i * 2 + 1] = 0x07;
        }
    for (auto& c : cursor) c = 0;
    if (videoMode == VideoModeMonochrome) {
        cursorStart = 11;
        cursorEnd = 12;
    } else {
        cursorStart = 6;
        cursorEnd = 7;
    }
    borderColour = 0;
    displayChanges++;
}

void VirtualPc::biosSetCursorPos(u8 page, u8 row, u8 column) {
    // The row goes in the high byte and the column in the low one: row 2, column 5 is kept as
    // 0x0205. The position is not range-checked here, so code that writes at the cursor must check
    // it first.
    cursor[page & 7] = (u16)((row << 8) | column);
    if ((page & 7) == 0) displayChanges++;
}

u16 VirtualPc::biosGetCursorPos(u8 page) const {
    return cursor[page & 7];
}

void VirtualPc::biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    scrollUp(lines, fill, top, left, bottom, right);
}

void VirtualPc::scrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    int maxColumn = columns - 1;
    if (right > maxColumn) right = (u8)maxColumn;
    if (bottom > ScreenRows - 1) bottom = ScreenRows - 1;
    // Clipping lowers only right and bottom, so a window that starts off the screen ends up empty
    // here; past this test the height is at least 1.
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // Zero lines, or more than the window holds, blanks the whole window.
    if (lines == 0 || lines > height) lines = (u8)height;
    u8* page = video[0];
    for (int row = top; row <= bottom; row++) {
        int from = row + lines;
        for (int column = left; column <= right; column++) {
            // Rows lie ScreenColumns cells apart even in the 40-column modes.
            u8* cell = &page[(row * ScreenColumns + column) * 2];
            if (from <= bottom) {
                const u8* source = &page[(from * ScreenColumns + column) * 2];
                cell[0] = source[0];
                cell[1] = source[1];
            } else {
                cell[0] = ' ';
                cell[1] = fill;
            }
        }
    }
    displayChanges++;
}

// Writes a run from the page's cursor, wrapping at the row's end, and leaves the cursor where it
// was.
void VirtualPc::biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    page &= 7;
    int row = cursor[page] >> 8;
    int column = cursor[page] & 0xFF;
    for (u16 i = 0; i < count; i++) {
        if (row >= ScreenRows || column >= columns) {   // off the screen: dropped
            // The rest of the run is counted as lost: a count of 10 that stops at i = 3 adds 7.
            counted.droppedWrites += count - i;
            return;
        }
        u8* cell = &video[page][(row * ScreenColumns + column) * 2];
        cell[0] = ch;
        cell[1] = attribute;
        if (++column >= columns) {
            column = 0;
            row++;
        }
    }
    displayChanges++;
}

void VirtualPc::biosSetPalette(u8 id, u8 colour) {
    if (id == 0) {
        borderColour = colour & 0x0F;
        displayChanges++;
    }
}

void VirtualPc::biosSetOverscan(u8 colour) {
    if (egaAdapter) {
        borderColour = colour;
        displayChanges++;
    }
}

// BIOS teletype output (interrupt 10h function 0Eh), as DOS's console uses it:
// the character takes the attribute already in the cell; the last row scrolls.
void VirtualPc::teletype(u8 ch) {
    int row = cursor[0] >> 8;
    int column = cursor[0] & 0xFF;
    switch (ch) {
    case 7: return;
    case 8:
        // Backspace only moves the cursor; the character stays, and column 0 is not left for the
        // row above.
        if (column > 0) column--;
        break;
    case 10: row++; break;
    case 13: column = 0; break;
    default:
        if (row < ScreenRows && column < columns) video[0][(row * ScreenColumns + column) * 2] = ch;
        if (++column >= columns) {
            column = 0;
            row++;
        }
    }
    if (row >= ScreenRows) {
        // The new row's attribute comes from the last row's first cell, read before the scroll
        // replaces it.
        u8 fill = video[0][((ScreenRows - 1) * ScreenColumns) * 2 + 1];
        scrollUp(1, fill, 0, 0, ScreenRows - 1, (u8)(columns - 1));
        row = ScreenRows - 1;
    }
    cursor[0] = (u16)((row << 8) | column);
    displayChanges++;
}

void VirtualPc::dosDirectOutput(u8 ch) {
    teletype(ch);
}

}   // namespace virtualpc
