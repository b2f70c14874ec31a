/*
 * Draws text through the BIOS, using the BIOS cursor as the only record of where the next
 * character goes. putText passes each character to putCharacter, which picks writeChar for one
 * byte or putLongCharacter for several; both read the cursor, draw, and move it on. Neither
 * scrolls, so putPromptText does that itself on the bottom row.
 */
#include "screen/video.h"
#include "pc/pc.h"

u16 setVideoMode(u16 mode) {
    biosSetMode((u8)mode);
    return 0;
}

u16 getVideoMode() {
    return biosGetVideoState() & 0x0F;
}

u16 setCursorShape(u16 type, u16 startLine, u16 endLine) {
    u8 start = (u8)(startLine & 0x0F);
    if (type == 32) start |= CursorHiddenBit;
    biosSetCursorType(start, (u8)(endLine & 0x0F));
    return 0;
}

u16 setCursorPosition(u16 row, u16 column, u16 page) {
    biosSetCursorPos((u8)page, (u8)row, (u8)column);
    return 0;
}

u16 getCursorPosition(u16 page) {
    return biosGetCursorPos((u8)(page & 7));
}

u16 scrollWindowUp(u16 lines, u16 top, u16 bottom, u16 left, u16 right, u16 fill) {
    biosScrollUp((u8)(lines & 0x1F), (u8)fill, (u8)top, (u8)left, (u8)bottom, (u8)right);
    return 0;
}

// The BIOS call that draws does not move the cursor, so the position is read first and set again
// at the end. It comes packed, row in the high byte and column in the low.
u16 writeChar(u16 ch, u16 background, u16 foreground, u16 blink, u16 page) {
    u16 position = getCursorPosition(page);
    u16 row = position >> 8;
    u16 column = position & 0xFF;
    u16 width = biosGetVideoState() >> 8;
    u8 code = (u8)ch;
    if (code == 9) {
        while (column % 8 != 0) {
            column++;
            setCursorPosition(row, column, page);
        }
        return 0;
    }
    if (code == 10) {
        // A line feed also goes back to column 0, so LF alone starts a new line.
        row++;
        column = 0;
    } else if (code == 13) {
        column = 0;
    } else {
        biosWriteCharAttr(code, composeAttribute(background, foreground, blink), (u8)page, 1);
        if (column < width - 1) {
            column++;
        } else {
            row++;
            column = 0;
        }
    }
    setCursorPosition(row, column, page);
    return 0;
}

u16 setPalette(u16 palette, u16 colour) {
    biosSetPalette((u8)(palette & 0x7F), (u8)(colour & 0x0F));
    return 0;
}

void putLongCharacter(const char* character, u16 size, u16 foreground, u16 background) {
    u16 position = getCursorPosition(0);
    u16 row = position >> 8, column = (u16)((position & 0xFF) + characterColumns(character));
    u16 width = biosGetVideoState() >> 8;
    // The bytes all go out at the same cursor position; the cursor moves once, after the last, by
    // the columns worked out above.
    for (u16 i = 0; i < size; i++)
        biosWriteCharAttr((u8)character[i], composeAttribute(background, foreground, 0), 0, 1);
    // Past the right edge the rest carries to the next row: on 80 columns, 78 plus 2 gives column
    // 0 one row down.
    if (column >= width) {
        row++;
        column = (u16)(column - width);
    }
    setCursorPosition(row, column, 0);
}

u16 putText(const char* text, u16 foreground, u16 background) {
    while (*text) text += putCharacter(text, foreground, background);
    return 0;
}

u16 putPromptText(const char* text, u16 foreground, u16 background) {
    u16 width = biosGetVideoState() >> 8;
    for (u16 size; *text; text += size) {
        size = characterSize(text);
        u16 position = getCursorPosition(0);
        u8 ch = (u8)*text;
        bool onBottomRow = (position >> 8) >= TextRows - 1;
        // A character wraps when it fills the last column, which is 79 on a screen of 80; CR, LF
        // and tab never count.
        bool wraps = ch != '\r' && ch != '\n' && ch != '\t' && (position & 0xFF) >= width - 1;
        if (onBottomRow && (ch == '\n' || wraps)) {
            // The wrapping character is drawn before the scroll, so that it moves up with its row.
            // Drawing leaves the cursor below the screen, and the call after the scroll brings it
            // back to the bottom row.
            if (wraps) putCharacter(text, foreground, background);
            scrollWindowUp(1, 0, TextRows - 1, 0, (u16)(width - 1), composeAttribute(background, foreground, 0));
            setCursorPosition(TextRows - 1, 0, 0);
        } else {
            putCharacter(text, foreground, background);
        }
    }
    return 0;
}

u16 putTextAt(const char* text, u16 row, u16 column, u16 foreground, u16 background) {
    setCursorPosition(row, column, 0);
    return putText(text, foreground, background);
}

u16 egaInformation() {
    return biosEgaInfo();
}

u16 setOverscanColour(u16 colour) {
    biosSetOverscan((u8)colour);
    return 0;
}
