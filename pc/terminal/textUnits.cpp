/*
 * Splits NUL-terminated text into characters by strict UTF-8 decoding, with characterSize alone
 * deciding where one ends. The other functions build on its result, so character counts, byte
 * offsets and columns share the same boundaries.
 */
#include "pc/terminal/textUnits.h"
#include "pc/virtual/characterWidth.h"

// A valid sequence is the shortest form of a code below D800h, from E000h
// to 10FFFFh; anything else is one byte.
u16 characterSize(const char* text) {
    u8 lead = (u8)text[0];
    u16 size = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (size == 1) return 1;
    // A NUL fails this test, so a sequence cut short by the end of the text is never read past it.
    for (u16 i = 1; i < size; i++)
        if (((u8)text[i] & 0xC0) != 0x80) return 1;
    u8 second = (u8)text[1];
    if (lead == 0xE0 && second < 0xA0) return 1;    // overlong
    if (lead == 0xED && second >= 0xA0) return 1;   // a surrogate
    if (lead == 0xF0 && second < 0x90) return 1;    // overlong
    if (lead == 0xF4 && second >= 0x90) return 1;   // past 10FFFFh
    return size;
}

u16 textCharacters(const char* text, u16 limit) {
    u16 n = 0;
    for (; n < limit && *text; n++) text += characterSize(text);
    return n;
}

u16 bytesOfCharacters(const char* text, u16 count) {
    u16 at = 0;
    for (; count > 0 && text[at]; count--) at = (u16)(at + characterSize(text + at));
    return at;
}

u16 lastCharacterStart(const char* text, u16 end) {
    // Only a sequence ending exactly at END counts: for 61 C3 A9 and END 3, two bytes back fits,
    // giving 1.
    for (u16 back = 2; back <= 4 && back <= end; back++)
        if (characterSize(text + end - back) == back) return (u16)(end - back);
    return (u16)(end - 1);
}

u16 characterColumns(const char* text) {
    u16 size = characterSize(text);
    if (size == 1) return 1;
    u8 lead = (u8)text[0];
    // The mask drops the lead's length bits: E2 82 AC starts as 2 and becomes 20ACh.
    char32_t code = lead & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
    for (u16 i = 1; i < size; i++) code = (code << 6) | ((u8)text[i] & 0x3F);
    return (u16)virtualpc::columnsOfCharacter(code);
}

u16 textColumns(const char* text, u16 limit) {
    u16 n = 0;
    for (; *text && n < limit; text += characterSize(text)) n = (u16)(n + characterColumns(text));
    // A wide character can overshoot: two of them with LIMIT 3 reach 4, returned as 3.
    return n < limit ? n : limit;
}
