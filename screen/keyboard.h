// Keyboard and DOS drive services: one-byte key codes, shift state,
// the current drive and directory.
#pragma once
#include "pc/machineFacts.h"

enum { ExtendedKeyTableSize = 133 };
extern const u8 extendedKeyTable[ExtendedKeyTableSize];

u16 keyCodeOf(u16 biosWord);   // the one-byte code of a BIOS (scan, character) word
u16 readKey();
u16 keyWaiting();
u16 getShiftFlags();
u16 getCurrentDrive();
u16 getCurrentDirectory(u16 drive, char* buffer);

// The shift-state bits (ShiftCtrl, ShiftNumLock, ...) are named in
// pc/machineFacts.h, included above.

// Key codes the programs act on.
enum {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyEsc = 27,
    KeySpace = 32,
    KeyF1 = 0x80,
    KeyHome = 0x8A,
    KeyLeft = 0x8B,
    KeyEnd = 0x8C,
    KeyUp = 0x8D,
    KeyDown = 0x8E,
    KeyShiftTab = 0x8F,
    KeyPgUp = 0x9A,
    KeyRight = 0x9B,
    KeyPgDn = 0x9C
};
