// The virtual PC's video: the text pages, the cursor, the BIOS video calls.
#include "pc/virtual/virtualPc.h"
#include "pc/virtual/textCase.h"
#include "pc/virtual/textEncoding.h"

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
    videoMode = mode & 0x7F;
    columns = (videoMode <= 1) ? 40 : 80;
    for (auto& page : video)
        for (size_t i = 0; i < sizeof page; i += 2) {
            page[i] = ' ';
            page[i + 1] = 0x07;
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
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = (u8)height;
    u8* page = video[0];
    for (int row = top; row <= bottom; row++) {
        int from = row + lines;
        for (int column = left; column <= right; column++) {
            u8* cell = &page[cellByte(row, column)];
            if (from <= bottom) {
                const u8* source = &page[cellByte(from, column)];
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

namespace {

// The bytes of the UTF-8 character a lead byte starts (0: none), and whether
// SECOND may follow LEAD: the shortest form of a code below D800h, or from
// E000h to 10FFFFh (as the programs' textUnits.h reads it).
size_t characterSizeOf(u8 lead) {
    return lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}
bool mayFollow(u8 lead, u8 second) {
    if ((second & 0xC0) != 0x80) return false;
    if (lead == 0xE0) return second >= 0xA0;
    if (lead == 0xED) return second < 0xA0;
    if (lead == 0xF0) return second >= 0x90;
    if (lead == 0xF4) return second < 0x90;
    return true;
}

}   // namespace

// A character of more than one byte, given to the cell at the cursor byte
// by byte: its lead byte shows as a cell of its own until the rest has come,
// and the whole character then takes the cell (the cell of code page 437
// that has it, else ■). A byte that does not go on with it is a cell of
// its own. True when BYTE went on with the character in that cell; *WHOLE
// when it ended it.
bool VirtualPc::takeCharacterByte(u8 byte, u8 page, bool* whole) {
    PartCharacter& part = partCharacter;
    *whole = false;
    if (!utf8Characters || part.page != page || part.row != (cursor[page] >> 8) || part.column != (cursor[page] & 0xFF))
        return false;
    bool goesOn = part.bytes.size() == 1 ? mayFollow((u8)part.bytes[0], byte) : (byte & 0xC0) == 0x80;
    if (!goesOn) {
        part.page = -1;
        return false;
    }
    part.bytes += (char)byte;
    if (part.bytes.size() < part.size) return true;
    if (part.row < ScreenRows && part.column < columns)
        video[page][cellByte(part.row, part.column)] = cellOfCharacter(part.bytes);
    part.page = -1;
    *whole = true;
    displayChanges++;
    return true;
}

void VirtualPc::biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    page &= 7;
    int row = cursor[page] >> 8;
    int column = cursor[page] & 0xFF;
    bool whole;
    if (count == 1 && takeCharacterByte(ch, page, &whole)) {
        if (row < ScreenRows && column < columns) video[page][cellByte(row, column) + 1] = attribute;
        return;
    }
    if (utf8Characters && count == 1 && characterSizeOf(ch) > 0)
        partCharacter = PartCharacter{page, row, column, std::string(1, (char)ch), characterSizeOf(ch)};
    for (u16 i = 0; i < count; i++) {
        if (row >= ScreenRows || column >= columns) {   // off the screen: dropped
            counted.droppedWrites += count - i;
            return;
        }
        u8* cell = &video[page][cellByte(row, column)];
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
    const PartCharacter& part = partCharacter;
    if (utf8Characters && part.page == 0 && part.row == row && part.column == column) {
        bool whole = false;
        if (takeCharacterByte(ch, 0, &whole) && !whole) return;   // a byte in the middle of a character
        // The cursor past the cell of a whole character, or of a lead byte
        // that nothing went on with (which stays a cell of its own).
        if (++column >= columns) {
            column = 0;
            row++;
        }
        cursor[0] = (u16)((row << 8) | column);
        teletypeScroll();
        if (whole) return;
        row = cursor[0] >> 8;
        column = cursor[0] & 0xFF;
    }
    switch (ch) {
    case 7: return;
    case 8:
        if (column > 0) column--;
        break;
    case 10: row++; break;
    case 13: column = 0; break;
    default:
        if (row < ScreenRows && column < columns) video[0][cellByte(row, column)] = ch;
        if (utf8Characters && characterSizeOf(ch) > 0) {
            partCharacter = PartCharacter{0, row, column, std::string(1, (char)ch), characterSizeOf(ch)};
            displayChanges++;
            return;   // the cursor stays until the character is whole
        }
        if (++column >= columns) {
            column = 0;
            row++;
        }
    }
    cursor[0] = (u16)((row << 8) | column);
    teletypeScroll();
}

// Past the last row the screen scrolls up a row, as teletype output does.
void VirtualPc::teletypeScroll() {
    int row = cursor[0] >> 8;
    if (row >= ScreenRows) {
        u8 fill = video[0][((ScreenRows - 1) * ScreenColumns) * 2 + 1];
        scrollUp(1, fill, 0, 0, ScreenRows - 1, (u8)(columns - 1));
        cursor[0] = (u16)(((ScreenRows - 1) << 8) | (cursor[0] & 0xFF));
    }
    displayChanges++;
}

void VirtualPc::dosDirectOutput(u8 ch) {
    teletype(ch);
}

}   // namespace virtualpc
