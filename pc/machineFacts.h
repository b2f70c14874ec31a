// The named facts of the machine: the types of the seam and the BIOS and
// DOS numbers the programs and the machines use (scan codes, shift bits,
// error codes, vectors, video modes). Everything may include it; the
// numbers the break guard's assembly needs are macros, so that a .S file
// can include it too.
#pragma once

// ---- For assembly and C++ alike -------------------------------------------
// The BIOS data area (segment 40h) as the keyboard handler keeps it.
#define BIOS_DATA_SEGMENT 0x40
#define BIOS_SHIFT_FLAGS 0x17 /* bit 2: Ctrl held */
#define BIOS_BUFFER_HEAD 0x1A
#define BIOS_BUFFER_TAIL 0x1C
#define BIOS_BUFFER_START 0x80
#define BIOS_BUFFER_END 0x82
#define BIOS_PREFIX_FLAGS 0x96 /* bit 0: E1 came last, bit 1: E0 */
#define BIOS_PREFIX_BITS 0x03
#define BIOS_BREAK_FLAG 0x71 /* bit 7: the BIOS saw Ctrl+Break */
#define BIOS_BREAK_SEEN 0x80
#define BIOS_SHIFT_CTRL 0x04
#define BIOS_KEY_INTERCEPT 0x4F /* INT 15h AH=4Fh, called with each scan code */
#define BIOS_SCAN_C 0x2E
#define BIOS_SCAN_SCROLL_LOCK 0x46 /* Break with Ctrl */
#define BIOS_SCAN_RELEASED 0x80
#define BIOS_CTRL_C_WORD 0x2E03
#define BIOS_BREAK_WORD 0x0000
// DOS's critical-error call (INT 24h): AH bit 3 set where DOS 3.1 and later
// accept Fail (AL = 3), which makes the failing call return an error.
#define DOS_CRITICAL_FAIL_ALLOWED 0x08
#define DOS_CRITICAL_ANSWER_FAIL 3
#define DOS_BREAK_CHECKING_SET 0x3301
#define DOS_CALL_VECTOR 0x21
// AH=09h: the text at DS:DX up to a '$'; AH=4Ch: the end, AL the exit code.
#define DOS_PRINT_STRING 0x09
#define DOS_EXIT 0x4C
// The PSP's word with the first paragraph past the program's memory.
#define PSP_MEMORY_END 0x02

#ifndef __ASSEMBLER__

#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef int16_t i16;
typedef uint32_t u32;
typedef int32_t i32;
// A real-mode address: segment in the high word, offset in the low word.
typedef u32 FarAddress;
enum { VideoModeColourText = 3, VideoModeMonochrome = 7 };   // 80 x 25 text, colour and MDA
enum { TextRows = 25 };
// The cursor shape (function 01h): bits 5 and 6 of the start line are its
// options, of which 01 (bit 5 alone) hides it; the underline of each
// adapter (scan lines of its character cell).
enum {
    CursorOptionBits = 0x60,
    CursorHiddenBit = 0x20,
    MonochromeCursorStart = 11,
    MonochromeCursorEnd = 12,
    ColourCursorStart = 6,
    ColourCursorEnd = 7
};
// The BIOS shift-state byte (0040:0017, function 02h).
enum {
    ShiftRight = 0x01,
    ShiftLeft = 0x02,
    ShiftCtrl = BIOS_SHIFT_CTRL,
    ShiftAlt = 0x08,
    ShiftScrollLock = 0x10,
    ShiftNumLock = 0x20,
    ShiftCapsLock = 0x40,
    ShiftInsert = 0x80
};
// Keyboard scan codes (set 1) the machines act on; a release has bit 7 set.
enum {
    ScanEsc = 0x01,
    ScanBackspace = 0x0E,
    ScanTab = 0x0F,
    ScanEnter = 0x1C,
    ScanC = BIOS_SCAN_C,
    ScanSpace = 0x39,
    ScanCapsLock = 0x3A,
    ScanF1 = 0x3B,
    ScanF9 = 0x43,
    ScanF10 = 0x44,
    ScanNumLock = 0x45,
    ScanScrollLock = BIOS_SCAN_SCROLL_LOCK,
    ScanDelete = 0x53,
    ScanReleased = 0x80
};
// The words the BIOS puts in its buffer for Ctrl+C and for Ctrl+Break.
enum { CtrlCKeyWord = BIOS_CTRL_C_WORD, BreakKeyWord = BIOS_BREAK_WORD };
struct DosDate {
    u16 year;
    u8 month;
    u8 day;
    u8 weekday;
};
struct DosTime {
    u8 hour;
    u8 minute;
    u8 second;
    u8 hundredths;
};
// AH=60h: the name as DOS resolves it (drive, full path, 8.3 components in
// capitals), into 128 bytes; 0 or DOS error (1 where DOS has no such call).
enum { DosTrueNameRoom = 128 };
// DOS error codes (AX after a call that set the carry flag).
enum {
    DosErrorInvalidFunction = 1,
    DosErrorFileNotFound = 2,
    DosErrorPathNotFound = 3,
    DosErrorTooManyOpenFiles = 4,
    DosErrorAccessDenied = 5,
    DosErrorInvalidHandle = 6,
    DosErrorInvalidDrive = 15,
    DosErrorDiskFull = 0x27
};
// What a machine's one-step replace answers where the file is no longer
// the one the program found at its start: a number no DOS error has.
enum { MachineErrorFileChanged = 0x100 };
// The program segment prefix: the first paragraph past the program's memory,
// the environment's segment, the command tail's length and its text.
// PspTerminateAddress: where DOS goes when the process ends, however it ends
// (DOS puts it in vector 22h and jumps there).
enum {
    PspMemoryEnd = PSP_MEMORY_END,
    PspTerminateAddress = 0x0A,
    PspEnvironmentSegment = 0x2C,
    PspTailLength = 0x80,
    PspTail = 0x81
};
// File attribute bits (function 43h, directory entries).
enum {
    DosAttributeReadOnly = 0x01,
    DosAttributeHidden = 0x02,
    DosAttributeSystem = 0x04,
    DosAttributeDirectory = 0x10
};
// File handles; every call returns a negative number on failure.
enum { DosOpenRead = 0, DosOpenWrite = 1, DosOpenReadWrite = 2 };
enum { DosSeekStart = 0, DosSeekCurrent = 1, DosSeekEnd = 2 };
// Ctrl+Z, with which DOS editors end a text file: nothing after it is text.
enum { DosTextEnd = 0x1A };
enum { MouseVector = 0x33, MouseLeftButton = 0x01, MouseRightButton = 0x02, MousePixelsPerCell = 8 };
// 9: the keyboard hardware interrupt (IRQ 1); 15h: the BIOS's system
// services, whose AH=4Fh the keyboard handler calls for each scan code where
// the BIOS says so; 1Bh: the BIOS's Break call; 23h: DOS's Ctrl+C call; 24h:
// DOS's critical-error call ("Abort, Retry, Fail?").
enum {
    KeyboardVector = 9,
    BiosSystemVector = 0x15,
    BiosBreakVector = 0x1B,
    DosBreakVector = 0x23,
    DosCriticalErrorVector = 0x24
};

#endif   // __ASSEMBLER__
