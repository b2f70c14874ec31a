/*
 * Works on zero-terminated strings with plain loops and no allocation, so the caller owns every
 * buffer and must make it large enough. Copying, appending, comparing and searching build on one
 * another, while the number routines convert to and from 16-bit decimals. The last two functions
 * cut raw menu bytes into lines, and lines into comma-separated fields.
 */
#include "screen/text.h"
#include "screen/menuFileFormat.h"

u16 textLength(const char* text) {
    u16 n = 0;
    while (text[n]) n++;
    return n;
}

void textCopy(char* to, const char* from) {
    while ((*to++ = *from++) != 0) {}
}

void textCopyLimited(char* to, const char* from, u16 limit) {
    u16 i = 0;
    for (; i < limit && from[i]; i++) to[i] = from[i];
    to[i] = 0;
}

void textAppend(char* to, const char* from) {
    textCopy(to + textLength(to), from);
}

bool textEqual(const char* a, const char* b) {
    // The loop stops at the first difference; a zero reached while both still agree means that
    // both texts ended together.
    for (; *a == *b; a++, b++)
        if (*a == 0) return true;
    return false;
}

bool textEqualIgnoringCase(const char* a, const char* b) {
    for (; upcaseLetter((u8)*a) == upcaseLetter((u8)*b); a++, b++)
        if (*a == 0) return true;
    return false;
}

bool textStartsWith(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++)
        if (*text != *prefix) return false;
    return true;
}

void textTrimEnd(char* text, bool (*isCut)(u8)) {
    u16 n = textLength(text);
    while (n > 0 && isCut((u8)text[n - 1])) n--;
    text[n] = 0;
}

i16 findChar(const char* text, char character) {
    if (character == 0) return -1;
    for (i16 i = 0; text[i]; i++)
        if (text[i] == character) return i;
    return -1;
}

i16 findText(const char* text, const char* pattern) {
    u16 pl = textLength(pattern);
    u16 tl = textLength(text);
    if (pl == 0 || tl < pl) return -1;
    // The last start tried leaves exactly the pattern's length: with 5 characters and a pattern of
    // 2, i runs from 0 to 3.
    for (u16 i = 0; i + pl <= tl; i++)
        if (textStartsWith(text + i, pattern)) return (i16)i;
    return -1;
}

void fillBytes(void* to, u8 value, u16 count) {
    u8* t = (u8*)to;
    while (count--) *t++ = value;
}

char* decimalText(char* buffer, i16 value) {
    char digits[6];
    int n = 0;
    int v = value;
    char* out = buffer;
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and then copied backwards. The
    // test at the end lets zero still give one digit.
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *out++ = digits[--n];
    *out = 0;
    return buffer;
}

i16 decimalValue(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    // Unsigned arithmetic gives the 16-bit wrap: "65535" comes back as -1.
    u16 value = 0;
    while (*text >= '0' && *text <= '9') value = (u16)(value * 10 + (u16)(*text++ - '0'));
    if (negative) value = (u16)(0 - value);
    return (i16)value;
}

MenuLineFound findMenuLine(const char* bytes, u16 count, u16 limit) {
    MenuLineFound line = {0, 0};
    u16 end = count < limit ? count : limit;
    while (line.length < end) {
        u8 c = (u8)bytes[line.length];
        if (c == DosTextEnd) break;
        if (c == '\n' || c == '\r') {
            // The look for LF is bounded by count, not limit, so a CR LF pair that straddles the
            // limit is still taken as one end.
            line.endLength = c == '\r' && line.length + 1 < count && bytes[line.length + 1] == '\n' ? 2 : 1;
            break;
        }
        line.length++;
    }
    return line;
}

u16 fieldLength(const char* text, u16 length, bool asSh) {
    asSh = asSh && commandsCanBeSh;   // DOS is built without it
    const char* p = text;
    const char* end = text + length;
    char quote = 0;
    for (; p < end && *p; p++) {
        char c = *p;
        if (asSh) {
            // Inside single quotes a backslash is an ordinary character to sh, so there it must
            // not hide the closing quote.
            if (c == '\\' && quote != '\'') {
                // The character after it is taken whatever it is (at the
                // end of the bytes, there is none).
                if (p[1] && ++p == end) break;
                continue;
            }
            // Only the quote that opened a stretch closes it; the other kind inside is text. So
            // 'a,b',c gives a field of 5 bytes, quotes included.
            if (quote == c)
                quote = 0;
            else if (!quote && (c == '\'' || c == '"'))
                quote = c;
            if (quote) continue;
        }
        if (c == ',') break;
    }
    return (u16)(p - text);
}
