/*
 * Turns the mouse driver's raw state into changes since the last look. One shared record holds the
 * last cell, the last buttons and the pointer's state: mouseStart fills it as the baseline, and
 * mouseActivity compares against it, then replaces it. The first activity also sets the flag that
 * lets pointerShowWhenUsed draw the pointer.
 */
#include "screen/mouse.h"
#include "pc/pc.h"

namespace {

struct MouseState {
    bool present;
    bool used;   // moved or clicked in this run
    bool shown;
    u16 buttons;
    i16 row, column;
};
MouseState mouse;

}   // namespace

void mouseStart(bool wanted) {
    mouse = MouseState{};
    if (!wanted || mouseResetDriver() == 0) return;
    mouse.present = true;
    u16 x, y;
    mouse.buttons = (u16)(mouseGetState(&x, &y) & 0xFF);
    mouse.row = (i16)(y / MousePixelsPerCell);
    mouse.column = (i16)(x / MousePixelsPerCell);
}

void mouseStop() {
    if (!mouse.present) return;
    mouseResetDriver();
    mouse = MouseState{};
}

bool mouseActivity(MouseReport* report) {
    if (!mouse.present) return false;
    u16 x, y;
    u16 state = mouseGetState(&x, &y);
    // The low byte of the state holds the buttons, the high byte the wheel.
    u16 buttons = (u16)(state & 0xFF);
    report->row = (i16)(y / MousePixelsPerCell);
    report->column = (i16)(x / MousePixelsPerCell);
    report->moved = report->row != mouse.row || report->column != mouse.column;
    // A press is a change from up to down, so a button held over two looks, or already down at
    // mouseStart, is not reported again.
    report->leftPressed = (buttons & MouseLeftButton) && !(mouse.buttons & MouseLeftButton);
    report->rightPressed = (buttons & MouseRightButton) && !(mouse.buttons & MouseRightButton);
    // BH is the wheel's motion as a signed byte: its sign carried on purpose.
    report->wheel = (i16)(signed char)(state >> 8);   // NOLINT(bugprone-signed-char-misuse)
    mouse.buttons = buttons;
    mouse.row = report->row;
    mouse.column = report->column;
    bool any = report->moved || report->leftPressed || report->rightPressed || report->wheel != 0;
    if (any) mouse.used = true;
    return any;
}

void pointerHideForDrawing() {
    if (!mouse.shown) return;
    mouseHidePointer();
    mouse.shown = false;
}

void pointerShowWhenUsed() {
    if (!mouse.present || !mouse.used || mouse.shown) return;
    mouseShowPointer();
    mouse.shown = true;
}
