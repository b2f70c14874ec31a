// Video services: text output in colour, cursor, window clearing, mode.
// Every argument is a 16-bit integer; only the documented low bits count.
#pragma once
#include "pc/machineFacts.h"
// characterSize: what a character is on the machine the programs are built for.
#include "textUnits.h"

u16 setVideoMode(u16 mode);
u16 getVideoMode();
u16 setCursorShape(u16 type, u16 startLine, u16 endLine);
u16 setCursorPosition(u16 row, u16 column, u16 page);
u16 getCursorPosition(u16 page);
u16 scrollWindowUp(u16 lines, u16 top, u16 bottom, u16 left, u16 right, u16 fill);
u16 writeChar(u16 ch, u16 background, u16 foreground, u16 blink, u16 page);
u16 setPalette(u16 palette, u16 colour);
u16 putText(const char* text, u16 foreground, u16 background);
// The character of SIZE bytes (more than one) at CHARACTER at the cursor,
// which moves past the columns it takes (none for a combining mark, which
// the machine joins to the character before it).
void putLongCharacter(const char* character, u16 size, u16 foreground, u16 background);
// The character that starts at CHARACTER at the cursor, which moves past it;
// its bytes are the result. (On DOS every character is a byte.)
inline u16 putCharacter(const char* character, u16 foreground, u16 background) {
    u16 size = characterSize(character);
    if (size > 1)
        putLongCharacter(character, size, foreground, background);
    else
        writeChar((u8)*character, background, foreground, 0, 0);
    return size;
}
u16 putTextAt(const char* text, u16 row, u16 column, u16 foreground, u16 background);
// A text at the DOS prompt: as putText, but a new line or a wrap on the
// bottom row scrolls the screen up, as DOS's own output does, so the whole
// text shows from any row and the prompt after it starts on a line of its own.
u16 putPromptText(const char* text, u16 foreground, u16 background);

// The attribute byte writeChar composes.
inline u8 composeAttribute(u16 background, u16 foreground, u16 blink) {
    return (u8)(((blink & 1) << 7) | ((background & 7) << 4) | (foreground & 15));
}

// Border colour services (interrupt 10h): the EGA information call answers
// BL = 10h when no EGA-class adapter is present.
u16 egaInformation();
u16 setOverscanColour(u16 colour);
