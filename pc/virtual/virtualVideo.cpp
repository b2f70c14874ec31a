// The virtual PC's video: the text pages, the cursor, the BIOS video calls.
#include "pc/virtual/virtualPc.h"
#include "pc/virtual/characterWidth.h"
#include "pc/virtual/codePage437.h"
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
    for (CellCharacter& c : cellCharacters) c = CellCharacter();
    partCharacter.page = -1;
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
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = (u8)height;
    u8* page = video[0];
    for (int row = top; row <= bottom; row++) {
        int from = row + lines;
        for (int column = left; column <= right; column++) {
            u8* cell = &page[cellByte(row, column)];
            CellCharacter* character = characterCell(0, row, column);
            if (from <= bottom) {
                const u8* source = &page[cellByte(from, column)];
                cell[0] = source[0];
                cell[1] = source[1];
                if (character) *character = *characterCell(0, from, column);
            } else {
                cell[0] = ' ';
                cell[1] = fill;
                if (character) *character = CellCharacter();
            }
        }
    }
    displayChanges++;
}

void VirtualPc::takeCharactersInUtf8() {
    utf8Characters = true;
    cellCharacters.assign((size_t)VideoPages * ScreenRows * ScreenColumns, CellCharacter());
}

VirtualPc::CellCharacter* VirtualPc::characterCell(int page, int row, int column) {
    if (cellCharacters.empty() || row < 0 || row >= ScreenRows || column < 0 || column >= columns) return nullptr;
    return &cellCharacters[((size_t)page * ScreenRows + (size_t)row) * ScreenColumns + (size_t)column];
}

const std::string& VirtualPc::cellText(int row, int column, int page) const {
    static const std::string none;
    if (cellCharacters.empty()) return none;
    return cellCharacters[((size_t)page * ScreenRows + (size_t)row) * ScreenColumns + (size_t)column].text;
}

int VirtualPc::cellColumns(int row, int column, int page) const {
    if (cellCharacters.empty()) return 1;
    return cellCharacters[((size_t)page * ScreenRows + (size_t)row) * ScreenColumns + (size_t)column].columns;
}

void VirtualPc::plainCell(int page, int row, int column) {
    CellCharacter* cell = characterCell(page, row, column);
    if (!cell) return;
    if (cell->columns == 0) {
        if (CellCharacter* left = characterCell(page, row, column - 1)) {
            *left = CellCharacter();
            video[page][cellByte(row, column - 1)] = ' ';
        }
    } else if (cell->columns == 2) {
        if (CellCharacter* right = characterCell(page, row, column + 1)) *right = CellCharacter();
    }
    *cell = CellCharacter();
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

// The lead byte of a character of more than one byte shows as a cell of its
// own until the rest has come; what the cell held is kept for a combining
// mark, which leaves it.
void VirtualPc::startCharacter(u8 lead, int page, int row, int column) {
    PartCharacter& part = partCharacter;
    part = PartCharacter{page, row, column, std::string(1, (char)lead), characterSizeOf(lead)};
    if (CellCharacter* cell = characterCell(page, row, column)) {
        part.formerByte = video[page][cellByte(row, column)];
        part.formerAttribute = video[page][cellByte(row, column) + 1];
        part.former = *cell;
    }
}

// A whole character in its cell. One code page 437 has is its byte there;
// any other is kept as its text (the cell's byte ■, as the virtual PC's
// screen shows it). A wide one covers the cell after it as well (at the
// last column it does not fit: a blank); a combining mark leaves the cell
// as it was and joins the character before it; one that shows nothing of
// its own (a format or C1 control character) is a ■.
void VirtualPc::placeCharacter(PartCharacter& part) {
    int page = part.page, row = part.row, column = part.column;
    CellCharacter* cell = characterCell(page, row, column);
    if (!cell) return;
    u8* bytes = &video[page][cellByte(row, column)];
    CharacterKind kind = kindOfCharacter(codeOf(part.bytes));
    if (kind == CharacterKind::Joins) {
        bytes[0] = part.formerByte;
        bytes[1] = part.formerAttribute;
        *cell = part.former;
        int base = column - 1;
        if (CellCharacter* before = characterCell(page, row, base)) {
            if (before->columns == 0) before = characterCell(page, row, --base);
            if (!before) return;
            if (before->text.empty()) before->text = utf8Of(CodePage437[video[page][cellByte(row, base)]]);
            before->text += part.bytes;
        }
        return;
    }
    plainCell(page, row, column);
    if (kind == CharacterKind::StandIn) {
        bytes[0] = ReplacementCell;
    } else if (kind == CharacterKind::Narrow) {
        bytes[0] = cellOfCharacter(part.bytes);
        if (bytes[0] == ReplacementCell) cell->text = part.bytes;
    } else if (CellCharacter* right = characterCell(page, row, column + 1)) {
        plainCell(page, row, column + 1);
        bytes[0] = ReplacementCell;
        cell->text = part.bytes;
        cell->columns = 2;
        right->columns = 0;
        bytes[2] = ' ';
        bytes[3] = bytes[1];
    } else {
        bytes[0] = ' ';
    }
}

// A character of more than one byte, given to the cell at the cursor byte
// by byte (see startCharacter and placeCharacter). A byte that does not go
// on with it is a cell of its own.
bool VirtualPc::takeCharacterByte(u8 byte, u8 page, int* columnsTaken) {
    PartCharacter& part = partCharacter;
    *columnsTaken = -1;
    if (!utf8Characters || part.page != page || part.row != (cursor[page] >> 8) || part.column != (cursor[page] & 0xFF))
        return false;
    bool goesOn = part.bytes.size() == 1 ? mayFollow((u8)part.bytes[0], byte) : (byte & 0xC0) == 0x80;
    if (!goesOn) {
        part.page = -1;
        return false;
    }
    part.bytes += (char)byte;
    if (part.bytes.size() < part.size) return true;
    placeCharacter(part);
    *columnsTaken = columnsOfCharacter(codeOf(part.bytes));
    part.page = -1;
    displayChanges++;
    return true;
}

void VirtualPc::biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    page &= 7;
    int row = cursor[page] >> 8;
    int column = cursor[page] & 0xFF;
    bool onScreen = row < ScreenRows && column < columns;
    if (count == 1 && utf8Characters && partCharacter.page == page && partCharacter.row == row &&
        partCharacter.column == column && onScreen) {
        u8 formerAttribute = video[page][cellByte(row, column) + 1];
        video[page][cellByte(row, column) + 1] = attribute;
        int taken;
        if (takeCharacterByte(ch, page, &taken)) return;
        video[page][cellByte(row, column) + 1] = formerAttribute;
    }
    if (utf8Characters && count == 1 && characterSizeOf(ch) > 0 && onScreen) {
        startCharacter(ch, page, row, column);
        video[page][cellByte(row, column)] = ch;
        video[page][cellByte(row, column) + 1] = attribute;
        displayChanges++;
        return;
    }
    for (u16 i = 0; i < count; i++) {
        if (row >= ScreenRows || column >= columns) {   // off the screen: dropped
            counted.droppedWrites += count - i;
            return;
        }
        plainCell(page, row, column);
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
        int taken = -1;
        bool tookIt = takeCharacterByte(ch, 0, &taken);
        if (tookIt && taken < 0) return;   // a byte in the middle of a character
        // The cursor past the columns of a whole character, or the cell of a
        // lead byte that nothing went on with (which stays a cell of its own).
        column += tookIt ? taken : 1;
        if (column >= columns) {
            column -= columns;
            row++;
        }
        cursor[0] = (u16)((row << 8) | column);
        teletypeScroll();
        if (tookIt) return;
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
        if (utf8Characters && characterSizeOf(ch) > 0) {
            startCharacter(ch, 0, row, column);
            if (row < ScreenRows && column < columns) video[0][cellByte(row, column)] = ch;
            displayChanges++;
            return;   // the cursor stays until the character is whole
        }
        plainCell(0, row, column);
        if (row < ScreenRows && column < columns) video[0][cellByte(row, column)] = ch;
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
