// Text in which every character is one byte and one cell on the screen, as
// on DOS: the text rules DOS and the virtual PC share (each machine's
// textUnits.h includes them).
#pragma once
#include "pc/machineFacts.h"

// The bytes of the character that starts at TEXT (not at its end).
inline u16 characterSize(const char*) {
    return 1;
}

u16 textLength(const char* text);
// The characters of TEXT, at most LIMIT of them.
inline u16 textCharacters(const char* text, u16 limit) {
    u16 n = textLength(text);
    return n < limit ? n : limit;
}
// The bytes of TEXT's first COUNT characters (all of it when it has fewer).
inline u16 bytesOfCharacters(const char* text, u16 count) {
    return textCharacters(text, count);
}
// Where the last character of the first END bytes of TEXT starts (END > 0).
inline u16 lastCharacterStart(const char*, u16 end) {
    return (u16)(end - 1);
}
// The columns of the screen the character at TEXT takes.
inline u16 characterColumns(const char*) {
    return 1;
}
// The columns TEXT takes, at most LIMIT.
inline u16 textColumns(const char* text, u16 limit) {
    return textCharacters(text, limit);
}
