// The machine seam on real MS-DOS: one small function per interrupt call.
// The code is 16-bit real-mode code (gcc -m16); CS = DS = ES = SS throughout,
// so any call that changes a segment register puts it back.
#include "pc/pc.h"
#include "pc/dos/processGuard.h"

extern "C" {
void keyboardInterceptHandler();
void keyboardAfterBiosHandler();
void breakIgnoreHandler();
extern FarAddress keyboardInterceptChain;
extern FarAddress keyboardAfterBiosChain;
}

// A handler of this program as a real-mode address.
static FarAddress ownEntry(void (*handler)()) {
    u16 codeSegment;
    asm("movw %%cs, %0" : "=r"(codeSegment));
    // Segment in the high word, offset in the low one: CS 1234h with offset 0100h gives 12340100h.
    return ((FarAddress)codeSegment << 16) | (u16)(u32)handler;
}

// ---- Video, interrupt 10h ----

void biosSetMode(u8 mode) {
    u16 ax = mode;
    // BP is pushed by hand because a BIOS may change it and it is missing from the clobber list;
    // the other registers at risk are named there.
    asm volatile("pushw %%bp; int $0x10; popw %%bp" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "cc", "memory");
}

void biosSetCursorType(u8 startLine, u8 endLine) {
    u16 ax = 0x0100, cx = (u16)((startLine << 8) | endLine);
    asm volatile("int $0x10" : "+a"(ax), "+c"(cx) : : "cc");
}

void biosSetCursorPos(u8 page, u8 row, u8 column) {
    u16 ax = 0x0200, bx = (u16)(page << 8), dx = (u16)((row << 8) | column);
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+d"(dx) : : "cc");
}

u16 biosGetCursorPos(u8 page) {
    u16 ax = 0x0300, bx = (u16)(page << 8), cx, dx;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "=c"(cx), "=d"(dx) : : "cc");
    // Row in the high byte, column in the low one: row 2, column 5 comes back as 0205h.
    return dx;
}

void biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    // BH is the attribute for the lines that come free. A count of 0 in AL makes the BIOS blank
    // the whole window.
    u16 ax = (u16)(0x0600 | lines), bx = (u16)(fill << 8);
    u16 cx = (u16)((top << 8) | left), dx = (u16)((bottom << 8) | right);
    // Some BIOSes lose BP in the scroll function.
    asm volatile("pushw %%bp; int $0x10; popw %%bp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "si", "di", "cc", "memory");
}

void biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    u16 ax = (u16)(0x0900 | ch), bx = (u16)((page << 8) | attribute), cx = count;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx) : : "cc", "memory");
}

void biosSetPalette(u8 paletteId, u8 colour) {
    u16 ax = 0x0B00, bx = (u16)((paletteId << 8) | colour);
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "cc");
}

void biosSetOverscan(u8 colour) {
    u16 ax = 0x1001, bx = (u16)(colour << 8);
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "cc");
}

u8 biosEgaInfo() {
    // BL goes in as 10h, which selects this query. A BIOS without it leaves BL alone, so a result
    // of 10h means there is no EGA information.
    u16 ax = 0x1200, bx = 0x0010, cx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx) : : "cc");
    return (u8)bx;
}

u16 biosGetVideoState() {
    u16 ax = 0x0F00, bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "cc");
    // AL is the video mode and AH the number of columns; the active page, which comes back in BH,
    // is dropped.
    return ax;
}

// ---- Keyboard, interrupt 16h ----

u16 biosReadKey() {
    u16 ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
    return ax;
}

u8 biosShiftFlags() {
    u16 ax = 0x0200;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
    return (u8)ax;
}

bool biosPeekKey(u16* word) {
    u16 ax = 0x0100;
    u8 none;
    // The zero flag is set when no key waits. setz has to stand in the same asm statement, as
    // flags do not survive from one statement to the next. The key stays in the buffer until
    // biosReadKey takes it.
    asm volatile("int $0x16; setz %1" : "+a"(ax), "=qm"(none) : : "cc");
    *word = ax;
    return !none;
}

// ---- DOS, interrupt 21h ----

void dosDirectOutput(u8 ch) {
    u16 ax = 0x0600, dx = ch;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc", "memory");
}

u8 dosReadNoEcho() {
    u16 ax = 0x0800;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return (u8)ax;
}

u8 dosInputStatus() {
    u16 ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    // DOS answers FFh when a character waits and 0 when none does.
    return (u8)ax;
}

u8 dosCurrentDrive() {
    u16 ax = 0x1900;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    return (u8)ax;
}

// The first value of every vector the program sets, for the terminate guard.
static void recordTakenVector(u8 number) {
    // A vector set twice keeps its first entry: the second time, dosGetVector would return this
    // program's own handler instead of the one found at the start.
    for (u16 i = 0; i < takenVectorCount; i++)
        if (takenVectorNumbers[i] == number) return;
    if (takenVectorCount == TAKEN_VECTOR_ROOM) return;
    takenVectorNumbers[takenVectorCount] = number;
    takenVectorOriginals[takenVectorCount] = dosGetVector(number);
    takenVectorCount++;
}

void dosSetVector(u8 number, FarAddress handler) {
    // Has to come before the call below, while the vector still holds its old value.
    recordTakenVector(number);
    u16 ax = (u16)(0x2500 | number), dx = (u16)handler, segment = (u16)(handler >> 16);
    // DOS takes the handler in DS:DX, so DS leaves the program's segment for the length of the
    // call. The segment is asked for in a register, since a memory operand could be addressed
    // through the stack pointer that the push has moved.
    asm volatile("pushw %%ds; movw %2, %%ds; int $0x21; popw %%ds"
                 : "+a"(ax), "+d"(dx)
                 : "r"(segment)
                 : "cc", "memory");
}

FarAddress dosGetVector(u8 number) {
    u16 ax = (u16)(0x3500 | number), bx, segment;
    // The answer comes in ES:BX; ES is copied out before the program's own value is popped back.
    asm volatile("pushw %%es; int $0x21; movw %%es, %2; popw %%es" : "+a"(ax), "=b"(bx), "=r"(segment) : : "cc");
    return ((FarAddress)segment << 16) | bx;
}

void dosGetDate(DosDate* date) {
    u16 ax = 0x2A00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    date->year = cx;
    date->month = (u8)(dx >> 8);
    date->day = (u8)dx;
    // AL counts the weekday from 0 for Sunday.
    date->weekday = (u8)ax;
}

void dosGetTime(DosTime* time) {
    u16 ax = 0x2C00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    time->hour = (u8)(cx >> 8);
    time->minute = (u8)cx;
    time->second = (u8)(dx >> 8);
    time->hundredths = (u8)dx;
}

// The carry flag reports a failure; AX then holds the DOS error code.
#define DOS_CALL(ax, carry, ...) asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(carry)__VA_ARGS__)

u16 dosGetCurrentDirectory(u8 drive, char* buffer64) {
    u16 ax = 0x4700, dx = drive;
    u8 carry;
    // The empty argument makes the macro's tail start with a comma, so DX joins the output
    // operands; calls without it start with a colon and go straight to the inputs. Drive 0 is the
    // current one here and 1 is A:, while dosCurrentDrive counts A: as 0.
    DOS_CALL(ax, carry, , "+d"(dx) : "S"(buffer64) : "cc", "memory");
    return carry ? ax : 0;
}

u16 dosDelete(const char* name) {
    u16 ax = 0x4100;
    u8 carry;
    DOS_CALL(ax, carry, : "d"(name) : "cc", "memory");
    return carry ? ax : 0;
}

u16 dosRename(const char* from, const char* to) {
    u16 ax = 0x5600;
    u8 carry;
    DOS_CALL(ax, carry, : "d"(from), "D"(to) : "cc", "memory");
    return carry ? ax : 0;
}

u16 dosGetAttributes(const char* name, u8* attributes) {
    u16 ax = 0x4300, cx = 0;
    u8 carry;
    DOS_CALL(ax, carry, , "=c"(cx) : "d"(name) : "cc", "memory");
    *attributes = (u8)cx;
    return carry ? ax : 0;
}

u16 dosTrueName(const char* name, char* buffer128) {
    u16 ax = 0x6000;
    u8 carry;
    // Emptied first, so that a call that wrote nothing can be told from one that worked.
    buffer128[0] = 0;
    DOS_CALL(ax, carry, : "S"(name), "D"(buffer128) : "cc", "memory");
    // DOS 2 has no such call: AL comes back 0 and nothing is written.
    if (!carry && buffer128[0] == 0) return DosErrorInvalidFunction;
    return carry ? ax : 0;
}

i16 dosOpen(const char* name, u8 access) {
    u16 ax = (u16)(0x3D00 | access);
    u8 carry;
    DOS_CALL(ax, carry, : "d"(name) : "cc", "memory");
    // One signed result carries both outcomes: a handle is 0 or more, and error 2 (file not found)
    // comes back as -2. dosCreate, dosRead, dosWrite and dosClose report errors the same way.
    return carry ? (i16) - (i16)ax : (i16)ax;
}

i16 dosCreate(const char* name) {
    u16 ax = 0x3C00;
    u8 carry;
    DOS_CALL(ax, carry, : "d"(name), "c"(0) : "cc", "memory");
    return carry ? (i16) - (i16)ax : (i16)ax;
}

i16 dosRead(i16 handle, void* buffer, u16 count) {
    u16 ax = 0x3F00;
    u8 carry;
    DOS_CALL(ax, carry, : "b"(handle), "c"(count), "d"(buffer) : "cc", "memory");
    // COUNT must stay at or below 32767, as a larger number of bytes read would look like a
    // negative error. A result of 0 is the end of the file.
    return carry ? (i16) - (i16)ax : (i16)ax;
}

i16 dosWrite(i16 handle, const void* buffer, u16 count) {
    u16 ax = 0x4000;
    u8 carry;
    DOS_CALL(ax, carry, : "b"(handle), "c"(count), "d"(buffer) : "cc", "memory");
    // Fewer bytes than COUNT without an error means the disk is full. A COUNT of 0 makes DOS cut
    // or extend the file to the current position.
    return carry ? (i16) - (i16)ax : (i16)ax;
}

i32 dosSeek(i16 handle, i32 offset, u8 whence) {
    u16 ax = (u16)(0x4200 | whence), dx = (u16)offset;
    u8 carry;
    DOS_CALL(ax, carry, , "+d"(dx) : "b"(handle), "c"((u16)((u32)offset >> 16)) : "cc");
    // The offset goes in as CX:DX and the new position returns as DX:AX: an offset of 00012345h is
    // split into 0001h and 2345h. A failure is plain -1, without the DOS error code.
    return carry ? -1 : (i32)(((u32)dx << 16) | ax);
}

i16 dosClose(i16 handle) {
    u16 ax = 0x3E00;
    u8 carry;
    DOS_CALL(ax, carry, : "b"(handle) : "cc", "memory");
    return carry ? (i16) - (i16)ax : 0;
}

void dosExit(u8 code) {
    u16 ax = (u16)(0x4C00 | code);
    asm volatile("int $0x21" : : "a"(ax));
    __builtin_unreachable();
}

void dosIdle() {
    asm volatile("int $0x28" : : : "cc", "memory");
}

void dosReleaseTimeSlice() {
    u16 ax = 0x1680;
    asm volatile("int $0x2F" : "+a"(ax) : : "cc");
}

// ---- Mouse driver, interrupt 33h ----

u16 mouseResetDriver() {
    // No driver: the vector is empty or points at a bare IRET.
    FarAddress vector = dosGetVector(MouseVector);
    // Checked before any int 33h, because an interrupt through an empty vector would run whatever
    // lies at address 0.
    if (vector == 0) return 0;
    u8 first;
    // Looks at the handler's first byte through FS, which is put back afterwards; the offset is
    // widened to 32 bits with a clear upper half because it serves as a 32-bit address register.
    asm volatile("pushw %%fs; movw %1, %%fs; movb %%fs:(%2), %0; popw %%fs"
                 : "=q"(first)
                 : "r"((u16)(vector >> 16)), "r"((u32)(u16)vector));
    // CFh is the IRET instruction: a handler that only returns.
    if (first == 0xCF) return 0;
    u16 ax = 0x0000, bx = 0;
    asm volatile("int $0x33" : "+a"(ax), "+b"(bx) : : "cx", "dx", "cc", "memory");
    // AX is FFFFh when a driver answered, and BX is its number of buttons. A driver that reports 0
    // buttons is counted as having two, since 0 from this function means no mouse.
    return ax == 0xFFFF ? (bx ? bx : 2) : 0;
}

void mouseShowPointer() {
    u16 ax = 0x0001;
    asm volatile("int $0x33" : "+a"(ax) : : "cc", "memory");
}

void mouseHidePointer() {
    u16 ax = 0x0002;
    asm volatile("int $0x33" : "+a"(ax) : : "cc", "memory");
}

u16 mouseGetState(u16* x, u16* y) {
    u16 ax = 0x0003, bx, cx, dx;
    asm volatile("int $0x33" : "+a"(ax), "=b"(bx), "=c"(cx), "=d"(dx) : : "cc");
    *x = cx;
    *y = dx;
    return bx;
}

// ---- Keyboard hardware interrupt ----

enum { ConfigurationFeatures1 = 5, KeyInterceptCalled = 0x10 };

bool biosCallsKeyIntercept() {
    u16 ax = 0xC000, bx, segment;
    bool carry;
    asm volatile("pushw %%es; int $0x15; movw %%es, %2; popw %%es"
                 : "+a"(ax), "=b"(bx), "=r"(segment), "=@ccc"(carry)
                 :
                 : "memory");
    // Carry or a nonzero AH means the BIOS has no configuration table, so ES:BX points at nothing
    // usable and the answer is no.
    if (carry || (ax >> 8) != 0) return false;
    u8 features;
    asm volatile("pushw %%es; movw %1, %%es; movb %%es:(%2), %0; popw %%es"
                 : "=q"(features)
                 : "r"(segment), "r"((u32)(u16)(bx + ConfigurationFeatures1)));
    return (features & KeyInterceptCalled) != 0;
}

// The old handler's address is stored before the new entry is returned, so the chain is ready by
// the time the caller can set the vector. Any vector other than BiosSystemVector gets the
// after-BIOS handler.
FarAddress keyboardGuardEntry(u8 vector, FarAddress chainTo) {
    void (*handler)() = keyboardAfterBiosHandler;
    if (vector == BiosSystemVector) {
        keyboardInterceptChain = chainTo;
        handler = keyboardInterceptHandler;
    } else {
        keyboardAfterBiosChain = chainTo;
    }
    return ownEntry(handler);
}

// From here to machineLeaveGuarded are the seam's fixed answers on DOS, where no call is made:
// replacing a file is refused with an error code, and leaving is allowed.
u16 machineReplaceFile(const char*, const char*, const char*) {
    return DosErrorInvalidFunction;
}

const char* machineReplaceRefusal(const char*, const char*) {
    return nullptr;
}

bool machineNamesKeepCase() {
    return false;
}

i16 machineCheckPassword(const char*, const char*) {
    return -1;
}

bool machineLeavingAllowed() {
    return true;
}

void machineClockInterest(u16) {}

void machineLeaveGuarded(bool) {}

bool dosBreakChecking() {
    u16 ax = 0x3300, dx = 0;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc");
    return (u8)dx != 0;
}

void dosSetBreakChecking(bool on) {
    // Only the first call notes the setting, so breakCheckingWas keeps the value found at the
    // start however often it is switched later.
    if (!breakCheckingTaken) {
        breakCheckingWas = dosBreakChecking() ? 1 : 0;
        breakCheckingTaken = 1;
    }
    u16 ax = 0x3301, dx = on ? 1 : 0;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc");
}

FarAddress breakIgnoreEntry() {
    return ownEntry(breakIgnoreHandler);
}

void guardTheProcess() {
    // The PSP lies at the start of the program's own segment, so its field is reached as a near
    // address.
    volatile FarAddress* terminateAddress = (volatile FarAddress*)(u32)PspTerminateAddress;
    // The parent's address is read before the next line overwrites it, as the PSP field is where
    // it is taken from.
    parentTerminateAddress = *terminateAddress;
    *terminateAddress = ownEntry(terminateGuard);
    previousCriticalErrorHandler = dosGetVector(DosCriticalErrorVector);
    // Going through dosSetVector also enters this vector in the table of taken ones, where it uses
    // one of the TAKEN_VECTOR_ROOM places.
    dosSetVector(DosCriticalErrorVector, ownEntry(criticalErrorHandler));
}
