// The machine seam for the in-memory PC: every call goes to the machine the
// current program runs on, and is counted there, here and nowhere else.
#include "pc/pc.h"
#include "pc/virtual/virtualPc.h"

using virtualpc::Call;

namespace {

virtualpc::VirtualPc& counted(Call call) {
    virtualpc::VirtualPc& pc = virtualpc::activeMachine();
    pc.count(call);
    return pc;
}

}   // namespace

void biosSetMode(u8 mode) {
    counted(Call::SetMode).biosSetMode(mode);
}
void biosSetCursorType(u8 s, u8 e) {
    counted(Call::SetCursorType).biosSetCursorType(s, e);
}
void biosSetCursorPos(u8 page, u8 row, u8 column) {
    counted(Call::SetCursorPos).biosSetCursorPos(page, row, column);
}
u16 biosGetCursorPos(u8 page) {
    return counted(Call::GetCursorPos).biosGetCursorPos(page);
}
void biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    counted(Call::ScrollUp).biosScrollUp(lines, fill, top, left, bottom, right);
}
void biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    counted(Call::WriteCharAttr).biosWriteCharAttr(ch, attribute, page, count);
}
void biosSetPalette(u8 id, u8 colour) {
    counted(Call::SetPalette).biosSetPalette(id, colour);
}
void biosSetOverscan(u8 colour) {
    counted(Call::SetOverscan).biosSetOverscan(colour);
}
u8 biosEgaInfo() {
    return counted(Call::EgaInfo).biosEgaInfo();
}
u16 biosGetVideoState() {
    return counted(Call::GetVideoState).biosGetVideoState();
}

u16 biosReadKey() {
    return counted(Call::ReadKey).biosReadKey();
}
bool biosPeekKey(u16* word) {
    return counted(Call::PeekKey).biosPeekKey(word);
}
u8 biosShiftFlags() {
    return counted(Call::ShiftFlags).biosShiftFlags();
}

void dosDirectOutput(u8 ch) {
    counted(Call::DirectOutput).dosDirectOutput(ch);
}
u8 dosReadNoEcho() {
    return counted(Call::ReadNoEcho).dosReadNoEcho();
}
u8 dosInputStatus() {
    return counted(Call::InputStatus).dosInputStatus();
}
u8 dosCurrentDrive() {
    return counted(Call::CurrentDrive).dosCurrentDrive();
}
void dosSetVector(u8 n, FarAddress a) {
    counted(Call::SetVector).dosSetVector(n, a);
}
FarAddress dosGetVector(u8 n) {
    return counted(Call::GetVector).dosGetVector(n);
}

void dosGetDate(DosDate* date) {
    int y, m, d, w;
    counted(Call::GetDate).dateOf(y, m, d, w);
    date->year = (u16)y;
    date->month = (u8)m;
    date->day = (u8)d;
    date->weekday = (u8)w;
}

void dosGetTime(DosTime* time) {
    int h, m, s, c;
    counted(Call::GetTime).timeOf(h, m, s, c);
    time->hour = (u8)h;
    time->minute = (u8)m;
    time->second = (u8)s;
    time->hundredths = (u8)c;
}

u16 dosGetCurrentDirectory(u8 drive, char* buffer64) {
    return counted(Call::GetCurrentDirectory).dosGetCurrentDirectory(drive, buffer64);
}
u16 dosDelete(const char* name) {
    return counted(Call::Delete).dosDelete(name);
}
u16 dosRename(const char* from, const char* to) {
    return counted(Call::Rename).dosRename(from, to);
}
u16 dosGetAttributes(const char* name, u8* attributes) {
    return counted(Call::GetAttributes).dosGetAttributes(name, attributes);
}
u16 dosTrueName(const char* name, char* buffer128) {
    return counted(Call::TrueName).dosTrueName(name, buffer128);
}
i16 dosOpen(const char* name, u8 access) {
    return counted(Call::Open).dosOpen(name, access);
}
i16 dosCreate(const char* name) {
    return counted(Call::Create).dosCreate(name);
}
i16 dosRead(i16 h, void* b, u16 n) {
    return counted(Call::Read).dosRead(h, b, n);
}
i16 dosWrite(i16 h, const void* b, u16 n) {
    return counted(Call::Write).dosWrite(h, b, n);
}
i32 dosSeek(i16 h, i32 offset, u8 whence) {
    return counted(Call::Seek).dosSeek(h, offset, whence);
}
i16 dosClose(i16 h) {
    return counted(Call::Close).dosClose(h);
}
const char* dosGetEnvironment(const char* name) {
    return counted(Call::GetEnvironment).dosGetEnvironment(name);
}
void dosExit(u8 code) {
    counted(Call::Exit).dosExit(code);
}
void dosReleaseTimeSlice() {
    counted(Call::ReleaseTimeSlice).dosReleaseTimeSlice();
}
void dosIdle() {
    counted(Call::Idle).dosIdle();
}

void* heapAllocate(u16 bytes) {
    return counted(Call::HeapAllocate).heapAllocate(bytes);
}
void heapRelease(void* block) {
    counted(Call::HeapRelease).heapRelease(block);
}

bool biosCallsKeyIntercept() {
    return counted(Call::KeyIntercept).biosCallsKeyIntercept();
}
FarAddress keyboardGuardEntry(u8 vector, FarAddress chainTo) {
    return counted(Call::KeyboardGuardEntry).keyboardGuardEntry(vector, chainTo);
}
void machineClockInterest(u16 seconds) {
    counted(Call::ClockInterest).setClockInterest(seconds);
}
void machineLeaveGuarded(bool guarded) {
    counted(Call::LeaveGuarded).setLeaveGuarded(guarded);
}
u16 machineReplaceFile(const char* scratch, const char* name, const char* backup) {
    return counted(Call::ReplaceFile).machineReplaceFile(scratch, name, backup);
}
i16 machineCheckPassword(const char* field, const char* typed) {
    return virtualpc::activeMachine().machineCheckPassword(field, typed);
}
bool machineLeavingAllowed() {
    return virtualpc::activeMachine().leavingAllowed();
}
bool machineNamesKeepCase() {
    return virtualpc::activeMachine().namesKeepCase();
}
bool dosBreakChecking() {
    return counted(Call::BreakChecking).dosBreakChecking();
}
void dosSetBreakChecking(bool on) {
    counted(Call::SetBreakChecking).dosSetBreakChecking(on);
}
FarAddress breakIgnoreEntry() {
    counted(Call::BreakIgnoreEntry);
    return virtualpc::BreakIgnoreHandler;
}

u16 mouseResetDriver() {
    return counted(Call::MouseReset).mouseResetDriver();
}
void mouseShowPointer() {
    counted(Call::MouseShow).mouseShowPointer();
}
void mouseHidePointer() {
    counted(Call::MouseHide).mouseHidePointer();
}
u16 mouseGetState(u16* x, u16* y) {
    return counted(Call::MouseState).mouseGetState(x, y);
}
