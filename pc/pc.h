// The machine under both programs: one function per BIOS, DOS or hardware
// service that the programs use. Every target (real DOS, the in-memory PC,
// the terminal) provides exactly these; the choice is made at link time.
//
// Register conventions follow the BIOS and DOS documentation: each function
// names the interrupt and function it stands for, and its arguments are the
// registers of that call in their natural width.
#pragma once

#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef int16_t i16;
typedef uint32_t u32;
typedef int32_t i32;

// A real-mode address: segment in the high word, offset in the low word.
typedef u32 FarAddress;

// ---- Video, interrupt 10h -------------------------------------------------
enum { VideoModeColourText = 3, VideoModeMonochrome = 7 };   // 80 x 25 text, colour and MDA
enum { TextRows = 25 };
void biosSetMode(u8 mode);                                   // AH=00h
void biosSetCursorType(u8 startLine, u8 endLine);            // AH=01h, CH, CL
void biosSetCursorPos(u8 page, u8 row, u8 column);           // AH=02h, BH, DH, DL
u16 biosGetCursorPos(u8 page);                               // AH=03h, BH -> DX
void biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right);  // AH=06h
void biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count);            // AH=09h
void biosSetPalette(u8 paletteId, u8 colour);                // AH=0Bh, BH, BL
void biosSetOverscan(u8 colour);                             // AX=1001h, BH
u8 biosEgaInfo();                                            // AH=12h BL=10h CX=0 -> BL
u16 biosGetVideoState();                                     // AH=0Fh -> AH columns, AL mode

// ---- Keyboard, interrupt 16h ----------------------------------------------
// The BIOS shift-state byte (0040:0017, function 02h).
enum {
    ShiftRight = 0x01, ShiftLeft = 0x02, ShiftCtrl = 0x04, ShiftAlt = 0x08,
    ShiftScrollLock = 0x10, ShiftNumLock = 0x20, ShiftCapsLock = 0x40, ShiftInsert = 0x80
};
// Keyboard scan codes (set 1) the machines act on; a release has bit 7 set.
enum {
    ScanEsc = 0x01, ScanBackspace = 0x0E, ScanTab = 0x0F, ScanEnter = 0x1C, ScanC = 0x2E, ScanSpace = 0x39,
    ScanCapsLock = 0x3A, ScanF1 = 0x3B, ScanNumLock = 0x45, ScanScrollLock = 0x46, ScanDelete = 0x53,
    ScanReleased = 0x80
};
// The words the BIOS puts in its buffer for Ctrl+C and for Ctrl+Break.
enum { CtrlCKeyWord = 0x2E03, BreakKeyWord = 0x0000 };
u16 biosReadKey();        // AH=00h -> AH scan code, AL character
u8 biosShiftFlags();      // AH=02h -> AL
bool biosPeekKey(u16* word);   // AH=01h -> ZF clear and AX the next key word, which stays

// ---- DOS, interrupt 21h ---------------------------------------------------
void dosDirectOutput(u8 ch);      // AH=06h, DL = character (never FFh here)
u8 dosReadNoEcho();               // AH=08h -> AL
u8 dosInputStatus();              // AH=0Bh -> AL (FFh key waiting, 0 none)
u8 dosCurrentDrive();             // AH=19h -> AL (0 = A)
void dosSetVector(u8 number, FarAddress handler);   // AH=25h
FarAddress dosGetVector(u8 number);                 // AH=35h -> ES:BX

struct DosDate { u16 year; u8 month; u8 day; u8 weekday; };
struct DosTime { u8 hour; u8 minute; u8 second; u8 hundredths; };
void dosGetDate(DosDate* date);   // AH=2Ah
void dosGetTime(DosTime* time);   // AH=2Ch

u16 dosGetCurrentDirectory(u8 drive, char* buffer64);  // AH=47h; 0 or DOS error
u16 dosDelete(const char* name);                       // AH=41h; 0 or DOS error
u16 dosRename(const char* from, const char* to);       // AH=56h; 0 or DOS error
u16 dosGetAttributes(const char* name, u8* attributes); // AX=4300h -> CX; 0 or DOS error
// AH=60h: the name as DOS resolves it (drive, full path, 8.3 components in
// capitals), into 128 bytes; 0 or DOS error (1 where DOS has no such call).
enum { DosTrueNameRoom = 128 };
u16 dosTrueName(const char* name, char* buffer128);

// DOS error codes (AX after a call that set the carry flag).
enum {
    DosErrorInvalidFunction = 1, DosErrorFileNotFound = 2, DosErrorPathNotFound = 3, DosErrorTooManyOpenFiles = 4,
    DosErrorAccessDenied = 5, DosErrorInvalidHandle = 6, DosErrorDiskFull = 0x27
};
// File attribute bits (function 43h, directory entries).
enum { DosAttributeReadOnly = 0x01, DosAttributeHidden = 0x02, DosAttributeSystem = 0x04, DosAttributeDirectory = 0x10 };

// File handles; every call returns a negative number on failure.
enum { DosOpenRead = 0, DosOpenWrite = 1, DosOpenReadWrite = 2 };
enum { DosSeekStart = 0, DosSeekCurrent = 1, DosSeekEnd = 2 };
i16 dosOpen(const char* name, u8 access);                   // AH=3Dh
i16 dosCreate(const char* name);                            // AH=3Ch, normal attribute
i16 dosRead(i16 handle, void* buffer, u16 count);           // AH=3Fh -> bytes read
i16 dosWrite(i16 handle, const void* buffer, u16 count);    // AH=40h -> bytes written
i32 dosSeek(i16 handle, i32 offset, u8 whence);             // AH=42h -> new position
i16 dosClose(i16 handle);                                   // AH=3Eh -> 0

// The environment block of the process (PSP:2Ch): the value of NAME, or null;
// the text stays until the next call.
const char* dosGetEnvironment(const char* name);

// End the process with an exit code (AH=4Ch). Never returns.
[[noreturn]] void dosExit(u8 code);

// Release the rest of this time slice to a multitasker (INT 2Fh AX=1680h).
void dosReleaseTimeSlice();

// ---- Storage inside the program's segment ---------------------------------
// Null when exhausted.
void* heapAllocate(u16 bytes);
void heapRelease(void* block);

// ---- Mouse driver, interrupt 33h ------------------------------------------
enum { MouseVector = 0x33, MouseLeftButton = 0x01, MouseRightButton = 0x02, MousePixelsPerCell = 8 };
// AX=0000h: reset; 0 when no driver is installed (an empty vector is not
// called), else the number of buttons.
u16 mouseResetDriver();
void mouseShowPointer();    // AX=0001h
void mouseHidePointer();    // AX=0002h
// AX=0003h -> BX (BL the buttons held, BH the wheel's motion where the
// driver reports one), CX and DX the position in pixels.
u16 mouseGetState(u16* x, u16* y);

// ---- The break guard's vectors ----------------------------------------------
// 9: the keyboard hardware interrupt (IRQ 1); 15h: the BIOS's system
// services, whose AH=4Fh the keyboard handler calls for each scan code where
// the BIOS says so; 1Bh: the BIOS's Break call; 23h: DOS's Ctrl+C call.
enum { KeyboardVector = 9, BiosSystemVector = 0x15, BiosBreakVector = 0x1B, DosBreakVector = 0x23 };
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
// ---- The machine's names ----------------------------------------------------
// Whether file names and commands keep their case on this machine: DOS knows
// them in capitals; a Linux terminal runs them as written.
bool machineNamesKeepCase();
// ---- DOS's BREAK setting ----------------------------------------------------
bool dosBreakChecking();               // AX=3300h -> DL
void dosSetBreakChecking(bool on);     // AX=3301h, DL
