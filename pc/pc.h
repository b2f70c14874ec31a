// The machine under both programs: one function per BIOS, DOS or hardware
// service that the programs use. Every target (real DOS, the in-memory PC,
// the terminal) provides exactly these; the choice is made at link time.
// Only screen/ and the machines include this; the programs use screen/'s
// services and the facts of pc/machineFacts.h.
//
// Register conventions follow the BIOS and DOS documentation: each function
// names the interrupt and function it stands for, and its arguments are the
// registers of that call in their natural width.
#pragma once

#include "pc/machineFacts.h"

// ---- Video, interrupt 10h -------------------------------------------------
void biosSetMode(u8 mode);                                                    // AH=00h
void biosSetCursorType(u8 startLine, u8 endLine);                             // AH=01h, CH, CL
void biosSetCursorPos(u8 page, u8 row, u8 column);                            // AH=02h, BH, DH, DL
u16 biosGetCursorPos(u8 page);                                                // AH=03h, BH -> DX
void biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right);   // AH=06h
void biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count);              // AH=09h
void biosSetPalette(u8 paletteId, u8 colour);                                 // AH=0Bh, BH, BL
void biosSetOverscan(u8 colour);                                              // AX=1001h, BH
u8 biosEgaInfo();                                                             // AH=12h BL=10h CX=0 -> BL
u16 biosGetVideoState();                                                      // AH=0Fh -> AH columns, AL mode

// ---- Keyboard, interrupt 16h ----------------------------------------------
u16 biosReadKey();             // AH=00h -> AH scan code, AL character
u8 biosShiftFlags();           // AH=02h -> AL
bool biosPeekKey(u16* word);   // AH=01h -> ZF clear and AX the next key word, which stays

// ---- DOS, interrupt 21h ---------------------------------------------------
void dosDirectOutput(u8 ch);                        // AH=06h, DL = character (never FFh here)
u8 dosReadNoEcho();                                 // AH=08h -> AL
u8 dosInputStatus();                                // AH=0Bh -> AL (FFh key waiting, 0 none)
u8 dosCurrentDrive();                               // AH=19h -> AL (0 = A)
void dosSetVector(u8 number, FarAddress handler);   // AH=25h
FarAddress dosGetVector(u8 number);                 // AH=35h -> ES:BX

void dosGetDate(DosDate* date);   // AH=2Ah
void dosGetTime(DosTime* time);   // AH=2Ch

u16 dosGetCurrentDirectory(u8 drive, char* buffer64);     // AH=47h; 0 or DOS error
u16 dosDelete(const char* name);                          // AH=41h; 0 or DOS error
u16 dosRename(const char* from, const char* to);          // AH=56h; 0 or DOS error
u16 dosGetAttributes(const char* name, u8* attributes);   // AX=4300h -> CX; 0 or DOS error
// AH=60h: the name as DOS resolves it, into DosTrueNameRoom bytes.
u16 dosTrueName(const char* name, char* buffer128);

i16 dosOpen(const char* name, u8 access);                  // AH=3Dh
i16 dosCreate(const char* name);                           // AH=3Ch, normal attribute
i16 dosRead(i16 handle, void* buffer, u16 count);          // AH=3Fh -> bytes read
i16 dosWrite(i16 handle, const void* buffer, u16 count);   // AH=40h -> bytes written
i32 dosSeek(i16 handle, i32 offset, u8 whence);            // AH=42h -> new position
i16 dosClose(i16 handle);                                  // AH=3Eh -> 0

// The environment block of the process (PSP:2Ch): the value of NAME, or null;
// the text stays until the next call.
const char* dosGetEnvironment(const char* name);

// End the process with an exit code (AH=4Ch). Never returns.
[[noreturn]] void dosExit(u8 code);

// Release the rest of this time slice to a multitasker (INT 2Fh AX=1680h).
void dosReleaseTimeSlice();
// Tell DOS and its resident programs that the program is idle (INT 28h); no
// key is read.
void dosIdle();

// ---- Storage inside the program's segment ---------------------------------
// Null when exhausted.
void* heapAllocate(u16 bytes);
void heapRelease(void* block);

// ---- Mouse driver, interrupt 33h ------------------------------------------
// AX=0000h: reset; 0 when no driver is installed (an empty vector is not
// called), else the number of buttons.
u16 mouseResetDriver();
void mouseShowPointer();   // AX=0001h
void mouseHidePointer();   // AX=0002h
// AX=0003h -> BX (BL the buttons held, BH the wheel's motion where the
// driver reports one), CX and DX the position in pixels.
u16 mouseGetState(u16* x, u16* y);

// ---- The break guard's vectors ----------------------------------------------
// INT 15h AH=C0h: whether the BIOS's keyboard handler calls INT 15h AH=4Fh
// (feature byte 1, bit 4 of the configuration table).
bool biosCallsKeyIntercept();
// The entry of the break guard's handler for VECTOR: for BiosSystemVector
// the scan-code intercept, for KeyboardVector a handler that runs the BIOS
// first and takes the Ctrl+C and Break words back out of its buffer. What
// it does not swallow continues at chainTo.
FarAddress keyboardGuardEntry(u8 vector, FarAddress chainTo);
// A handler that ignores a break, for vectors 1Bh and 23h: DOS goes on.
FarAddress breakIgnoreEntry();
// ---- The clock of a waiting program -------------------------------------------
// How often a program waiting for a key looks at the clock: every second,
// every minute (at the minute), or never (0). A machine that waits for the
// program wakes it no more often; DOS has nothing to do, the program polls.
void machineClockInterest(u16 seconds);
// ---- The program's way out ----------------------------------------------------
// Whether the program lets its user leave only through a guard of its own
// (a password, or not at all). A machine with a way out of its own (the
// terminal's q while its window is too small to show the program) offers it
// only when the program's is not guarded.
void machineLeaveGuarded(bool guarded);
// ---- Passwords the machine keeps ---------------------------------------------
// For a password FIELD of the program's file, where the machine checks it
// itself (a restricted Linux login: hashes it keeps, a delay after a wrong
// word, a record of it): with TYPED null, how many characters may be typed
// for it; else 1 when TYPED is right, 0 when not. -1 where the machine
// leaves the field to the program (DOS, and every machine that keeps none).
i16 machineCheckPassword(const char* field, const char* typed);
// Whether the user may leave the program at all: a restricted login may
// allow it only through the program's own password.
bool machineLeavingAllowed();
// ---- Replacing a file in one step ---------------------------------------------
// Where the machine's files can do it (a Linux host): the complete file
// SCRATCH takes NAME's place in one step, so that a whole file has the name
// at every instant, with NAME's mode, owner and group; NAME's previous file
// is kept as BACKUP; a symbolic link NAME is saved through. 0, or the DOS
// error (DosErrorDiskFull for a full disk); DosErrorInvalidFunction where
// the machine has no such step (DOS): the caller renames as DOS does.
u16 machineReplaceFile(const char* scratch, const char* name, const char* backup);
// ---- The machine's names ----------------------------------------------------
// Whether file names and commands keep their case on this machine: DOS knows
// them in capitals; a Linux terminal runs them as written.
bool machineNamesKeepCase();
// ---- DOS's BREAK setting ----------------------------------------------------
bool dosBreakChecking();             // AX=3300h -> DL
void dosSetBreakChecking(bool on);   // AX=3301h, DL
