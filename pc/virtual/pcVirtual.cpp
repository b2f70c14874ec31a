// The machine seam for the in-memory PC: every call goes to the machine the
// current program runs on.
#include "pc/pc.h"
#include "pc/virtual/virtualPc.h"

using virtualpc::activeMachine;

void biosSetMode(u8 mode) { activeMachine().biosSetMode(mode); }
void biosSetCursorType(u8 s, u8 e) { activeMachine().calls["int10/01"]++; activeMachine().biosSetCursorType(s, e); }
void biosSetCursorPos(u8 page, u8 row, u8 column) { activeMachine().biosSetCursorPos(page, row, column); }
u16 biosGetCursorPos(u8 page) { return activeMachine().biosGetCursorPos(page); }
void biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    activeMachine().biosScrollUp(lines, fill, top, left, bottom, right);
}
void biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    activeMachine().biosWriteCharAttr(ch, attribute, page, count);
}
void biosSetPalette(u8 id, u8 colour) { activeMachine().biosSetPalette(id, colour); }
void biosSetOverscan(u8 colour) { activeMachine().biosSetOverscan(colour); }
u8 biosEgaInfo() { activeMachine().calls["int10/12"]++; return activeMachine().biosEgaInfo(); }
u16 biosGetVideoState() { activeMachine().calls["int10/0F"]++; return activeMachine().biosGetVideoState(); }

u16 biosReadKey() { return activeMachine().biosReadKey(); }
bool biosPeekKey(u16* word) { return activeMachine().biosPeekKey(word); }
u8 biosShiftFlags() { activeMachine().calls["int16/02"]++; return activeMachine().biosShiftFlags(); }

void dosDirectOutput(u8 ch) { activeMachine().dosDirectOutput(ch); }
u8 dosReadNoEcho() { return activeMachine().dosReadNoEcho(); }
u8 dosInputStatus() { return activeMachine().dosInputStatus(); }
u8 dosCurrentDrive() { activeMachine().calls["int21/19"]++; return activeMachine().dosCurrentDrive(); }
void dosSetVector(u8 n, FarAddress a) { activeMachine().calls["int21/25"]++; activeMachine().dosSetVector(n, a); }
FarAddress dosGetVector(u8 n) { activeMachine().calls["int21/35"]++; return activeMachine().dosGetVector(n); }

void dosGetDate(DosDate* date) {
    auto& pc = activeMachine();
    pc.calls["int21/2A"]++;
    int y, m, d, w;
    pc.dateOf(y, m, d, w);
    date->year = (u16)y;
    date->month = (u8)m;
    date->day = (u8)d;
    date->weekday = (u8)w;
}

void dosGetTime(DosTime* time) {
    auto& pc = activeMachine();
    pc.calls["int21/2C"]++;
    int h, m, s, c;
    pc.timeOf(h, m, s, c);
    time->hour = (u8)h;
    time->minute = (u8)m;
    time->second = (u8)s;
    time->hundredths = (u8)c;
}

u16 dosGetCurrentDirectory(u8 drive, char* buffer64) { return activeMachine().dosGetCurrentDirectory(drive, buffer64); }
u16 dosDelete(const char* name) { return activeMachine().dosDelete(name); }
u16 dosRename(const char* from, const char* to) { return activeMachine().dosRename(from, to); }
u16 dosGetAttributes(const char* name, u8* attributes) { return activeMachine().dosGetAttributes(name, attributes); }
i16 dosOpen(const char* name, u8 access) { return activeMachine().dosOpen(name, access); }
i16 dosCreate(const char* name) { return activeMachine().dosCreate(name); }
i16 dosRead(i16 h, void* b, u16 n) { return activeMachine().dosRead(h, b, n); }
i16 dosWrite(i16 h, const void* b, u16 n) { return activeMachine().dosWrite(h, b, n); }
i32 dosSeek(i16 h, i32 offset, u8 whence) { return activeMachine().dosSeek(h, offset, whence); }
i16 dosClose(i16 h) { return activeMachine().dosClose(h); }
const char* dosGetEnvironment(const char* name) { return activeMachine().dosGetEnvironment(name); }
void dosExit(u8 code) { activeMachine().dosExit(code); }
void dosReleaseTimeSlice() { activeMachine().dosReleaseTimeSlice(); }

void* heapAllocate(u16 bytes) { return activeMachine().heapAllocate(bytes); }
void heapRelease(void* block) { activeMachine().heapRelease(block); }

FarAddress keyboardGuardEntry(FarAddress chainTo) { return activeMachine().keyboardGuardEntry(chainTo); }
FarAddress breakIgnoreEntry() { return virtualpc::BreakIgnoreHandler; }
