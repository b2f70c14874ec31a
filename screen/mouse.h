// The mouse, through the mouse driver: where it is in text cells, the
// buttons pressed since the last look, the wheel, and the pointer, which is
// shown only once the mouse has been used.
#pragma once
#include "pc/machineFacts.h"

struct MouseReport {
    bool moved;         // to another cell
    bool leftPressed;   // went down since the last look
    bool rightPressed;
    i16 wheel;   // notches, negative away from the user
    i16 row, column;
};

// Finds and resets the driver (with wanted false, there is no mouse).
void mouseStart(bool wanted);
// Resets the driver again, so that the next program starts clean.
void mouseStop();
// Whether anything happened since the last look; the report says what.
bool mouseActivity(MouseReport* report);
// The pointer is out of the way while the screen is drawn, and back (once
// the mouse has been used) while the program waits.
void pointerHideForDrawing();
void pointerShowWhenUsed();
