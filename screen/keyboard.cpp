#include "screen/keyboard.h"
#include "pc/pc.h"

// Indexed by BIOS scan code 0x00..0x84; 0 where a key has no code.
// clang-format off
const u8 extendedKeyTable[ExtendedKeyTableSize] = {
    /* 00 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8F,
    /* 10 Alt+QWERTYUIOP */ 0xD1, 0xD7, 0xC5, 0xD2, 0xD4, 0xD9, 0xD5, 0xC9, 0xCF, 0xD0,
    /* 1A */ 0, 0, 0, 0,
    /* 1E Alt+ASDFGHJKL */ 0xC1, 0xD3, 0xC4, 0xC6, 0xC7, 0xC8, 0xCA, 0xCB, 0xCC,
    /* 27 */ 0, 0, 0, 0, 0,
    /* 2C Alt+ZXCVBNM */ 0xDA, 0xD8, 0xC3, 0xD6, 0xC2, 0xCE, 0xCD,
    /* 33 */ 0, 0, 0, 0, 0, 0, 0, 0,
    /* 3B F1..F10 */ 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    /* 45 */ 0, 0,
    /* 47 Home Up PgUp */ 0x8A, 0x8D, 0x9A,
    /* 4A */ 0,
    /* 4B Left */ 0x8B,
    /* 4C */ 0,
    /* 4D Right */ 0x9B,
    /* 4E */ 0,
    /* 4F End Down PgDn Ins Del */ 0x8C, 0x8E, 0x9C, 0x9D, 0x9E,
    /* 54 Shift+F1..F10 */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    /* 5E Ctrl+F1..F10 */ 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
    /* 68 Alt+F1..F10 */ 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9,
    /* 72 Ctrl+PrtSc Ctrl+Left Ctrl+Right Ctrl+End Ctrl+PgDn Ctrl+Home */
    0xAE, 0xAB, 0xBB, 0xAC, 0xBC, 0xAA,
    /* 78 Alt+1..9 */ 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9,
    /* 81 Alt+0 Alt+- Alt+= Ctrl+PgUp */ 0xB0, 0xBD, 0xBE, 0xBA,
};
// clang-format on

u16 keyCodeOf(u16 biosWord) {
    u8 character = (u8)biosWord;
    u8 scan = (u8)(biosWord >> 8);
    if (character != 0) return character;
    if (scan < ExtendedKeyTableSize) return extendedKeyTable[scan];
    return 0;
}

// The keys come from the BIOS alone: DOS is never asked for its input
// status, since DOS would read the word it finds and echo a Ctrl+C as ^C.
// A key word whose character is Ctrl+C (Alt with keypad 3 makes one, and so
// may a resident program) is taken out of the BIOS buffer and ignored.
static void dropBreakCharacters() {
    u16 word;
    while (biosPeekKey(&word) && (u8)word == 3) biosReadKey();
}

static bool wordWaiting() {
    u16 word;
    return biosPeekKey(&word);
}

u16 readKey() {
    u16 code = keyCodeOf(biosReadKey());
    dropBreakCharacters();
    return code;
}

// With no key, the wait says so to DOS's resident programs (INT 28h) and
// gives its time slice to a multitasker; neither reads a key.
u16 keyWaiting() {
    dropBreakCharacters();
    if (wordWaiting()) return 1;
    dosIdle();
    dosReleaseTimeSlice();
    return 0;
}

u16 getShiftFlags() {
    return biosShiftFlags();
}

u16 getCurrentDrive() {
    return dosCurrentDrive();
}

u16 getCurrentDirectory(u16 drive, char* buffer) {
    return dosGetCurrentDirectory((u8)drive, buffer);
}
