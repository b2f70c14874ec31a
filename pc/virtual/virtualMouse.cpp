// The virtual PC's mouse driver (interrupt 33h) and its text pointer.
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

// ---- the mouse ----

// The text pointer as drivers draw it: the attribute of the cell under it
// with foreground and background swapped (screen mask 77FFh, cursor mask
// 7700h), put back when it hides or moves.
void VirtualPc::drawPointer(bool on) {
    if (on) {
        pointerRow = mouseY / MousePixelsPerCell;
        pointerColumn = mouseX / MousePixelsPerCell;
        // A position off the screen is remembered but nothing is saved or drawn. The same range
        // test guards the hide branch, so a later hide does not write an old saved attribute into
        // a cell that was never changed.
        if (pointerRow >= ScreenRows || pointerColumn >= ScreenColumns) return;
        u8& a = video[0][cellByte(pointerRow, pointerColumn) + 1];
        pointerSaved = a;
        // Masking with 77h drops bits 3 and 7, then the six colour bits are inverted: 07h becomes
        // 70h, and 1Fh becomes 17h and then 60h.
        a = (u8)((a & 0x77) ^ 0x77);
    } else if (pointerRow >= 0 && pointerRow < ScreenRows && pointerColumn < ScreenColumns) {
        video[0][cellByte(pointerRow, pointerColumn) + 1] = pointerSaved;
        // Row -1 marks the pointer as not drawn, so a second hide in a row writes nothing back.
        pointerRow = pointerColumn = -1;
    }
    displayChanges++;
}

u16 VirtualPc::mouseResetDriver() {
    if (!mouseDriver) return 0;
    // The covered cell must get its attribute back before the level changes, since pointerShown()
    // reads the level. States still queued survive a reset.
    if (pointerShown()) drawPointer(false);
    pointerLevel = -1;
    mouseX = 320;
    mouseY = 96;
    mouseButtons = 0;
    return 2;
}

void VirtualPc::mouseShowPointer() {
    if (!mouseDriver || pointerLevel == 0) return;
    // Hides nest: after two of them the level is -2, and only the second show brings it to 0 and
    // draws. The test above keeps it from climbing past 0.
    if (++pointerLevel == 0) drawPointer(true);
}

void VirtualPc::mouseHidePointer() {
    if (!mouseDriver) return;
    // The old level is compared, so only the step from 0 to -1 restores the cell; deeper hides
    // just count.
    if (pointerLevel-- == 0) drawPointer(false);
}

u16 VirtualPc::mouseGetState(u16* x, u16* y) {
    signed char wheel = 0;
    if (mouseDriver && !mouseStates.empty()) {
        // One queued state is used per call, so a click is seen as pressed in one call and
        // released in the next. With the queue empty the last position and buttons repeat, with no
        // wheel movement.
        MouseSample s = mouseStates.front();
        mouseStates.erase(mouseStates.begin());
        bool shown = pointerShown();
        if (shown) drawPointer(false);
        mouseX = s.x;
        mouseY = s.y;
        mouseButtons = s.buttons;
        wheel = s.wheel;
        if (shown) drawPointer(true);
    }
    *x = (u16)mouseX;
    *y = (u16)mouseY;
    // The wheel goes in the high byte as two's complement: one notch of -1 with button value 1
    // gives FF01h.
    return (u16)(((u8)wheel << 8) | mouseButtons);
}

void VirtualPc::mouseMoveTo(int row, int column) {
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, 0, 0});
}

void VirtualPc::mouseClick(int row, int column, u8 button) {
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, button, 0});
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, 0, 0});
}

void VirtualPc::mouseSample(int row, int column, u8 buttons, int wheel) {
    if (!mouseDriver) return;
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, buttons, (signed char)wheel});
}

void VirtualPc::mouseWheel(int row, int column, int notches) {
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, 0, (signed char)notches});
}

}   // namespace virtualpc
