// The virtual PC's keyboard: the BIOS buffer and shift state, the break guard's
// models, and DOS's console input and break handling.
#include "pc/virtual/virtualPc.h"
#include "pc/virtual/textCase.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virtualpc {

// ---- keyboard ----

int VirtualPc::keysBuffered() const {
    return (keyTail - keyHead + KeyBufferSlots) % KeyBufferSlots;
}

void VirtualPc::putKeyWord(u16 word) {
    int next = (keyTail + 1) % KeyBufferSlots;
    if (next == keyHead) return;   // buffer full: the BIOS beeps and drops it
    keyBuffer[keyTail] = word;
    keyTail = next;
}

void VirtualPc::pressKey(u8 scan, u8 character, u8 heldShifts) {
    u8 saved = shiftFlags;
    shiftFlags = (u8)((shiftFlags & 0xF0) | (heldShifts & 0x0F));
    bool swallowed = false;
    if (keyIntercept && vectors[BiosSystemVector] == BreakInterceptHandler) {
        // The break guard in the BIOS's scan-code intercept: Ctrl+C and
        // Ctrl+Break never reach the rest of the BIOS.
        bool release = (scan & ScanReleased) != 0;
        if (!release && (scan == ScanC || scan == ScanScrollLock) && (shiftFlags & ShiftCtrl)) swallowed = true;
    }
    int tailBefore = keyTail;
    if (!swallowed) {
        // The BIOS handler (also where the guard chains to).
        if (scan == ScanScrollLock && (shiftFlags & ShiftCtrl)) {
            // Break: the BIOS calls INT 1Bh, whose DOS handler sets the flag.
            if (vectors[BiosBreakVector] == BiosBreakHandler) breakPending = true;
            putKeyWord(BreakKeyWord);
        } else if (scan == ScanNumLock) {
            shiftFlags ^= ShiftNumLock;
            saved ^= ShiftNumLock;
        } else if (scan == ScanCapsLock) {
            shiftFlags ^= ShiftCapsLock;
            saved ^= ShiftCapsLock;
        } else {
            putKeyWord((u16)((scan << 8) | character));
        }
        // The guard that runs after the BIOS takes the Ctrl+C or Break word
        // it put back out.
        if (vectors[KeyboardVector] == BreakGuardHandler && keyTail != tailBefore) {
            int last = (keyTail + KeyBufferSlots - 1) % KeyBufferSlots;
            if (keyBuffer[last] == CtrlCKeyWord || keyBuffer[last] == BreakKeyWord) keyTail = last;
        }
    }
    shiftFlags = saved;
    displayChanges++;
}

void VirtualPc::setLock(u8 bit, bool on) {
    if (on)
        shiftFlags |= bit;
    else
        shiftFlags &= (u8)~bit;
}

void VirtualPc::callIdle() {
    if (driver) {
        driver->idle(*this);
        return;
    }
    // No driver: nobody will ever press a key.
    throw ProgramStopped{};
}

u16 VirtualPc::biosReadKey() {
    while (!keyPending()) callIdle();
    u16 word = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % KeyBufferSlots;
    justReadKey = true;
    return word;
}

bool VirtualPc::dosCheckBreak() {
    bool ctrlC = keyPending() && (keyBuffer[keyHead] & 0xFF) == 3;
    if (!breakPending && !ctrlC) return false;
    // DOS echoes ^C and runs interrupt 23h; its own handler ends the
    // program, any other one lets the DOS call go on.
    breakPending = false;
    keyHead = keyTail;
    teletype('^');
    teletype('C');
    teletype('\r');
    teletype('\n');
    if (vectors[DosBreakVector] != DosBreakHandler) return true;
    endedByBreak = true;
    throw ProgramExit{0};
}

// A look at the keyboard is where a waiting program meets the time that
// passes: with no key pending (and none just read) the driver runs, once; the
// status check that follows belongs to the same instant.
bool VirtualPc::biosPeekKey(u16* word) {
    if (!keyPending() && !justReadKey && !justPeeked) callIdle();
    justPeeked = true;
    if (!keyPending()) return false;
    *word = keyBuffer[keyHead];
    return true;
}

u8 VirtualPc::dosInputStatus() {
    dosCheckBreak();
    if (pendingScan >= 0) return 0xFF;
    bool afterRead = justReadKey || justPeeked;
    justReadKey = false;
    justPeeked = false;
    if (!keyPending() && !afterRead) {
        callIdle();
        dosCheckBreak();
    }
    return keyPending() ? 0xFF : 0x00;
}

u8 VirtualPc::dosReadNoEcho() {
    if (pendingScan >= 0) {
        u8 s = (u8)pendingScan;
        pendingScan = -1;
        return s;
    }
    for (;;) {
        dosCheckBreak();
        if (keyPending()) break;
        callIdle();
    }
    u16 word = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % KeyBufferSlots;
    u8 character = (u8)word;
    if (character == 0 && (word >> 8) != 0) pendingScan = word >> 8;
    return character;
}

}   // namespace virtualpc
