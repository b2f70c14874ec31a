// DOS services the programs use besides the screen and keyboard: files,
// date and time, the environment, storage, interrupt vectors, process end.
#pragma once
#include "pc/pc.h"

inline i16 openFile(const char* name) {
    return dosOpen(name, DosOpenRead);
}
inline i16 createFile(const char* name) {
    return dosCreate(name);
}
inline i16 readFile(i16 handle, void* buffer, u16 count) {
    return dosRead(handle, buffer, count);
}
inline i16 writeFile(i16 handle, const void* buffer, u16 count) {
    return dosWrite(handle, buffer, count);
}
inline i32 seekFile(i16 handle, i32 offset) {
    return dosSeek(handle, offset, DosSeekCurrent);
}
inline i16 closeFile(i16 handle) {
    return dosClose(handle);
}
// The size of a closed file as DOS has it on the disk (its end, sought in
// a handle opened for that); a negative DOS error when it cannot be opened.
inline i32 sizeOfFile(const char* name) {
    i16 handle = dosOpen(name, DosOpenRead);
    if (handle < 0) return handle;
    i32 size = dosSeek(handle, 0, DosSeekEnd);
    dosClose(handle);
    return size < 0 ? -(i32)DosErrorAccessDenied : size;
}
inline u16 deleteFile(const char* name) {
    return dosDelete(name);
}
inline u16 renameFile(const char* from, const char* to) {
    return dosRename(from, to);
}
inline u16 fileAttributes(const char* name, u8* attributes) {
    return dosGetAttributes(name, attributes);
}
inline void getDate(DosDate* date) {
    dosGetDate(date);
}
inline void getTime(DosTime* time) {
    dosGetTime(time);
}
inline const char* getEnvironment(const char* name) {
    return dosGetEnvironment(name);
}
inline void* allocateBlock(u16 bytes) {
    return heapAllocate(bytes);
}
inline void releaseBlock(void* block) {
    heapRelease(block);
}
// The complete file SCRATCH in NAME's place in one step, the old one kept as
// BACKUP, where the machine can; DosErrorInvalidFunction where it cannot.
inline u16 replaceFileInOneStep(const char* scratch, const char* name, const char* backup) {
    return machineReplaceFile(scratch, name, backup);
}
// Why the machine's one-step replace could not replace NAME (tried on
// PROBE, an empty file beside the scratch files), or null.
inline const char* whyNoReplaceInOneStep(const char* probe, const char* name) {
    return machineReplaceRefusal(probe, name);
}
inline FarAddress getInterruptVector(u8 n) {
    return dosGetVector(n);
}
inline void setInterruptVector(u8 n, FarAddress a) {
    dosSetVector(n, a);
}
[[noreturn]] inline void endProcess(u8 code) {
    dosExit(code);
}
// Where the break guard sits: the BIOS's scan-code intercept where its
// keyboard handler calls one, else the keyboard interrupt itself.
inline u8 breakGuardVector() {
    return biosCallsKeyIntercept() ? (u8)BiosSystemVector : (u8)KeyboardVector;
}
// The break guard's handler for that vector; every key it lets through
// continues at chainTo.
inline FarAddress breakGuardHandler(u8 vector, FarAddress chainTo) {
    return keyboardGuardEntry(vector, chainTo);
}
// A handler for the Break vectors that ignores the break.
inline FarAddress breakIgnoringHandler() {
    return breakIgnoreEntry();
}
// How often the waiting program looks at the clock: 1, 60 (at the minute) or 0.
inline void setClockInterest(u16 seconds) {
    machineClockInterest(seconds);
}
// Whether the program guards leaving (a password, or not at all): the
// machine then offers no way out of its own.
inline void setLeaveGuarded(bool guarded) {
    machineLeaveGuarded(guarded);
}
// A password field the machine checks itself: with TYPED null the
// characters that may be typed for it, else 1 right, 0 wrong; -1 where the
// program compares the field as it is.
inline i16 checkKeptPassword(const char* field, const char* typed) {
    return machineCheckPassword(field, typed);
}
// Whether the user may leave at all (else only through the menu password).
inline bool leavingAllowed() {
    return machineLeavingAllowed();
}
// Whether names and commands keep the case they are written in (not on DOS).
inline bool namesKeepCase() {
    return machineNamesKeepCase();
}
// DOS's BREAK setting (whether DOS looks for Ctrl+C on every call).
inline bool breakChecking() {
    return dosBreakChecking();
}
inline void setBreakChecking(bool on) {
    dosSetBreakChecking(on);
}

// The console through DOS, as the builder uses it: a key without echo (an
// extended key comes as 0 and then its scan code), and direct output, which
// leaves the attribute of the cell it writes to.
inline u8 readConsoleKey() {
    return dosReadNoEcho();
}
inline void echoConsole(u8 ch) {
    dosDirectOutput(ch);
}
