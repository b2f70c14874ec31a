// Small text routines for zero-terminated byte strings, the same on every
// target (the DOS build has no C library).
#pragma once
#include "pc/machineFacts.h"
// characterSize, textCharacters, bytesOfCharacters: what a character is on
// the machine the programs are built for.
#include "textUnits.h"

u16 textLength(const char* text);
void textCopy(char* to, const char* from);
// Copies at most limit characters and always terminates: to needs limit + 1 bytes.
void textCopyLimited(char* to, const char* from, u16 limit);
void textAppend(char* to, const char* from);
bool textEqual(const char* a, const char* b);
// Equal but for the case of the ASCII letters, as DOS compares file names.
bool textEqualIgnoringCase(const char* a, const char* b);
// A word that asks either program for its usage: /?, -? or --help (any case).
inline bool isHelpWord(const char* word) {
    return textEqual(word, "/?") || textEqual(word, "-?") || textEqualIgnoringCase(word, "--help");
}
bool textStartsWith(const char* text, const char* prefix);
void fillBytes(void* to, u8 value, u16 count);
inline bool isBlankSpace(u8 c) {
    return c == ' ' || (c >= 9 && c <= 13);
}
// Cuts every character at the end of the text for which isCut says yes.
void textTrimEnd(char* text, bool (*isCut)(u8));
// The index of the first CHARACTER in the text, or -1 (the terminating zero
// is never found).
i16 findChar(const char* text, char character);
// The index of the first place where PATTERN starts, or -1 (an empty
// pattern is not found).
i16 findText(const char* text, const char* pattern);
inline u8 upcaseLetter(u8 c) {
    return (c >= 'a' && c <= 'z') ? (u8)(c - 32) : c;
}
// Decimal text of a signed 16-bit value; buffer of 7 bytes.
char* decimalText(char* buffer, i16 value);
// Decimal conversion in the C library's manner: leading blanks and tabs
// skipped, an optional sign, digits up to the first non-digit; no digits
// gives 0; the result wraps to 16 bits.
i16 decimalValue(const char* text);
